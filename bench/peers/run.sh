#!/usr/bin/env bash
# CPU time (user + system, whole process) of the import's peers on the
# benchmark listing; the import itself is BM_ImportManyTitles in zov_bench.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
python3 "$here/make_listing.py" "$work/kurse.txt"
cpu() {  # command...: prints the user + system seconds of the command
  python3 - "$@" <<'PY'
import resource, subprocess, sys
before = resource.getrusage(resource.RUSAGE_CHILDREN)
subprocess.run(sys.argv[1:], check=True, stdout=subprocess.DEVNULL)
after = resource.getrusage(resource.RUSAGE_CHILDREN)
print("%.2f s CPU" % (after.ru_utime - before.ru_utime + after.ru_stime - before.ru_stime))
PY
}
echo "listing: $(wc -l < "$work/kurse.txt") lines, $(stat -c %s "$work/kurse.txt") bytes"
printf "cat (plain read):           "; cpu cat "$work/kurse.txt"
printf "python read:                "; cpu python3 "$here/peer_import.py" read "$work/kurse.txt"
printf "python + sqlite, 1 commit:  "; cpu python3 "$here/peer_import.py" sqlite "$work/kurse.txt" "$work"
printf "python, 16-byte records:    "; cpu python3 "$here/peer_import.py" files "$work/kurse.txt" "$work"
