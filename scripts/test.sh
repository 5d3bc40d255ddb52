#!/usr/bin/env bash
# Builds ZOV with warnings as errors and runs every test; then builds the
# tests once more with AddressSanitizer and UndefinedBehaviorSanitizer
# (build-asan/) and runs them again. Any warning, failure or sanitizer
# finding fails the command.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

# ccache keys on paths relative to the checkout, so clones in other folders
# share its results.
export CCACHE_BASEDIR="$PWD"
jobs="$(nproc)"

ZOV_WERROR=ON scripts/build.sh
ctest --test-dir build --output-on-failure -j"$jobs" --timeout 600

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DZOV_WERROR=ON -DZOV_SANITIZE=address,undefined >/dev/null
ninja -C build-asan -j"$jobs" zov_tests
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# Leaks inside the X11 and SDL libraries (the window tests) are theirs.
export LSAN_OPTIONS="suppressions=$PWD/tests/support/lsan.supp:print_suppressions=0"
ctest --test-dir build-asan --output-on-failure -j"$jobs" --timeout 900
