#!/usr/bin/env bash
# Essai du vrai programme sous un serveur X virtuel avec le rendu logiciel de
# Mesa (présentation par zones, celle des machines sans carte graphique) :
#   1. à 96 dpi puis à 144 dpi (Xft.dpi, « 150 % ») : la fenêtre rétrécie,
#      agrandie au-delà de sa première taille, rétrécie encore puis remise à
#      sa taille ; le programme vit, chaque taille montre la barre des menus
#      en haut et la barre d'état en bas (pas de bande de l'ancienne image),
#      et, revenue à sa taille, la capture est celle de sa première image,
#      rendue en entier ;
#   2. à 144 dpi : la taille logique 1150 × 620 (1725 × 930 pixels), le texte
#      des menus au moins 1,35 fois plus haut qu'à 96 dpi, et un clic sur une
#      consigne du synoptique ouvre sa fenêtre de saisie ;
#   3. sans OpenGL 3.0 : code 1, « Error: » sur la sortie d'erreur et une
#      boîte de message à l'écran.
#   essai_redimensionnement.sh <sirvane-modbus> <fermer-fenetre> <ressources-x> <dossier de sortie> [suppressions LSan]
# Code 77 : essai sauté (outils X absents).
set -uo pipefail

programme="$1"
fermer="$2"
ressources="$3"
sortie="$4/redimensionnement"
suppressions="${5:-}"
source "$(dirname "${BASH_SOURCE[0]}")/commun.sh"
verifier_outils

rm -rf "$sortie"
mkdir -p "$sortie"
suppressions_lsan "$suppressions"

# Un écran plus grand que la fenêtre agrandie, même à 144 dpi ; la souris
# dans un coin, hors de la fenêtre (pas de survol dans les captures).
demarrer_xvfb 2000x1200
prechargement_pilote
xdotool mousemove 1999 1199

# lancer <dpi> [projet] : le programme avec Xft.dpi à <dpi>, un dossier de
# l'utilisateur neuf (avec <projet> comme dernier projet s'il est donné) ;
# attend sa fenêtre et sa première image.
lancer() {
  local dpi="$1" projet="${2:-}"
  "$ressources" "Xft.dpi:	$dpi" || echec "ressources de l'écran X impossibles à régler"
  rm -rf "$sortie/appdata"
  mkdir -p "$sortie/appdata/Sirvane Modbus M221"
  [ -n "$projet" ] && printf '%s' "$projet" > "$sortie/appdata/Sirvane Modbus M221/dernier_projet.txt"
  APPDATA="$sortie/appdata" "$programme" 2>"$sortie/programme.err" &
  programme_pid=$!
  attendre_fenetre
  capturer_dessin "$sortie/ecran.png"
}

vivant() { kill -0 "$programme_pid" 2>/dev/null || echec "le programme s'est arrêté ($1)"; }

# capture <fichier> : la fenêtre seule.
capture() { import -window "$fenetre" "$1" 2>/dev/null || echec "capture de la fenêtre impossible"; }

# identiques <a> <b> : les deux images ont les mêmes pixels.
identiques() { [ "$(compare -metric AE "$1" "$2" null: 2>&1)" = "0" ]; }

# bande <image> <sortie> <haut|bas> <lignes> : la bande de gauche (400
# pixels) en haut, ou en bas sans les trois dernières lignes (le bord de la
# fenêtre) : la barre des menus, la barre d'état et son trait.
bande() {
  local h
  h="$(identify -format '%h' "$1")"
  if [ "$3" = haut ]; then
    convert "$1" -crop "400x$4+0+0" +repage "$2"
  else
    convert "$1" -crop "400x$(($4 - 3))+0+$((h - $4))" +repage "$2"
  fi
}

# La hauteur en pixels du texte clair des $2 premières lignes de l'image $1
# (la barre des menus).
hauteur_texte() {
  convert "$1" -crop "600x$2+0+0" -depth 8 txt:- | awk -F'[,:() ]+' '
    NR > 1 && $3 > 150 && $4 > 150 && $5 > 150 { if (min == "" || $2 < min) min = $2; if ($2 > max) max = $2 }
    END { print (min == "" ? 0 : max - min + 1) }'
}

