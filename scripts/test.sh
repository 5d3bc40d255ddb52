#!/usr/bin/env bash
# Builds ZOV with warnings as errors and runs every test: the command a
# contributor runs often (a few minutes from a fresh clone, about a minute
# after a change to one file).
#   scripts/test.sh          build/ and the suite
#   scripts/test.sh --full   then every fuzz target for a short while and the
#                            suite again under AddressSanitizer and
#                            UndefinedBehaviorSanitizer (what CI runs)
set -euo pipefail
cd "$(dirname "$0")/.."
full=0
[ "${1:-}" = "--full" ] && full=1
scripts/install-deps.sh

# ccache keys on paths relative to the checkout, so clones in other folders
# share its results.
export CCACHE_BASEDIR="$PWD"
jobs="$(nproc)"

ZOV_WERROR=ON scripts/build.sh
ctest --test-dir build --output-on-failure -j"$jobs" --timeout 600
if [ "$full" = 1 ]; then
  # Every fuzz target for 2 s (about 20 s in all); a fault fails.
  scripts/fuzz.sh 2
  scripts/test-sanitizers.sh
fi
