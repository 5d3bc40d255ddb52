#!/usr/bin/env bash
# Builds ZOV and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
ctest --test-dir build --output-on-failure -j"$(nproc)" --timeout 600
# Every fuzz target for a short while (about 20 s in all); a fault fails.
scripts/fuzz.sh 3
