#!/usr/bin/env bash
# Whole-process times of `zov export` and `zov report` on a title with
# 10 000 daily prices (the demo data, one title's history replaced by a
# long series imported with `zov import`). Usage: scripts/command_speed.sh
set -euo pipefail
cd "$(dirname "$0")/.."
zov=build/zov
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
build/make_demo "$dir" >/dev/null
: > "$dir/BASF0.KRS"
python3 - "$dir/lang.csv" <<'PY'
import datetime, math, sys
d = datetime.date(1970, 1, 2)
with open(sys.argv[1], "w") as f:
    n = 0
    while n < 10000:
        if d.weekday() < 5:
            f.write("%s;%.2f\n" % (d.strftime("%d.%m.%Y"), 60 + 20 * math.sin(n / 40) + n * 0.003))
            n += 1
        d += datetime.timedelta(days=1)
PY
$zov import --csv "$dir/lang.csv" --title BASF --date-field 1 --price-field 2 --decimal . --data "$dir"
TIMEFORMAT='%R %U %S'
for cmd in "--version" "export BASF" "report BASF" "report BASF --market"; do
  t=$( { time (for _ in $(seq 20); do $zov $cmd --data "$dir" >/dev/null; done) ; } 2>&1 )
  read -r real user sys <<<"$t"
  awk -v c="$cmd" -v r="$real" -v u="$user" -v s="$sys" \
    'BEGIN { printf "zov %-22s %5.1f ms per run, %4.1f ms CPU (mean of 20)\n", c, r * 50, (u + s) * 50 }'
done
echo "exported lines: $($zov export BASF --data "$dir" | wc -l)"
