#!/usr/bin/env bash
# Installe ce qu'il faut, construit tout (avec AddressSanitizer et UBSan)
# et lance tous les tests ; puis la voie ThreadSanitizer, le fuzzing et la
# voie Windows : construction croisée et tests sous Wine (démonstration et
# installateur compris).
set -euo pipefail
racine="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$racine/outils/installer-dependances.sh"

# Les sources d'ImGui (paquet source Debian) dans le cache de l'utilisateur.
bash "$racine/outils/recuperer-imgui.sh" >/dev/null

construction="$racine/build-tests"
cmake -S "$racine" -B "$construction" -G Ninja \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSIRVANE_SANITIZE=ON
cmake --build "$construction" -j "$(nproc)"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}"
export LSAN_OPTIONS="suppressions=$racine/outils/lsan.supp:${LSAN_OPTIONS:-}"
cd "$construction"
ctest --output-on-failure -j "$(nproc)" --timeout 300

# Voie ThreadSanitizer, construite à part (build-tsan/) : les tests du cœur,
# de la communication et de l'interface sans fenêtre (pas les essais sous Xvfb,
# ni Wine, ni le fuzzing). Une course entre les fils ou deux verrous pris dans
# l'ordre inverse de celui de modbus/objets_partages.hpp font échouer le test.
debut_tsan=$(date +%s)
construction_tsan="$racine/build-tsan"
cmake -S "$racine" -B "$construction_tsan" -G Ninja \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSIRVANE_TSAN=ON -DSIRVANE_BENCH=OFF
cmake --build "$construction_tsan" -j "$(nproc)"
(cd "$construction_tsan" &&
  TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:${TSAN_OPTIONS:-}" \
  ctest --output-on-failure -j "$(nproc)" --timeout 300 -E '^fumee\.')
echo "Voie ThreadSanitizer : $(( $(date +%s) - debut_tsan )) s"

# Fuzzing, après les tests : chaque cible environ 60 s, toutes en parallèle
# (clang 14, construction à part dans build-fuzz/). Une trouvaille fait échouer
# les tests et son reproducteur est montré.
bash "$racine/outils/fuzzer.sh" 60

# --- Voie Windows ------------------------------------------------------------
debut_windows=$(date +%s)
SIRVANE_TACHES="$(nproc)" bash "$racine/outils/construire-windows.sh"
cd "$racine/build-windows"
ctest --output-on-failure -j "$(nproc)" --timeout 300
echo "Voie Windows : $(( $(date +%s) - debut_windows )) s"
