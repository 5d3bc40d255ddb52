#!/usr/bin/env bash
# The manual page: `man -l` renders docs/zov.1 without a warning, and the
# page names every command and every option that `zov --help` and
# `zov COMMAND --help` show, and the options of the program on the screen.
# Usage: manual_page.sh BUILD_DIR SOURCE_DIR. Exit 77: skipped.
set -uo pipefail
build=$1
page=$2/docs/zov.1
fail() { echo "FAIL: $*"; failed=1; }
failed=0
command -v man >/dev/null || { echo "SKIP: man is not installed"; exit 77; }
text=$(LANG=C MANWIDTH=120 man -l "$page" 2>/dev/null | col -b)
[[ $(wc -l <<<"$text") -gt 50 ]] || fail "man -l rendered no page"
warnings=$(LANG=C MANWIDTH=120 man --warnings -l "$page" 2>&1 >/dev/null)
[[ -z $warnings ]] || fail "man -l warns: $warnings"
zov=$build/zov
commands=$("$zov" --help | awk '/^$/ { s = 0 } /^[A-Za-z]+:$/ { s = ($0 ~ /^Subcommands:/); next } s && $1 ~ /^[a-z]+$/ { print $1 }')
[[ -n $commands ]] || fail "zov --help lists no commands"
words=$( (echo "$commands"; "$zov" --help; for c in $commands; do "$zov" "$c" --help; done) |
        grep -o -- '--[a-z][a-z-]*' | sort -u)
for c in $commands; do
  grep -qE "^ {7}$c( |$)" <<<"$text" || fail "the page has no entry for the command $c"
done
for w in $words; do
  grep -q -- "$w\b" <<<"$text" || fail "the page does not name $w"
done
((failed == 0)) && echo "manual page: all checks passed"
exit $failed