# redimensionner <L> <H> <reference> <haut> <bas> : change la taille de la
# fenêtre et attend (au plus 30 s) que le haut et le bas de la fenêtre soient
# ceux de la référence : barre des menus en haut, barre d'état en bas.
redimensionner() {
  local l="$1" h="$2" reference="$3" haut="$4" bas="$5" i
  xdotool windowsize "$fenetre" "$l" "$h" || echec "redimensionnement à ${l}x$h impossible"
  bande "$reference" "$sortie/ref_haut.png" haut "$haut"
  bande "$reference" "$sortie/ref_bas.png" bas "$bas"
  for i in $(seq 1 150); do
    vivant "fenêtre passée à ${l}x$h"
    capture "$sortie/taille.png"
    if [ "$(identify -format '%wx%h' "$sortie/taille.png")" = "${l}x$h" ]; then
      bande "$sortie/taille.png" "$sortie/haut.png" haut "$haut"
      bande "$sortie/taille.png" "$sortie/bas.png" bas "$bas"
      if identiques "$sortie/haut.png" "$sortie/ref_haut.png" && identiques "$sortie/bas.png" "$sortie/ref_bas.png"; then
        return 0
      fi
    fi
    sleep 0.2
  done
  cp "$sortie/taille.png" "$sortie/echec_${l}x$h.png"
  echec "à ${l}x$h, le haut ou le bas de la fenêtre n'est pas celui d'une image entière (capture : $sortie/echec_${l}x$h.png)"
}

# sequence <nom> <haut> <bas> <L0>x<H0> <taille>... : les tailles, puis retour
# à L0 × H0 et comparaison pixel à pixel avec la première image.
sequence() {
  local nom="$1" haut="$2" bas="$3" depart="$4" t i
  shift 4
  capture "$sortie/premiere_$nom.png"
  for t in "$@" "$depart"; do
    redimensionner "${t%x*}" "${t#*x}" "$sortie/premiere_$nom.png" "$haut" "$bas"
  done
  for i in $(seq 1 150); do
    vivant "retour à $depart"
    capture "$sortie/retour_$nom.png"
    identiques "$sortie/retour_$nom.png" "$sortie/premiere_$nom.png" && return 0
    sleep 0.2
  done
  echec "$nom : revenue à $depart, la fenêtre n'est pas sa première image ($sortie/retour_$nom.png, $sortie/premiere_$nom.png)"
}

geometrie() {
  xdotool getwindowgeometry "$fenetre" | sed -n 's/.*Geometry: //p'
}

# 1. À 96 dpi.
lancer 96
[ "$(geometrie)" = "1150x620" ] || echec "à 96 dpi, taille $(geometrie) au lieu de 1150x620"
# Rétrécie, agrandie au-delà de la première taille, rétrécie encore, remise.
sequence 96dpi 16 45 1150x620 800x450 1280x800 700x400
hauteur_96="$(hauteur_texte "$sortie/premiere_96dpi.png" 30)"
fermer_et_attendre
[ "$code" -eq 0 ] || echec "à 96 dpi, code de sortie $code au lieu de 0"
echo "96 dpi : séquence de tailles vécue, images entières ; texte des menus haut de $hauteur_96 pixels"

# 2. À 144 dpi : même séquence.
lancer 144
[ "$(geometrie)" = "1725x930" ] || echec "à 144 dpi, taille $(geometrie) au lieu de 1725x930"
hauteur_144="$(hauteur_texte "$sortie/ecran.png" 45)"
awk -v a="$hauteur_96" -v b="$hauteur_144" 'BEGIN { exit (a > 0 && b >= 1.35 * a) ? 0 : 1 }' \
  || echec "texte des menus haut de $hauteur_144 pixels à 144 dpi contre $hauteur_96 à 96 dpi (au moins 1,35 fois attendu)"
# Les mêmes pas, en tailles qui tombent sur des points entiers (multiples de 3).
sequence 144dpi 24 64 1725x930 801x450 1854x1110 699x399
fermer_et_attendre
[ "$code" -eq 0 ] || echec "à 144 dpi, code de sortie $code au lieu de 0"
echo "144 dpi : taille 1725x930, texte des menus haut de $hauteur_144 pixels (rapport $(awk -v a="$hauteur_96" -v b="$hauteur_144" 'BEGIN { printf "%.2f", b / a }')), séquence vécue"

