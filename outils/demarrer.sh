#!/usr/bin/env bash
# Installe ce qu'il faut, construit le programme et l'automate simulé, puis
# lance la démonstration : le programme ouvre un projet d'exemple relié à
# l'automate simulé et montre les valeurs en direct.
set -euo pipefail
racine="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$racine/outils/installer-dependances.sh"
bash "$racine/outils/recuperer-imgui.sh" >/dev/null

construction="$racine/build"
cmake -S "$racine" -B "$construction" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DSIRVANE_BENCH=OFF >/dev/null
cmake --build "$construction" -j "$(nproc)" --target sirvane-modbus automate-simule

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "Aucun écran (DISPLAY) : le programme a besoin d'une session graphique." >&2
  echo "Sur une machine sans écran : xvfb-run -a bash outils/demarrer.sh" >&2
  exit 1
fi
exec bash "$racine/outils/lancer-demo.sh" "$construction"
