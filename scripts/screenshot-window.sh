#!/usr/bin/env bash
# Takes the window screenshot for the README (docs/screenshot-window.png):
# the program with the demo data in its window under Xvfb, the "Datei"
# menu open. Needs SDL2 and Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${BUILD_DIR:-build}"
cmake -S . -B "$build" -G Ninja >/dev/null
ninja -C "$build" -j2 make_demo test_platform
demo="$(mktemp -d)"
trap 'rm -rf "$demo"' EXIT
"$build/make_demo" "$demo"
mkdir -p docs
ZOV_SCREENSHOT_DATA="$demo" ZOV_SCREENSHOT_OUT="$PWD/docs/screenshot-window.png" \
  "$build/tests/test_platform" --gtest_filter='WindowUnderXvfb.*'
test -s docs/screenshot-window.png
echo "docs/screenshot-window.png"
