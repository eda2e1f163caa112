#!/usr/bin/env bash
# Installe avec apt les paquets Debian dont on a besoin, par usage. C'est le
# seul endroit qui les liste.
#
#   installer-dependances.sh [usage...]
#
# Usages :
#   programme  construire et lancer le programme et l'automate simulé
#              (la démonstration : outils/demarrer.sh)
#   tests      les tests, les programmes de mesure et l'essai sous Xvfb
#   windows    la voie Windows (MinGW-w64, Wine, NSIS)
#   fuzzing    les cibles libFuzzer (clang 14)
#   tout       les quatre (c'est le choix sans argument)
# Chaque usage autre que « programme » le comprend : on ne teste ni ne
# construit pour Windows sans construire d'abord le programme.
#
# Sans danger à relancer : seuls les paquets manquants sont installés, et
# rien n'est demandé à apt quand il ne manque rien.
set -euo pipefail

# Construire et lancer (démonstration comprise).
PAQUETS_PROGRAMME=(
  # chaîne de construction
  build-essential cmake ninja-build pkg-config ca-certificates
  # sources d'ImGui (apt-get source, archive .tar.xz)
  dpkg-dev xz-utils
  # cœur
  rapidjson-dev libfmt-dev libutf8proc-dev libasio-dev libssl-dev
  # automate simulé (serveur Modbus de la démonstration et des tests)
  libmodbus-dev
  # interface : fenêtre, OpenGL, dialogues GTK, images
  libglfw3-dev libgl-dev libfreetype-dev libgtk-3-dev libstb-dev
  # polices embarquées dans le programme
  fonts-dejavu-core fonts-symbola fonts-noto-core
)

# Tests et mesures.
PAQUETS_TESTS=(
  git
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  # mesure de comparaison du JSON (programmes de mesure seulement)
  nlohmann-json3-dev
  # essai du vrai programme sous un serveur X virtuel, et capture d'écran
  xvfb xauth xdotool x11-utils x11-apps imagemagick
)

# Programme Windows : compilation croisée MinGW-w64 (fils posix pour
# std::thread), bibliothèques construites depuis leurs paquets source
# (autotools pour libmodbus), tests et démonstration sous Wine, installateur
# NSIS et archive portable.
PAQUETS_WINDOWS=(
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-tools
  binutils-mingw-w64-x86-64 autoconf automake libtool wine wine64 nsis zip
)

# Fuzzing (tests/fuzz, outils/fuzzer.sh) : clang 14, libFuzzer et ses
# sanitizers ; le cœur se compile aussi avec clang.
PAQUETS_FUZZING=(
  clang-14 libclang-rt-14-dev
)

usage() {
  echo "usage : $0 [programme|tests|windows|fuzzing|tout]..." >&2
  exit 2
}

[ "$#" -gt 0 ] || set -- tout
PAQUETS=("${PAQUETS_PROGRAMME[@]}")
for u in "$@"; do
  case "$u" in
    programme) ;;
    tests) PAQUETS+=("${PAQUETS_TESTS[@]}") ;;
    windows) PAQUETS+=("${PAQUETS_WINDOWS[@]}") ;;
    fuzzing) PAQUETS+=("${PAQUETS_FUZZING[@]}") ;;
    tout) PAQUETS+=("${PAQUETS_TESTS[@]}" "${PAQUETS_WINDOWS[@]}" "${PAQUETS_FUZZING[@]}") ;;
    *) usage ;;
  esac
done

# SIRVANE_LISTE_PAQUETS=1 : affiche seulement les paquets retenus, un par
# ligne, sans rien installer (pour mesurer ce qu'un usage demande).
if [ "${SIRVANE_LISTE_PAQUETS:-}" = 1 ]; then
  printf '%s\n' "${PAQUETS[@]}" | sort -u
  exit 0
fi

manquants=()
for p in "${PAQUETS[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    manquants+=("$p")
  fi
done
[ "${#manquants[@]}" -gt 0 ] || exit 0
# Un paquet peut venir de deux usages : une seule fois dans la liste.
mapfile -t manquants < <(printf '%s\n' "${manquants[@]}" | sort -u)

if [ "$(id -u)" -eq 0 ]; then
  SUDO=()
elif command -v sudo >/dev/null 2>&1; then
  SUDO=(sudo)
else
  echo "Il faut être root, ou avoir sudo, pour installer : ${manquants[*]}" >&2
  exit 1
fi

echo "Installation de : ${manquants[*]}"
# sudo ne transmet pas l'environnement : la variable passe par env.
"${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
"${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${manquants[@]}"
