#!/usr/bin/env bash
# Configures and builds everything into build/ (or $BUILD_DIR).
# ZOV_WERROR=ON turns compiler warnings into errors (the test command does).
set -euo pipefail
cd "$(dirname "$0")/.."
build="${BUILD_DIR:-build}"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DZOV_WERROR="${ZOV_WERROR:-OFF}" >/dev/null
ninja -C "$build" -j"$(nproc)"
