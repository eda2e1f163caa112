#!/usr/bin/env bash
# Installe ce qu'il faut, construit le programme et l'automate simulé, puis
# lance la démonstration : le programme ouvre un projet d'exemple relié à
# l'automate simulé et montre les valeurs en direct.
# N'installe que ce que demandent la construction et le lancement (ni les
# outils des tests, ni la voie Windows, ni le fuzzing).
# Réglage : SIRVANE_TACHES (compilations simultanées, nproc par défaut).
set -euo pipefail
racine="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
taches="${SIRVANE_TACHES:-$(nproc)}"
if ! [[ "$taches" =~ ^[1-9][0-9]*$ ]]; then
  echo "SIRVANE_TACHES doit être un nombre entier positif (reçu : « $taches »)." >&2
  exit 2
fi
bash "$racine/outils/installer-dependances.sh" programme
bash "$racine/outils/recuperer-imgui.sh" >/dev/null

construction="$racine/build"
cmake -S "$racine" -B "$construction" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DSIRVANE_TESTS=OFF -DSIRVANE_BENCH=OFF >/dev/null
cmake --build "$construction" -j "$taches" --target sirvane-modbus automate-simule

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "Aucun écran (DISPLAY) : le programme a besoin d'une session graphique." >&2
  echo "Sur une machine sans écran (paquet xvfb) : xvfb-run -a bash outils/demarrer.sh" >&2
  exit 1
fi
exec bash "$racine/outils/lancer-demo.sh" "$construction"
