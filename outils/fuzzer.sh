#!/usr/bin/env bash
# Fuzzing des lecteurs d'entrées venues de l'extérieur (fichier projet, texte
# collé, import des symboles, réponses Modbus) avec libFuzzer de clang 14,
# ASan et UBSan.
#
#   bash outils/fuzzer.sh [durée en secondes par cible, 60 par défaut]
#
# Construit les cibles dans build-fuzz/, rejoue les reproducteurs des fautes
# déjà trouvées (tests/fuzz/regressions/), puis lance les quatre cibles en
# même temps, chacune pendant la durée donnée, à partir de son corpus de
# départ (tests/fuzz/corpus/, jamais modifié : le corpus grandit dans
# build-fuzz/corpus/). Échoue à la moindre trouvaille, en montrant le
# reproducteur. Variable SIRVANE_TACHES : compilations simultanées.
set -euo pipefail
racine="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
duree="${1:-60}"
if ! [[ "$duree" =~ ^[1-9][0-9]*$ ]]; then
  echo "usage : $0 [durée en secondes par cible]" >&2
  exit 2
fi
construction="$racine/build-fuzz"
cibles=(projet presse_papiers symboles modbus)

cmake -S "$racine" -B "$construction" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 -DSIRVANE_FUZZ=ON \
  -DSIRVANE_TESTS=OFF -DSIRVANE_BENCH=OFF -DSIRVANE_INTERFACE=OFF >/dev/null
cmake --build "$construction" -j "${SIRVANE_TACHES:-$(nproc)}" --target "${cibles[@]/#/fuzz_}"

export ASAN_OPTIONS="detect_leaks=1:${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}"
options=(-timeout=10 -rss_limit_mb=2048 -print_final_stats=1)

# Montre le reproducteur d'une trouvaille : son fichier et ses octets.
montrer() {
  local fichier="$1"
  echo "Reproducteur : $fichier ($(stat -c %s "$fichier") octets)"
  od -A d -t x1z -v "$fichier" | head -n 40
  echo "Pour le rejouer : $construction/tests/fuzz/fuzz_$2 $fichier"
}

# 1. Les reproducteurs connus passent tous.
for cible in "${cibles[@]}"; do
  dossier="$racine/tests/fuzz/regressions/$cible"
  [ -d "$dossier" ] || continue
  for fichier in "$dossier"/*; do
    if ! "$construction/tests/fuzz/fuzz_$cible" "${options[@]}" "$fichier" >"$construction/regression.log" 2>&1; then
      cat "$construction/regression.log" >&2
      echo "❌ fuzz_$cible : le reproducteur $(basename "$fichier") échoue" >&2
      montrer "$fichier" "$cible" >&2
      exit 1
    fi
  done
done

# 2. Les quatre cibles en parallèle (chacune sur un seul fil).
debut=$(date +%s)
declare -A processus
for cible in "${cibles[@]}"; do
  travail="$construction/corpus/$cible"
  trouvailles="$construction/trouvailles/$cible"
  mkdir -p "$travail" "$trouvailles"
  rm -f "$trouvailles"/*
  (cd "$trouvailles" && exec "$construction/tests/fuzz/fuzz_$cible" "${options[@]}" \
      -max_total_time="$duree" -artifact_prefix="$trouvailles/" \
      "$travail" "$racine/tests/fuzz/corpus/$cible") >"$construction/fuzz_$cible.log" 2>&1 &
  processus[$cible]=$!
done
echec=0
for cible in "${cibles[@]}"; do
  if wait "${processus[$cible]}"; then code=0; else code=$?; fi
  executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$construction/fuzz_$cible.log" | tail -n 1)
  if [ "$code" -ne 0 ] || compgen -G "$construction/trouvailles/$cible/*" >/dev/null; then
    echec=1
    echo "❌ fuzz_$cible : trouvaille (code $code, ${executions:-?} exécutions)" >&2
    grep -E "ERROR|runtime error|Propriété|SUMMARY|deadly|timeout|out-of-memory" "$construction/fuzz_$cible.log" | head -n 20 >&2 || true
    for fichier in "$construction/trouvailles/$cible"/*; do
      [ -e "$fichier" ] && montrer "$fichier" "$cible" >&2
    done
  else
    echo "✅ fuzz_$cible : ${executions:-?} exécutions, aucune trouvaille"
  fi
done
fin=$(date +%s)
echo "Fuzzing : ${#cibles[@]} cibles en parallèle pendant $((fin - debut)) s (${duree} s chacune)."
exit "$echec"
