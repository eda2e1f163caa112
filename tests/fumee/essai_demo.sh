#!/usr/bin/env bash
# Essai de la démonstration : lance outils/lancer-demo.sh (automate simulé,
# projet d'exemple, programme) sous un serveur X virtuel, attend que la barre
# d'état montre la liaison en ligne (texte vert), garde la capture d'écran,
# ferme la fenêtre et vérifie que l'automate simulé s'est arrêté aussi.
#   essai_demo.sh <dossier de construction> <fermer-fenetre> <dossier de sortie> [suppressions LSan]
# Code 77 : essai sauté (outils X absents).
set -uo pipefail

construction="$1"
fermer="$2"
sortie="$3"
suppressions="${4:-}"
racine="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
source "$(dirname "${BASH_SOURCE[0]}")/commun.sh"
verifier_outils

mkdir -p "$sortie"
rm -f "$sortie/demo.png" "$sortie/programme.err"
suppressions_lsan "$suppressions"

demarrer_xvfb
(prechargement_pilote; exec bash "$racine/outils/lancer-demo.sh" "$construction" 2>"$sortie/programme.err") &
programme_pid=$!
attendre_fenetre

# La barre d'état (le bas de la fenêtre, à gauche) passe au vert quand les
# valeurs arrivent : « ✔ Connecté à … » (au plus 60 s).
attendre_en_ligne "$sortie/demo.png" 260x22+0+592
echo "capture de la démonstration en ligne : $sortie/demo.png"

automate_pid="$(pgrep -P "$programme_pid" -f automate-simule | head -n 1)"
fermer_et_attendre
[ "$code" -eq 0 ] || echec "code de sortie $code au lieu de 0"
if [ -n "$automate_pid" ] && kill -0 "$automate_pid" 2>/dev/null; then
  echec "l'automate simulé tourne encore après la fermeture du programme"
fi
echo "démonstration ouverte, en ligne, capturée et fermée : code 0"
exit 0
