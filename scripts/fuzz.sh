#!/usr/bin/env bash
# Builds the libFuzzer targets into build-fuzz/ (clang, AddressSanitizer,
# UndefinedBehaviorSanitizer) and runs each one after the other for
# SECONDS seconds (default 60) on its seed corpus in fuzz/corpus/<target>/.
# New inputs found go to build-fuzz/corpus/<target>/, a crashing input to
# build-fuzz/crashes/. Fails when any target finds a fault.
#   scripts/fuzz.sh [SECONDS] [target...]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
shift || true
cmake -S . -B build-fuzz -G Ninja -DZOV_FUZZ=ON -DZOV_BUILD_TESTS=OFF \
  -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang \
  -DCMAKE_BUILD_TYPE=None "-DCMAKE_CXX_FLAGS=-O1 -gline-tables-only" >/dev/null
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for src in fuzz/fuzz_*.cpp; do
    name="$(basename "$src" .cpp)"
    [ "$name" = fuzz_support ] || targets+=("$name")
  done
fi
ninja -C build-fuzz -j"$(nproc)" "${targets[@]}"
mkdir -p build-fuzz/crashes
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
failed=()
for t in "${targets[@]}"; do
  mkdir -p "build-fuzz/corpus/$t"
  echo "== $t: ${seconds} s"
  if build-fuzz/fuzz/"$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
       -print_final_stats=1 -artifact_prefix="$PWD/build-fuzz/crashes/$t-" \
       "$PWD/build-fuzz/corpus/$t" "$PWD/fuzz/corpus/$t" >"build-fuzz/$t.log" 2>&1; then
    grep -E '^stat::number_of_executed_units' "build-fuzz/$t.log" | sed "s/^/   /" || true
  else
    echo "   FAULT found by $t (log: build-fuzz/$t.log):"
    { grep -E "ERROR|runtime error|SUMMARY|Test unit written|deadly" "build-fuzz/$t.log" || tail -3 "build-fuzz/$t.log"; } | head -5 | sed "s/^/   /"
    failed+=("$t")
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzzing found faults in: ${failed[*]}"
  exit 1
fi
