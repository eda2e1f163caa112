#!/usr/bin/env bash
# Essai de la démonstration du programme Windows sous Wine : lance
# outils/lancer-demo.sh sur la construction Windows (automate simulé et
# programme sous Wine, APPDATA fixé depuis Wine) sous un serveur X virtuel,
# attend que la barre d'état passe au vert (« ✔ Connecté à … »), garde la
# capture d'écran, ferme la fenêtre et attend la fin du programme.
#   essai_demo_wine.sh <construction Windows> <fermer-fenetre> <dossier de sortie>
# Code 77 : essai sauté (outils X ou Wine absents).
set -uo pipefail

construction="$1"
fermer="$2"
sortie="$3"
racine="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
source "$(dirname "${BASH_SOURCE[0]}")/commun.sh"
verifier_outils
command -v wine >/dev/null 2>&1 || { echo "wine absent (essai sauté)"; exit 77; }

mkdir -p "$sortie"
rm -f "$sortie/demo_wine.png" "$sortie/programme.err"

# Le serveur de Wine d'un essai précédent, démarré sans écran, ne saurait
# pas ouvrir de fenêtre : on attend qu'il ait fini.
WINEPREFIX="${SIRVANE_WINEPREFIX:-$construction/wine}" wineserver -w 2>/dev/null || true
demarrer_xvfb
(exec bash "$racine/outils/lancer-demo.sh" "$construction" 2>"$sortie/programme.err") &
programme_pid=$!
attendre_fenetre

# La barre d'état : le bas de la fenêtre, à gauche. Wine peut placer la
# fenêtre ailleurs qu'en haut à gauche : la zone suit sa position.
eval "$(xdotool getwindowgeometry --shell "$fenetre")"
zone="260x22+$X+$(( Y + HEIGHT - 28 ))"
attendre_en_ligne "$sortie/demo_wine.png" "$zone"
echo "capture de la démonstration sous Wine en ligne : $sortie/demo_wine.png"

fermer_et_attendre
[ "$code" -eq 0 ] || echec "code de sortie $code au lieu de 0"
echo "démonstration sous Wine ouverte, en ligne, capturée et fermée : code 0"
exit 0
