#!/usr/bin/env bash
# Takes the README's terminal screenshots: the line chart in xterm as
# pixels (sixel) and as character art with the chart's texts, each under
# its own Xvfb. Needs Xvfb, xterm, xdotool and imagemagick; run after a build.
set -euo pipefail
cd "$(dirname "$0")/.."
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
build/make_demo "$data" >/dev/null

shot() {  # shot OUTPUT GRAPHICS-MODE XTERM-OPTIONS...
  local out=$1 mode=$2
  shift 2
  Xvfb -displayfd 1 -screen 0 1400x1000x24 -nolisten tcp >"$data/display" 2>/dev/null &
  local xvfb=$!
  for _ in $(seq 50); do [ -s "$data/display" ] && break; sleep 0.1; done
  local display=":$(head -1 "$data/display")"
  DISPLAY=$display xterm -ti vt340 -tn xterm-256color -bg black -fg grey -xrm 'XTerm*metaSendsEscape: true' "$@" \
    -e build/zov --terminal --graphics "$mode" --data "$data" &
  local xterm=$!
  sleep 2
  DISPLAY=$display xdotool mousemove 5 5
  for k in alt+g Return F1 Return; do DISPLAY=$display xdotool key $k; sleep 0.5; done
  sleep 1.5
  local win
  win=$(DISPLAY=$display xdotool search --pid $xterm | tail -1)
  DISPLAY=$display import -window "$win" "$out"
  kill $xterm $xvfb
  wait $xterm $xvfb 2>/dev/null || true
  rm -f "$data/display"
}

shot docs/screenshot-terminal-sixel.png sixel -geometry 110x44 -fa 'DejaVu Sans Mono' -fs 9
shot docs/screenshot-terminal-text.png text -geometry 80x25 -fa 'DejaVu Sans Mono' -fs 12
shot docs/screenshot-terminal-text-large.png text -geometry 120x40 -fa 'DejaVu Sans Mono' -fs 9
echo "docs/screenshot-terminal-sixel.png docs/screenshot-terminal-text.png docs/screenshot-terminal-text-large.png"
