#!/usr/bin/env python3
"""Draws the program's 48 x 48 menu icon (docs/zov.png): a line chart in the
colours of the chart screen - white axes on blue, the price line in yellow,
its moving average in light red. Run: tools/make_icon.py docs/zov.png"""
import struct
import sys
import zlib

SIZE = 48
BLUE, WHITE, YELLOW, RED, FRAME = (0, 0, 170), (255, 255, 255), (255, 255, 85), (255, 85, 85), (85, 85, 255)

pixels = [[BLUE] * SIZE for _ in range(SIZE)]


def dot(x, y, colour):
    if 0 <= x < SIZE and 0 <= y < SIZE:
        pixels[y][x] = colour


def line(x0, y0, x1, y1, colour, width=1):
    steps = max(abs(x1 - x0), abs(y1 - y0), 1)
    for i in range(steps + 1):
        x = round(x0 + (x1 - x0) * i / steps)
        y = round(y0 + (y1 - y0) * i / steps)
        for w in range(width):
            dot(x, y + w, colour)


for i in range(SIZE):  # a frame in light blue
    for j in (0, SIZE - 1):
        dot(i, j, FRAME)
        dot(j, i, FRAME)
line(7, 6, 7, 40, WHITE)  # the price axis with its ticks
line(7, 40, 42, 40, WHITE)  # the time axis
for y in range(10, 40, 7):
    dot(6, y, WHITE)
prices = [(8, 33), (13, 27), (17, 30), (21, 21), (25, 24), (29, 15), (33, 19), (37, 10), (41, 8)]
average = [(8, 35), (16, 31), (24, 26), (32, 20), (41, 15)]
for a, b in zip(average, average[1:]):
    line(*a, *b, RED)
for a, b in zip(prices, prices[1:]):
    line(*a, *b, YELLOW, width=2)


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


raw = b"".join(b"\0" + bytes(c for p in row for c in p) for row in pixels)
png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 8, 2, 0, 0, 0)) +
       chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))
with open(sys.argv[1], "wb") as f:
    f.write(png)
