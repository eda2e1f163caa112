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
titre="Sirvane Modbus - Tessaly - v1.1.0"

for outil in Xvfb xdotool xprop import; do
  if ! command -v "$outil" >/dev/null 2>&1; then
    echo "outil absent : $outil (essai sauté)"
    exit 77
  fi
done

mkdir -p "$sortie"
rm -f "$sortie/capture.png" "$sortie/programme.err"
if [ -n "$suppressions" ]; then
  export LSAN_OPTIONS="suppressions=$suppressions${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
fi

echec() {
  echo "ÉCHEC : $*" >&2
  [ -f "$sortie/programme.err" ] && sed 's/^/  programme> /' "$sortie/programme.err" >&2
  exit 1
}

# 1. Sans écran : « Error: » et le code 1, sans attendre.
erreur_sans_ecran="$(env -u DISPLAY -u WAYLAND_DISPLAY timeout 30 "$programme" 2>&1 >/dev/null)"
code=$?
[ "$code" -eq 1 ] || echec "sans écran, code de sortie $code au lieu de 1 ($erreur_sans_ecran)"
case "$erreur_sans_ecran" in
  "Error: "?*) ;;
  *) echec "sans écran, sortie d'erreur inattendue : $erreur_sans_ecran" ;;
esac

# 2. Un serveur X virtuel sur un numéro libre.
xvfb_pid=""
programme_pid=""
nettoyer() {
  [ -n "$programme_pid" ] && kill "$programme_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
}
trap nettoyer EXIT

numero=""
for n in $(seq 90 140); do
  if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then
    Xvfb ":$n" -screen 0 1280x800x24 -nolisten tcp >"$sortie/xvfb.log" 2>&1 &
    xvfb_pid=$!
    # Prêt quand il répond (au plus 10 s).
    for _ in $(seq 1 100); do
      if DISPLAY=":$n" xprop -root >/dev/null 2>&1; then numero="$n"; break; fi
      kill -0 "$xvfb_pid" 2>/dev/null || break
      sleep 0.1
    done
    [ -n "$numero" ] && break
    kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; xvfb_pid=""
  fi
done
[ -n "$numero" ] || echec "impossible de démarrer Xvfb"
export DISPLAY=":$numero"

# Le pilote OpenGL logiciel de Mesa (swrast_dri.so) est déchargé à la
# fermeture de l'écran X, avant le bilan de LeakSanitizer : ses allocations
# encore tenues apparaîtraient alors comme des fuites d'un « module inconnu »,
# impossibles à écarter par nom. Chargé d'avance, il reste en mémoire jusqu'à
# la fin et ses allocations restent atteignables ; nos propres fuites, elles,
# sont toujours signalées.
pilote_precharge=""
for pilote in /usr/lib/*/dri/swrast_dri.so /usr/lib/dri/swrast_dri.so; do
  if [ -f "$pilote" ]; then
    pilote_precharge="$pilote"
    break
  fi
done

# Un dossier de l'utilisateur vide, à nous : pas de dernier projet à rouvrir,
# et rien d'écrit chez l'utilisateur qui lance l'essai.
rm -rf "$sortie/appdata"
mkdir -p "$sortie/appdata"
export APPDATA="$sortie/appdata"

# 3. Le programme, et sa fenêtre (au plus 60 s : la construction avec
# AddressSanitizer démarre lentement).
if [ -n "$pilote_precharge" ]; then
  LD_PRELOAD="$pilote_precharge${LD_PRELOAD:+:$LD_PRELOAD}" \
    ASAN_OPTIONS="verify_asan_link_order=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}" \
    "$programme" 2>"$sortie/programme.err" &
else
  "$programme" 2>"$sortie/programme.err" &
fi
programme_pid=$!
fenetre=""
for _ in $(seq 1 600); do
  fenetre="$(xdotool search --name "^${titre}\$" 2>/dev/null | head -n 1)"
  [ -n "$fenetre" ] && break
  kill -0 "$programme_pid" 2>/dev/null || echec "le programme s'est arrêté avant d'ouvrir sa fenêtre"
  sleep 0.1
done
[ -n "$fenetre" ] || echec "pas de fenêtre « $titre » après 60 s"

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

# La capture, reprise jusqu'à ce que la première image soit dessinée (au
# plus 30 s) : OpenGL a dessiné quand le centre de la fenêtre a la couleur
# de fond d'ImGui, et non le noir de l'écran X vide.
pixel=""
for _ in $(seq 1 60); do
  import -window root "$sortie/capture.png" 2>/dev/null || echec "capture d'écran impossible"
  pixel="$(convert "$sortie/capture.png" -crop 1x1+575+310 -depth 8 txt:- | grep -o '#[0-9A-Fa-f]\{6\}' | head -n 1)"
  [ -n "$pixel" ] && [ "$pixel" != "#000000" ] && break
  sleep 0.5
done
[ -n "$pixel" ] && [ "$pixel" != "#000000" ] || echec "la fenêtre n'a rien dessiné (pixel central ${pixel:-illisible})"
echo "capture : $sortie/capture.png"

# 4. Fermeture par la case de la barre de titre : code 0 (au plus 30 s).
"$fermer" "$fenetre" || echec "impossible d'envoyer la fermeture"
for _ in $(seq 1 300); do
  kill -0 "$programme_pid" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$programme_pid" 2>/dev/null; then
  echec "le programme ne s'est pas arrêté 30 s après la fermeture"
fi
wait "$programme_pid"
code=$?
programme_pid=""
[ "$code" -eq 0 ] || echec "code de sortie $code au lieu de 0"
echo "fenêtre ouverte, titrée, capturée et fermée : code 0"
exit 0
