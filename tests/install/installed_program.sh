#!/usr/bin/env bash
# The installed program: installs the build into a temporary prefix (with
# DESTDIR), then runs the installed zov as a new user would - its version,
# the demo data folder, the title list, the default data folder, the bash
# completion and a line chart in its window under Xvfb from the installed
# module - and checks that none of it looks into the build folder.
# Usage: installed_program.sh BUILD_DIR SOURCE_DIR. Exit 77: skipped.
set -uo pipefail
build=$(cd "$1" && pwd -P)
source_dir=$(cd "$2" && pwd -P)
skip() { echo "SKIP: $*"; exit 77; }
fail() { echo "FAIL: $*"; failed=1; }
failed=0
command -v strace >/dev/null || skip "strace is not installed"
strace -o /dev/null true 2>/dev/null || skip "strace cannot trace here"

tmp=$(mktemp -d)
trap 'kill $xvfb_pid $zov_pid 2>/dev/null; rm -rf "$tmp"' EXIT
xvfb_pid="" zov_pid=""
root=$tmp/root
prefix=/opt/zov-test
DESTDIR=$root cmake --install "$build" --prefix "$prefix" >/dev/null || { echo "FAIL: cmake --install"; exit 1; }

for f in bin/zov share/man/man1/zov.1.gz share/applications/zov.desktop share/icons/hicolor/48x48/apps/zov.png \
         share/bash-completion/completions/zov share/doc/zov/README.md share/doc/zov/copyright \
         share/doc/zov/licenses/DejaVu.txt share/doc/zov/licenses/Terminus-OFL.txt; do
  [[ -s $root$prefix/$f ]] || fail "$f not installed"
done
have_window=0
[[ -f $build/libzov_window.so ]] && have_window=1
if ((have_window)); then
  [[ -f $root$prefix/lib/zov/libzov_window.so ]] || fail "lib/zov/libzov_window.so not installed"
fi

# Every run of the installed program is traced; its file calls must never
# name the build folder.
home=$tmp/home
mkdir -p "$home"
run() {
  (cd "${RUN_IN:-$home}" && env -i HOME="$home" PATH="$root$prefix/bin:/usr/bin:/bin" LANG=C.UTF-8 ${DISPLAY_FOR_RUN:+DISPLAY=$DISPLAY_FOR_RUN} \
     strace -f -qq -e trace=%file,%process -o "$tmp/trace.$RANDOM" "$@")
}

version=$(run zov --version) || fail "zov --version failed"
project_version=$(sed -n 's/^project(zov VERSION \([0-9.]*\).*/\1/p' "$source_dir/CMakeLists.txt")
[[ $version == "ZOV $project_version"* ]] || fail "zov --version printed '$version', not ZOV $project_version"
if [[ -e $source_dir/.git ]] && command -v git >/dev/null; then
  described=$(git -C "$source_dir" describe --tags --always --dirty 2>/dev/null)
  [[ $version == *"($described)" ]] || fail "zov --version printed '$version', git describes '$described'"
fi

out=$(run zov demo "$tmp/demo") || fail "zov demo failed: $out"
[[ -s $tmp/demo/TITEL.DAT && -s $tmp/demo/CONFIG.ZOV ]] || fail "zov demo wrote no data set"
titles=$(run zov titles --data "$tmp/demo") || fail "zov titles failed"
grep -q '^Allianz,' <<<"$titles" || fail "zov titles lists no Allianz: $titles"

# Without --data: the current directory with a data set, otherwise the
# user's data folder, created and named.
in_demo=$(RUN_IN=$tmp/demo run zov titles 2>&1) || fail "zov titles in the demo folder failed"
grep -q '^Allianz,' <<<"$in_demo" || fail "zov titles did not use the data set of the current directory"
message=$(run zov titles 2>&1 >/dev/null)
[[ -d $home/.local/share/zov ]] || fail "the data folder ~/.local/share/zov was not created"
grep -q "Datenordner $home/.local/share/zov" <<<"$message" || fail "the data folder was not named: $message"
[[ -z $(ls -A "$home" | grep -v '^\.local$') ]] || fail "files scattered into the current directory: $(ls -A "$home")"

