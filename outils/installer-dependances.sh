#!/usr/bin/env bash
# Installe avec apt tous les paquets Debian dont ont besoin la construction,
# les tests et les programmes de mesure. C'est le seul endroit qui les liste.
# Sans danger à relancer : seuls les paquets manquants sont installés.
set -euo pipefail

PAQUETS=(
  # chaîne de construction
  build-essential cmake ninja-build pkg-config git ca-certificates
  # tests et mesures
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  # cœur
  rapidjson-dev libfmt-dev libutf8proc-dev libasio-dev libssl-dev
  # automate simulé (serveur Modbus de test) et client de comparaison
  libmodbus-dev
  # mesure de comparaison du JSON (programmes de mesure seulement)
  nlohmann-json3-dev
  # interface : sources d'ImGui (apt-get source), fenêtre, OpenGL, dialogues GTK, images
  dpkg-dev xz-utils libglfw3-dev libgl-dev libfreetype-dev libgtk-3-dev libstb-dev
  # polices embarquées dans le programme
  fonts-dejavu-core fonts-symbola fonts-noto-core
  # essai du vrai programme sous un serveur X virtuel, et capture d'écran
  xvfb xauth xdotool x11-utils x11-apps imagemagick
  # programme Windows : compilation croisée MinGW-w64 (fils posix pour
  # std::thread), bibliothèques construites depuis leurs paquets source
  # (autotools pour libmodbus), tests et démonstration sous Wine,
  # installateur NSIS et archive portable
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-tools
  binutils-mingw-w64-x86-64 autoconf automake libtool wine wine64 nsis zip
  # fuzzing (tests/fuzz, outils/fuzzer.sh) : clang 14, libFuzzer et ses
  # sanitizers ; le cœur se compile aussi avec clang
  clang-14 libclang-rt-14-dev
)

if [ "$(id -u)" -eq 0 ]; then
  SUDO=()
elif command -v sudo >/dev/null 2>&1; then
  SUDO=(sudo)
else
  echo "Il faut être root, ou avoir sudo, pour installer les paquets." >&2
  exit 1
fi

manquants=()
for p in "${PAQUETS[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    manquants+=("$p")
  fi
done

if [ "${#manquants[@]}" -gt 0 ]; then
  echo "Installation de : ${manquants[*]}"
  export DEBIAN_FRONTEND=noninteractive
  "${SUDO[@]}" apt-get update -qq
  "${SUDO[@]}" apt-get install -y -qq --no-install-recommends "${manquants[@]}"
fi
