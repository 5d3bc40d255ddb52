#!/usr/bin/env bash
# The Debian package: builds it with CPack from the build folder (into a
# temporary folder), then checks its file list and its declared
# dependencies: every library the program needs comes from a package it
# depends on, SDL2 (only the window module's) is a recommendation, and
# lintian (when installed) finds no error.
# Usage: debian_package.sh BUILD_DIR SOURCE_DIR. Exit 77: skipped.
set -uo pipefail
build=$(cd "$1" && pwd -P)
skip() { echo "SKIP: $*"; exit 77; }
fail() { echo "FAIL: $*"; failed=1; }
failed=0
for tool in cpack dpkg-deb dpkg readelf ldconfig; do
  command -v $tool >/dev/null || skip "$tool is not installed"
done
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
(cd "$tmp" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$tmp" >"$tmp/cpack.log" 2>&1) ||
  { cat "$tmp/cpack.log"; echo "FAIL: cpack"; exit 1; }
deb=$(ls "$tmp"/zov_*_amd64.deb 2>/dev/null | head -1)
[[ -n $deb ]] || { ls "$tmp"; echo "FAIL: no zov_VERSION_amd64.deb"; exit 1; }
echo "package: $(basename "$deb")"

files=$(dpkg-deb -c "$deb" | awk '{print $NF}')
for f in ./usr/bin/zov ./usr/share/man/man1/zov.1.gz ./usr/share/applications/zov.desktop \
         ./usr/share/icons/hicolor/48x48/apps/zov.png ./usr/share/bash-completion/completions/zov \
         ./usr/share/doc/zov/copyright ./usr/share/doc/zov/changelog.gz ./usr/share/doc/zov/README.md \
         ./usr/share/doc/zov/licenses/DejaVu.txt; do
  grep -qx -- "$f" <<<"$files" || fail "$f is not in the package"
done
have_window=0
[[ -f $build/libzov_window.so ]] && have_window=1
((have_window)) && { grep -qx ./usr/lib/zov/libzov_window.so <<<"$files" || fail "the window module is not in the package"; }
# Nothing of the build or the tests.
grep -E '\.a$|/test_|make_demo|/include/' <<<"$files" && fail "build or test files in the package"

control=$(dpkg-deb -I "$deb")
depends=$(sed -n 's/^ Depends: //p' <<<"$control")
recommends=$(sed -n 's/^ Recommends: //p' <<<"$control")
package_names() { tr ',' '\n' <<<"$1" | sed 's/(.*//; s/|.*//; s/ //g' | grep .; }
for p in libncursesw6 libcairo2 libchafa0 libpng16-16 fonts-dejavu-core; do
  package_names "$depends" | grep -qx "$p" || fail "Depends lacks $p: $depends"
done
package_names "$depends" | grep -q sdl && fail "Depends names SDL2 (it is only recommended): $depends"
package_names "$recommends" | grep -q '^libsdl2' || fail "Recommends lacks SDL2: $recommends"

# Every library the program and the module load directly comes from a
# package the control file names (SDL2 from the recommendation).
dpkg-deb -x "$deb" "$tmp/root"
check_needed() {  # FILE ALLOWED_PACKAGES
  local lib path owner
  for lib in $(readelf -d "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
    path=$(ldconfig -p | awk -v l="$lib" '$1 == l && /x86-64/ {print $NF; exit}')
    [[ -n $path ]] || { fail "$lib (needed by $(basename "$1")) is not on this system"; continue; }
    owner=$(dpkg -S "$(readlink -f "$path")" 2>/dev/null | head -1 | cut -d: -f1)
    [[ -z $owner ]] && owner=$(dpkg -S "$path" 2>/dev/null | head -1 | cut -d: -f1)
    grep -qx -- "$owner" <<<"$2" || fail "$lib (needed by $(basename "$1")) comes from $owner, which the package does not name"
  done
}
check_needed "$tmp/root/usr/bin/zov" "$(package_names "$depends")"
((have_window)) && check_needed "$tmp/root/usr/lib/zov/libzov_window.so" \
  "$(package_names "$depends"; package_names "$recommends")"

if command -v lintian >/dev/null; then
  lintian --fail-on error --tag-display-limit 0 "$deb" >"$tmp/lintian.log" 2>&1 || { cat "$tmp/lintian.log"; fail "lintian found errors"; }
  grep '^E:' "$tmp/lintian.log" && fail "lintian found errors"
  echo "lintian: $(grep -c '^W:' "$tmp/lintian.log") warnings"
else
  echo "note: lintian is not installed; its check is skipped"
fi
((failed == 0)) && echo "debian package: all checks passed"
exit $failed
