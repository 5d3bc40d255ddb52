#!/usr/bin/env bash
# Builds ZOV, writes the demo data folder (once) and starts the program in it.
# It builds build/ with the same settings as the test command, so running one
# after the other rebuilds nothing.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
export CCACHE_BASEDIR="$PWD"
ZOV_WERROR=ON scripts/build.sh
if [ ! -f demo/TITEL.DAT ]; then
  mkdir -p demo
  build/make_demo demo
fi
exec build/zov --data demo "$@"
