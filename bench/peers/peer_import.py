#!/usr/bin/env python3
"""Peers of the import on the same listing, for comparing CPU time:

  read    reads the listing line by line and does nothing else
  sqlite  parses each line and stores (WPK, date, price) in an SQLite
          table, all in one transaction
  files   parses each line and appends a 16-byte record (counted date
          string, 6-byte real, kind 'T') to the title's price file, one
          write per line, as the import does (without the averages)
"""
import os
import sqlite3
import struct
import sys


def real48(v):
    """Turbo Pascal's 6-byte real: exponent byte, then 40 bits of mantissa."""
    if v == 0:
        return bytes(6)
    import math
    m, e = math.frexp(abs(v))  # v = m * 2**e, 0.5 <= m < 1
    mant = int(round((m * 2 - 1) * (1 << 39)))
    if mant >= 1 << 39:
        mant = 0
        e += 1
    if v < 0:
        mant |= 1 << 39
    return bytes([e + 128]) + mant.to_bytes(5, "little")


def lines(path):
    with open(path, "rb") as f:
        for raw in f:
            yield raw.rstrip(b"\r\n")


def main():
    mode, listing, out = sys.argv[1], sys.argv[2], sys.argv[3] if len(sys.argv) > 3 else "."
    if mode == "read":
        n = 0
        for _ in lines(listing):
            n += 1
        print(n, "lines")
    elif mode == "sqlite":
        db = sqlite3.connect(os.path.join(out, "kurse.db"))
        db.execute("DROP TABLE IF EXISTS kurse")
        db.execute("CREATE TABLE kurse (wpk TEXT, datum TEXT, kurs REAL, PRIMARY KEY (wpk, datum))")
        with db:
            for l in lines(listing):
                d, wpk, price = l[0:10].decode(), l[11:17].decode(), float(l[18:27])
                key = d[6:10] + d[3:5] + d[0:2]
                db.execute("INSERT OR IGNORE INTO kurse VALUES (?, ?, ?)", (wpk, key, price))
        db.close()
    elif mode == "files":
        files = {}
        for l in lines(listing):
            d, wpk, price = l[0:10].decode(), l[11:17].decode(), float(l[18:27])
            key = (d[6:10] + d[3:5] + d[0:2]).encode()
            f = files.get(wpk)
            if f is None:
                f = files[wpk] = os.open(os.path.join(out, wpk + ".KRS"), os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
            os.write(f, struct.pack("B8s6sc", len(key), key, real48(price), b"T"))
        for f in files.values():
            os.close(f)
    else:
        sys.exit("mode: read, sqlite or files")


main()
