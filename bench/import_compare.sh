#!/usr/bin/env bash
# The import of a large listing against its peers, whole-process CPU time
# (user + system, median of three runs) on the listings of
# build/make_import_bench: `zov import`, Python + SQLite in one transaction,
# the sqlite3 shell's .import (the lines into a table, then cut into
# columns, all in one transaction), and cat.
#
#   bench/import_compare.sh [TITLES:DAYS ...]     (default 100:2000 1000:2000)
#
# 100:2000 is the 200 000-line listing for 100 titles, 1000:2000 ten years
# of a market: 2 000 000 lines for 1 000 titles, each day's lines title
# after title. BUILD_DIR (default build) holds zov and make_import_bench.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${BUILD_DIR:-$here/../build}" && pwd)"
specs=("$@")
[ ${#specs[@]} -eq 0 ] && specs=(100:2000 1000:2000)
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# cpu RUNS command...: runs the command RUNS times; prints the median of its
# user + system seconds and the largest peak memory (MB).
cpu() {
  python3 - "$@" <<'PY'
import resource, statistics, subprocess, sys
runs, cmd = int(sys.argv[1]), sys.argv[2:]
times, peak = [], 0
for _ in range(runs):
    pre = cmd[0] == "--fresh"
    if pre:  # "--fresh FROM TO command...": a fresh copy of the data folder first
        subprocess.run(["rm", "-rf", cmd[2]], check=True)
        subprocess.run(["cp", "-a", cmd[1], cmd[2]], check=True)
    args = cmd[3:] if pre else cmd
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    p = subprocess.Popen(args, stdout=subprocess.DEVNULL, stdin=subprocess.DEVNULL)
    _, status, usage = __import__("os").wait4(p.pid, 0)
    if status != 0:
        sys.exit("failed: %s (status %d)" % (" ".join(args), status))
    times.append(usage.ru_utime + usage.ru_stime)
    peak = max(peak, usage.ru_maxrss)
print("%.3f %.1f" % (statistics.median(times), peak / 1024))
PY
}

printf '%-34s %12s %10s %10s %14s %10s\n' "listing" "zov import" "peak MB" "cat" "Python+SQLite" ".import"
for spec in "${specs[@]}"; do
  titles="${spec%%:*}"
  days="${spec##*:}"
  data="$work/data_$titles"
  "$build/make_import_bench" "$data" "$titles" "$days" >/dev/null
  listing="$work/kurse_$titles.txt"
  mv "$data/KURSE.TXT" "$listing"
  lines=$(wc -l <"$listing")

  read -r tz mz < <(cpu 3 --fresh "$data" "$work/run" "$build/zov" import Bench "$listing" --data "$work/run")
  read -r tc _ < <(cpu 3 cat "$listing")
  read -r tp _ < <(cpu 3 python3 "$here/peers/peer_import.py" sqlite "$listing" "$work")
  cat >"$work/import.sql" <<SQL
BEGIN;
CREATE TABLE zeilen (zeile TEXT);
.separator "\t" "\n"
.import '$listing' zeilen
CREATE TABLE kurse (wpk TEXT, datum TEXT, kurs REAL, PRIMARY KEY (wpk, datum));
INSERT OR IGNORE INTO kurse SELECT substr(zeile, 12, 6), substr(zeile, 7, 4) || substr(zeile, 4, 2) || substr(zeile, 1, 2),
  CAST(substr(zeile, 19, 9) AS REAL) FROM zeilen;
DROP TABLE zeilen;
COMMIT;
SQL
  read -r ts _ < <(cpu 3 sh -c "rm -f '$work/shell.db'; sqlite3 '$work/shell.db' <'$work/import.sql'")
  printf '%-34s %10s s %10s %8s s %12s s %8s s\n' "$lines lines, $titles titles" "$tz" "$mz" "$tc" "$tp" "$ts"
  python3 - "$tz" "$tp" "$ts" "$tc" <<'PY'
import sys
z, p, s, c = map(float, sys.argv[1:])
print("    Python+SQLite / zov = %.1f   .import / zov = %.1f   zov / cat = %.0f" % (p / z, s / z, z / max(c, 0.001)))
PY
  echo "$titles $lines $tz" >>"$work/zov_times"
  rm -rf "$data" "$work/run" "$work/shell.db" "$work/kurse.db" "$listing"
done
python3 - "$work/zov_times" <<'PY'
import sys
rows = [l.split() for l in open(sys.argv[1])]
if len(rows) > 1:
    t0, n0, z0 = rows[0][0], int(rows[0][1]), float(rows[0][2])
    for t, n, z in rows[1:]:
        print("zov: %s lines for %s titles cost %.1f x the %d lines for %s titles (%.1f x the lines)"
              % (n, t, float(z) / z0, n0, t0, int(n) / n0))
PY