# 3. À 144 dpi, une consigne au centre d'un synoptique blanc (automate
# injoignable : la saisie s'ouvre quand même, à partir de 0).
cat > "$sortie/projet.qzt" <<'JSON'
[
  {
    "nom": "Banc",
    "ip": "127.0.0.1",
    "port": 1,
    "unit_id": 1,
    "mots_poids_fort_en_premier": false,
    "widgets": [
      {"nom": "Consigne vitesse", "adresse_mw": 44, "pos_x": 500.0, "pos_y": 500.0,
       "type_widget": {"Consigne": {"unite": "tr/min", "min": 0.0, "max": 3000.0}}}
    ]
  }
]
JSON
lancer 144 "$sortie/projet.qzt"
# Le cadre de la consigne (fond #141828) : son centre en pixels.
boite=""
for _ in $(seq 1 150); do
  vivant "projet ouvert"
  capture "$sortie/synoptique.png"
  boite="$(convert "$sortie/synoptique.png" -alpha off -fill black +opaque '#141828' -fill white -opaque '#141828' \
             -trim -format '%w %h %X %Y' info: 2>/dev/null)"
  read -r bl bh bx by <<<"$boite"
  [ -n "${bl:-}" ] && [ "${bl:-0}" -gt 100 ] && break
  sleep 0.2
done
[ -n "${bl:-}" ] && [ "$bl" -gt 100 ] || echec "pas de consigne au synoptique ($sortie/synoptique.png)"
# Le cadre fait 110 × 30 points par point de zoom : à 144 dpi, au moins 1,5 × 110 × 0,9 pixels.
[ "$bl" -ge 148 ] || echec "cadre de la consigne large de $bl pixels à 144 dpi"
cx=$((bx + bl / 2)); cy=$((by + bh / 2))
# Au-dessus du cadre, le blanc du synoptique, que la fenêtre de saisie couvrira.
temoin_y=$((by - 30))
[ "$(pixel "$sortie/synoptique.png" "$cx" "$temoin_y")" = "#FFFFFF" ] || echec "pas de synoptique blanc au-dessus de la consigne"
# Un clic à droite du centre, aux trois quarts de la demi-largeur du cadre.
xdotool mousemove --window "$fenetre" $((cx + bl * 3 / 8)) "$cy" click 1
ouverte=""
for _ in $(seq 1 150); do
  vivant "clic sur la consigne"
  capture "$sortie/saisie.png"
  if [ "$(pixel "$sortie/saisie.png" "$cx" "$temoin_y")" != "#FFFFFF" ]; then ouverte=oui; break; fi
  sleep 0.2
done
[ -n "$ouverte" ] || echec "le clic sur la consigne n'a pas ouvert sa saisie ($sortie/saisie.png)"
fermer_et_attendre
[ "$code" -eq 0 ] || echec "projet à 144 dpi, code de sortie $code au lieu de 0"
echo "144 dpi : le clic sur la consigne (cadre de ${bl}x$bh pixels) ouvre sa saisie"

# 4. Sans OpenGL 3.0 (le rendu logiciel limité à OpenGL 2.1) : la boîte de
# message, puis code 1 et « Error: » quand on la ferme.
"$ressources" "Xft.dpi:	96" || echec "ressources de l'écran X impossibles à régler"
MESA_GL_VERSION_OVERRIDE=2.1 APPDATA="$sortie/appdata" "$programme" 2>"$sortie/programme.err" &
programme_pid=$!
# La boîte, visible : la fenêtre que GLFW crée puis détruit quand le contexte
# OpenGL est refusé porte le même titre, mais n'est jamais montrée.
fenetre=""
for _ in $(seq 1 600); do
  fenetre="$(xdotool search --onlyvisible --name "^${titre}\$" 2>/dev/null | head -n 1)"
  [ -n "$fenetre" ] && break
  kill -0 "$programme_pid" 2>/dev/null || echec "sans OpenGL 3.0, le programme s'est arrêté sans boîte de message"
  sleep 0.1
done
[ -n "$fenetre" ] || echec "sans OpenGL 3.0, pas de boîte de message après 60 s"
fermer_et_attendre
[ "$code" -eq 1 ] || echec "sans OpenGL 3.0, code de sortie $code au lieu de 1"
grep -q "^Error: " "$sortie/programme.err" || echec "sans OpenGL 3.0, pas de ligne « Error: » sur la sortie d'erreur"
echo "sans OpenGL 3.0 : boîte de message montrée, puis code 1 et « $(grep -m1 '^Error: ' "$sortie/programme.err") »"
exit 0
