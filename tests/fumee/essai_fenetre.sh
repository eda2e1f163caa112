#!/usr/bin/env bash
# Essai de fumée : lance le vrai programme sous un serveur X virtuel, vérifie
# le titre de sa fenêtre, en fait une capture, la ferme comme la case de la
# barre de titre et vérifie le code de sortie 0. Vérifie aussi que, sans
# écran, le programme sort avec le code 1 et « Error: » sur sa sortie d'erreur.
#   essai_fenetre.sh <sirvane-modbus> <fermer-fenetre> <dossier de sortie> [suppressions LSan]
# Code 77 : essai sauté (outils X absents).
set -uo pipefail

programme="$1"
fermer="$2"
sortie="$3"
suppressions="${4:-}"
source "$(dirname "${BASH_SOURCE[0]}")/commun.sh"
verifier_outils

mkdir -p "$sortie"
rm -f "$sortie/capture.png" "$sortie/programme.err"
suppressions_lsan "$suppressions"

# 1. Sans écran : « Error: » et le code 1, sans attendre.
erreur_sans_ecran="$(env -u DISPLAY -u WAYLAND_DISPLAY timeout 30 "$programme" 2>&1 >/dev/null)"
code=$?
[ "$code" -eq 1 ] || echec "sans écran, code de sortie $code au lieu de 1 ($erreur_sans_ecran)"
case "$erreur_sans_ecran" in
  "Error: "?*) ;;
  *) echec "sans écran, sortie d'erreur inattendue : $erreur_sans_ecran" ;;
esac

# 2. Un serveur X virtuel sur un numéro libre.
demarrer_xvfb

# Un dossier de l'utilisateur vide, à nous : pas de dernier projet à rouvrir,
# et rien d'écrit chez l'utilisateur qui lance l'essai.
rm -rf "$sortie/appdata"
mkdir -p "$sortie/appdata"
export APPDATA="$sortie/appdata"

# 3. Le programme, et sa fenêtre.
(prechargement_pilote; exec "$programme" 2>"$sortie/programme.err") &
programme_pid=$!
attendre_fenetre

titre_lu="$(xdotool getwindowname "$fenetre")"
[ "$titre_lu" = "$titre" ] || echec "titre « $titre_lu » au lieu de « $titre »"
# L'icône est posée juste après la création de la fenêtre (au plus 20 s).
icone=""
for _ in $(seq 1 200); do
  if xprop -id "$fenetre" _NET_WM_ICON 2>/dev/null | grep -q "Icon (64 x 64)"; then icone=oui; break; fi
  sleep 0.1
done
[ -n "$icone" ] || echec "pas d'icône 64 × 64 sur la fenêtre"
geometrie="$(xdotool getwindowgeometry "$fenetre")"
echo "$geometrie" | grep -q "Geometry: 1150x620" || echec "taille inattendue : $geometrie"

capturer_dessin "$sortie/capture.png"
echo "capture : $sortie/capture.png"

# 4. Fermeture par la case de la barre de titre : code 0.
fermer_et_attendre
[ "$code" -eq 0 ] || echec "code de sortie $code au lieu de 0"
echo "fenêtre ouverte, titrée, capturée et fermée : code 0"
exit 0
