#!/usr/bin/env bash
# Builds ZOV, writes the demo data folder (once) and starts the program in it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
if [ ! -f demo/TITEL.DAT ]; then
  mkdir -p demo
  build/make_demo demo
fi
exec build/zov --data demo "$@"