# The completion offers the commands, the options of a command and the
# titles of the data folder named on the line.
completion=$(cd "$home" && PATH="$root$prefix/bin:$PATH" HOME="$home" bash -c '
  source "$1"
  complete_line() { COMP_WORDS=("$@"); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); COMPREPLY=(); _zov; printf "%s|" "${COMPREPLY[@]}"; echo; }
  complete_line zov ti
  complete_line zov chart --re
  complete_line zov chart --data "$2" Deu
  complete_line zov title ch
  complete_line zov title delete --data "$2" Deu' _ "$root$prefix/share/bash-completion/completions/zov" "$tmp/demo")
[[ $(sed -n 1p <<<"$completion") == "titles|title|" ]] || fail "completion of 'zov ti': $(sed -n 1p <<<"$completion")"
[[ $(sed -n 2p <<<"$completion") == "--regression|" ]] || fail "completion of 'zov chart --re': $(sed -n 2p <<<"$completion")"
[[ $(sed -n 3p <<<"$completion") == 'Deutsche\ Bank|' ]] || fail "completion of a title: $(sed -n 3p <<<"$completion")"
[[ $(sed -n 4p <<<"$completion") == "change|" ]] || fail "completion of 'zov title ch': $(sed -n 4p <<<"$completion")"
[[ $(sed -n 5p <<<"$completion") == 'Deutsche\ Bank|' ]] || fail "completion of a title to delete: $(sed -n 5p <<<"$completion")"

# A line chart in the window, drawn by the installed module.
if ((have_window)) && command -v Xvfb >/dev/null && command -v xdotool >/dev/null && command -v import >/dev/null; then
  Xvfb -displayfd 9 -screen 0 1400x1100x24 -nolisten tcp 9>"$tmp/display" >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 50); do [[ -s $tmp/display ]] && break; sleep 0.2; done
  display=":$(tr -d '\n' <"$tmp/display")"
  [[ $display != ":" ]] || skip "Xvfb did not start"
  DISPLAY_FOR_RUN=$display run zov --window --data "$tmp/demo" >/dev/null 2>"$tmp/window.err" &
  zov_pid=$!
  key() { DISPLAY=$display xdotool key "$1"; sleep 0.5; }
  DISPLAY=$display xdotool search --sync --onlyvisible --name . >/dev/null 2>&1
  sleep 1.5
  key alt+g
  key Return  # Liniengrafik
  key F1
  key Return
  seen=0
  for _ in $(seq 15); do
    DISPLAY=$display import -window root "$tmp/window.png" 2>/dev/null
    # The price line in the chart's light magenta.
    if convert "$tmp/window.png" -format %c histogram:info:- 2>/dev/null | grep -qi '#FF55FF'; then seen=1; break; fi
    sleep 1
  done
  ((seen)) || fail "no line chart in the window (see $(cat "$tmp/window.err"))"
  key Escape
  key alt+x
  for _ in $(seq 20); do kill -0 $zov_pid 2>/dev/null || break; sleep 0.25; done
  kill $zov_pid 2>/dev/null
  wait $zov_pid 2>/dev/null
  grep -l 'libzov_window.so' "$tmp"/trace.* >/dev/null || fail "the window module was not loaded"
  grep -h 'openat.*libzov_window.so.*= [0-9]' "$tmp"/trace.* | grep -q "$root$prefix/bin/../lib/zov/" ||
    fail "the window module was not loaded from the installed lib/zov"
else
  echo "note: the window part is skipped (no window module, Xvfb, xdotool or ImageMagick)"
fi

if grep -h -- "$build" "$tmp"/trace.* | head -5 | grep .; then
  fail "the installed program looked into the build folder"
fi
((failed == 0)) && echo "installed program: all checks passed"
exit $failed
