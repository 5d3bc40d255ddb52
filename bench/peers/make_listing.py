#!/usr/bin/env python3
"""Writes the benchmark listing: 2000 business days x 100 titles (200 000
lines of "TT.MM.JJJJ WPK price"), the same as the import benchmark reads."""
import datetime
import sys

out = sys.argv[1] if len(sys.argv) > 1 else "kurse.txt"
day = datetime.date(1990, 1, 2)
with open(out, "w", newline="") as f:
    for d in range(2000):
        date = day.strftime("%d.%m.%Y")
        for t in range(100):
            f.write("%s %06d %9.2f\r\n" % (date, 500000 + t, 100.0 + t + (d % 37) * 0.25))
        day += datetime.timedelta(days=1)
        while day.weekday() >= 5:
            day += datetime.timedelta(days=1)
