#!/usr/bin/env bash
# Whole-process CPU of a waiting ZOV: user + system time from /proc/PID/stat
# over a stretch of seconds, as a share of one core, and the peak resident
# memory (VmHWM).
#
#   bench/idle_cpu.sh terminal|window menu|field [seconds] [display]
#
# terminal runs `zov --terminal` in tmux (80 x 25); window runs
# `zov --window` on an Xvfb display (default :57) and types with xdotool.
# "field" opens Datei / Anlegen Titel, whose first input field then waits.
set -euo pipefail
cd "$(dirname "$0")/.."
mode=${1:?terminal or window}
what=${2:?menu or field}
seconds=${3:-30}
display=${4:-:57}
data=$(mktemp -d)
build/make_demo "$data" >/dev/null
session=zovidle$$
xvfb=""
pid=""
cleanup() {
  if [ "$mode" = terminal ]; then tmux kill-session -t "$session" 2>/dev/null || true; fi
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; fi
  if [ -n "$xvfb" ]; then kill "$xvfb" 2>/dev/null || true; fi
  rm -rf "$data"
}
trap cleanup EXIT

if [ "$mode" = terminal ]; then
  tmux new-session -d -s "$session" -x 80 -y 25 "exec build/zov --terminal --data '$data'"
  sleep 2
  pid=$(tmux list-panes -t "$session" -F '#{pane_pid}')
  keys() { tmux send-keys -t "$session" "$@"; }
else
  Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  sleep 2
  DISPLAY=$display build/zov --window --data "$data" >/dev/null 2>&1 &
  pid=$!
  sleep 3
  keys() {
    for k in "$@"; do
      case $k in
        Enter) k=Return ;;
        Escape) k=Escape ;;
        M-*) k="alt+${k#M-}" ;;
      esac
      DISPLAY=$display xdotool search --sync --pid "$pid" --name ZOV windowfocus --sync key "$k" 2>/dev/null ||
        DISPLAY=$display xdotool key "$k"
      sleep 0.3
    done
  }
fi

if [ "$what" = field ]; then
  keys M-d
  sleep 0.5
  keys a
fi
sleep 3

ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
# The scheduler's nanoseconds on the CPU, all threads: a finer second look.
nanos() { cat /proc/"$pid"/task/*/schedstat | awk '{s += $1} END {print s}'; }
hz=$(getconf CLK_TCK)
t0=$(ticks)
n0=$(nanos)
sleep "$seconds"
t1=$(ticks)
n1=$(nanos)
hwm=$(awk '/VmHWM/ {print $2}' "/proc/$pid/status")
libs=$(grep -c -i 'libSDL2' "/proc/$pid/maps" || true)
awk -v d=$((t1 - t0)) -v hz="$hz" -v s="$seconds" -v hwm="$hwm" -v libs="$libs" -v m="$mode" -v w="$what" \
  -v ns=$((n1 - n0)) \
  'BEGIN { printf "%s %s: %.2f s CPU in %d s = %.3f %% of a core (schedstat %.1f ms = %.3f %%); VmHWM %.1f MB; SDL2 mappings %d\n",
           m, w, d / hz, s, 100 * d / hz / s, ns / 1e6, 100 * ns / 1e9 / s, hwm / 1024, libs }'
