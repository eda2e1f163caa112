#!/usr/bin/env bash
# Essai du programme Windows sous Wine, dans un préfixe à lui réglé à 144 dpi
# (« 150 % » de Windows, LogPixels) :
#   1. la fenêtre s'ouvre à la taille logique 1150 × 620, soit 1725 × 930
#      pixels, et se ferme avec le code 0 ;
#   2. sans OpenGL 3.0 (le rendu de Mesa sous Wine limité à OpenGL 2.1) :
#      une boîte de message (MessageBoxW) à l'écran, puis, fermée, le code 1
#      et « Error: » sur la sortie d'erreur.
#   essai_echelle_wine.sh <sirvane-modbus.exe> <fermer-fenetre (X11)> <dossier de sortie>
# Code 77 : essai sauté (outils X ou Wine absents).
set -uo pipefail

programme="$1"
fermer="$2"
sortie="$(mkdir -p "$3" && cd "$3" && pwd)"
racine="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
source "$(dirname "${BASH_SOURCE[0]}")/commun.sh"
verifier_outils
command -v wine >/dev/null 2>&1 || { echo "wine absent (essai sauté)"; exit 77; }

export SIRVANE_WINEPREFIX="$sortie/wine-144dpi"
export WINEPREFIX="$SIRVANE_WINEPREFIX" WINEDEBUG=-all
rm -f "$sortie/programme.err"
demarrer_xvfb 2000x1200
xdotool mousemove 1999 1199

# Un préfixe neuf, à 144 dpi, prêt pour le lanceur.
rm -rf "$WINEPREFIX"
mkdir -p "$WINEPREFIX"
wineboot -i >/dev/null 2>&1 || true
wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 144 /f >/dev/null 2>&1 \
  || echec "réglage de LogPixels impossible"
timeout 60 wineserver -w 2>/dev/null || true
touch "$WINEPREFIX/.sirvane-pret"

# attendre_visible : la première fenêtre visible du titre du programme (au
# plus 60 s) dans $fenetre.
attendre_visible() {
  fenetre=""
  for _ in $(seq 1 600); do
    fenetre="$(xdotool search --onlyvisible --name "^${titre}\$" 2>/dev/null | head -n 1)"
    [ -n "$fenetre" ] && return 0
    kill -0 "$programme_pid" 2>/dev/null || echec "$1 : le programme s'est arrêté sans fenêtre"
    sleep 0.1
  done
  echec "$1 : pas de fenêtre visible après 60 s"
}

# 1. À 144 dpi.
(exec bash "$racine/outils/wine-lancer.sh" "$programme" 2>"$sortie/programme.err") &
programme_pid=$!
attendre_visible "144 dpi"
geometrie="$(xdotool getwindowgeometry "$fenetre" | sed -n 's/.*Geometry: //p')"
[ "$geometrie" = "1725x930" ] || echec "à 144 dpi, taille intérieure $geometrie au lieu de 1725x930"
fermer_et_attendre
[ "$code" -eq 0 ] || echec "à 144 dpi, code de sortie $code au lieu de 0"
echo "Wine à 144 dpi : taille intérieure $geometrie, code 0"

# 2. Sans OpenGL 3.0.
(export MESA_GL_VERSION_OVERRIDE=2.1; exec bash "$racine/outils/wine-lancer.sh" "$programme" 2>"$sortie/programme.err") &
programme_pid=$!
attendre_visible "sans OpenGL 3.0"
geometrie="$(xdotool getwindowgeometry "$fenetre" | sed -n 's/.*Geometry: //p')"
[ "$geometrie" != "1725x930" ] || echec "sans OpenGL 3.0, la fenêtre du programme s'est ouverte"
capture="$sortie/opengl_absent_wine.png"
import -window root "$capture" 2>/dev/null || true
fermer_et_attendre
[ "$code" -eq 1 ] || echec "sans OpenGL 3.0, code de sortie $code au lieu de 1"
grep -q "^Error: " "$sortie/programme.err" || echec "sans OpenGL 3.0, pas de ligne « Error: » sur la sortie d'erreur"
echo "Wine sans OpenGL 3.0 : boîte de message de ${geometrie} ($capture), puis code 1 et « $(grep -m1 '^Error: ' "$sortie/programme.err" | tr -d '\r') »"
exit 0
