#!/usr/bin/env bash
# Deux copies du vrai programme sur un même projet, sous un serveur X
# virtuel : lancées ensemble (un double clic), elles rouvrent le même dernier
# projet ; une seule le tient, l'autre ouvre sa boîte « Projet déjà ouvert ».
# Celle qui le tient est tuée net (kill -9) : son verrou reste, mais la copie
# lancée ensuite prend le projet sans boîte, et le rend en se fermant. Le
# fichier projet n'est jamais réécrit par la copie en lecture seule.
#   essai_deux_copies.sh <programme> <fermer-fenetre> <dossier de sortie> [suppressions LSan]
# Code 77 : essai sauté (outils X absents).
set -uo pipefail

programme="$1"
fermer="$2"
sortie="$3"
suppressions="${4:-}"
source "$(dirname "${BASH_SOURCE[0]}")/commun.sh"
verifier_outils

rm -rf "$sortie"
mkdir -p "$sortie/appdata/Sirvane Modbus M221"
suppressions_lsan "$suppressions"
projet="$sortie/atelier.qzt"
verrou="$sortie/.atelier.qzt.verrou"
cat > "$projet" <<'JSON'
[
  {
    "nom": "Atelier",
    "ip": "127.0.0.1",
    "port": 1,
    "unit_id": 255,
    "mots_poids_fort_en_premier": false,
    "widgets": []
  }
]
JSON
printf '%s' "$projet" > "$sortie/appdata/Sirvane Modbus M221/dernier_projet.txt"
empreinte="$(sha256sum "$projet")"

pids=()
lancer() {  # lancer <nom> : une copie de plus, sa sortie d'erreur dans <nom>.err
  APPDATA="$sortie/appdata" "$programme" >/dev/null 2>"$sortie/$1.err" &
  pids+=("$!")
}
# Attend (au plus 60 s) que la commande réussisse.
attendre() {
  local _
  for _ in $(seq 1 600); do "$@" && return 0; sleep 0.1; done
  return 1
}
fenetres() { xdotool search --name "^${titre}\$" 2>/dev/null | wc -l; }
boites() { xdotool search --name "^Projet déjà ouvert\$" 2>/dev/null; }
numero_du_verrou() { sed -n 's/^processus=//p' "$verrou" 2>/dev/null; }
# Les conditions attendues (relues à chaque essai).
deux_fenetres() { [ "$(fenetres)" -ge 2 ]; }
une_boite() { [ -n "$(boites)" ]; }
aucune_boite() { [ -z "$(boites)" ]; }
verrou_pose() { [ -n "$(numero_du_verrou)" ]; }
verrou_de() { [ "$(numero_du_verrou)" = "$1" ]; }
fini() { ! kill -0 "$1" 2>/dev/null; }
nettoyer() {
  local p
  for p in "${pids[@]}"; do kill -9 "$p" 2>/dev/null; done
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
}
trap nettoyer EXIT

demarrer_xvfb
prechargement_pilote
lancer a
lancer b
attendre deux_fenetres || echec "les deux fenêtres ne sont pas venues"
attendre une_boite || echec "aucune copie n'a dit que le projet était déjà ouvert"
attendre verrou_pose || echec "pas de verrou à côté du projet"
# Une seule boîte, et pas chez celle qui tient le verrou.
[ "$(boites | wc -l)" -eq 1 ] || echec "$(boites | wc -l) boîtes au lieu d'une"
tenant="$(numero_du_verrou)"
boite="$(boites)"
lecteur="$(xdotool getwindowpid "$boite" 2>/dev/null)"
case " ${pids[*]} " in *" $tenant "*) ;; *) echec "le verrou est au processus $tenant, qui n'est pas une des copies" ;; esac
[ -n "$lecteur" ] && [ "$lecteur" != "$tenant" ] || echec "la boîte est chez la copie qui tient le projet ($lecteur)"
echo "copie $tenant : projet tenu ; copie $lecteur : lecture seule, boîte ouverte"

# Celle qui tient le projet est tuée net : son verrou reste derrière elle.
kill -9 "$tenant"
wait "$tenant" 2>/dev/null
[ "$(numero_du_verrou)" = "$tenant" ] || echec "le verrou de la copie tuée a disparu (il doit rester)"

# La copie en lecture seule se ferme : elle ne touche ni au verrou ni au projet.
"$fermer" "$boite" || echec "impossible de fermer la boîte"
attendre aucune_boite || echec "la boîte ne se ferme pas"
fenetre="$(xdotool search --pid "$lecteur" --name "^${titre}\$" 2>/dev/null | head -n 1)"
[ -n "$fenetre" ] || echec "fenêtre de la copie $lecteur introuvable"
"$fermer" "$fenetre" || echec "impossible de fermer la copie $lecteur"
attendre fini "$lecteur" || echec "la copie $lecteur ne s'arrête pas"
wait "$lecteur"; code=$?
[ "$code" -eq 0 ] || echec "la copie en lecture seule finit avec le code $code"
[ "$(numero_du_verrou)" = "$tenant" ] || echec "la copie en lecture seule a touché au verrou"
[ "$(sha256sum "$projet")" = "$empreinte" ] || echec "le fichier projet a été réécrit"

# La copie suivante n'est pas bloquée par le verrou laissé : elle le prend,
# sans boîte, et le rend en se fermant.
lancer c
suivante="${pids[-1]}"
attendre verrou_de "$suivante" \
  || echec "la copie suivante n'a pas pris le verrou laissé par la copie tuée ($(numero_du_verrou))"
programme_pid="$suivante"
attendre_fenetre
# Sa première image est venue après l'ouverture (qui aurait montré la boîte).
capturer_dessin "$sortie/suivante.png"
[ -z "$(boites)" ] || echec "la copie suivante dit que le projet est déjà ouvert"
fermer_et_attendre
[ "$code" -eq 0 ] || echec "la copie suivante finit avec le code $code"
[ ! -e "$verrou" ] || echec "le verrou reste après la fermeture de la copie qui le tenait"
echo "verrou d'une copie tuée repris par la suivante, rendu à sa fermeture"
exit 0
