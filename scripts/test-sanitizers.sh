#!/usr/bin/env bash
# Builds the tests with AddressSanitizer and UndefinedBehaviorSanitizer
# (build-asan/) and runs them. Any finding fails the command.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
export CCACHE_BASEDIR="$PWD"
jobs="$(nproc)"

# The sanitizers change what the optimiser sees, and GCC then warns about
# code that is fine; this build finds faults by running, not by warnings.
# -O1 with line tables: quick to build, exact stack traces, assertions on.
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" \
  -DZOV_WERROR=OFF -DZOV_SANITIZE=address,undefined >/dev/null
ninja -C build-asan -j"$jobs" zov_tests
export ASAN_OPTIONS="detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# Leaks that the window's libraries keep (the window tests) are theirs.
export LSAN_OPTIONS="suppressions=$PWD/tests/support/lsan.supp:print_suppressions=0"
# The window tests draw without OpenGL here: the Mesa driver that SDL
# would load is unloaded again before the leak check, which then could not
# tell its memory from ours. The first run covers the OpenGL path.
export SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=0
# The installation and package tests check what is shipped, built by the
# normal build; a package of sanitizer binaries would prove nothing.
ctest --test-dir build-asan --output-on-failure -j"$jobs" --timeout 900 \
  -E '^(installed_program|debian_package|manual_page)$'
