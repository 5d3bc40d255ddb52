#!/usr/bin/env bash
# Builds ZOV with warnings as errors and runs every test. Any warning or
# failure fails the command. The suite then runs once more under
# AddressSanitizer and UndefinedBehaviorSanitizer (scripts/test-sanitizers.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

# ccache keys on paths relative to the checkout, so clones in other folders
# share its results.
export CCACHE_BASEDIR="$PWD"
jobs="$(nproc)"

ZOV_WERROR=ON scripts/build.sh
# Every fuzz target for a short while (2 s each, about 20 s in all); a
# fault fails.
scripts/fuzz.sh 2
ctest --test-dir build --output-on-failure -j"$jobs" --timeout 600
scripts/test-sanitizers.sh
