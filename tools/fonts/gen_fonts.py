#!/usr/bin/env python3
"""Generates the fonts built into the graphics library as C++ source:

  src/platform/graphics/fonts/font8x8.cpp   8 x 8 bitmap font, all 256 CP437 codes
  src/platform/graphics/fonts/font8x16.cpp  8 x 16 bitmap font, all 256 CP437 codes
  src/platform/graphics/fonts/triplex.cpp   stroked triplex roman (CP437 32..126, ä ö ü Ä Ö Ü ß)

Sources (licences in LICENSES/):
  8 x 16: Terminus Font ter-u16n (SIL Open Font License 1.1), from the
          Debian package xfonts-terminus (ter-u16n_unicode.pcf.gz).
  8 x 8:  ASCII from the Schumacher "Clean" 8x8 font (clR8x8.pcf.gz,
          permissive licence of Dale Schumacher) moved one column left, so
          letters are 7 pixels wide with a 1-pixel gap; ä ö ü Ä Ö Ü are its
          letters with dots, ß is drawn here; the other CP437 letters and
          signs from the X11 "misc-fixed" 5x8 font (public domain), one
          column from the left; both from the Debian package xfonts-base.
          The box-drawing and block characters (U+2500..U+259F) are drawn by
          this script so that they join across cells (box_glyph8).
  triplex: Hershey roman triplex (rowmant.jhf, Hershey font licence), from
          the Debian package hershey-fonts-data. The umlauts are the base
          letter plus two copies of the dot of "i" (raised 4 units over
          capitals); ß is the beta of the Hershey complex Greek face
          (greekc.jhf), which has the same shape.

Run from the repository root:
  python3 tools/fonts/gen_fonts.py --only8x8   (the 8 x 8 font alone)
  python3 tools/fonts/gen_fonts.py --terminus ter-u16n_unicode.pcf.gz \
      --fixed /usr/share/fonts/X11/misc/5x8.pcf.gz \
      --hershey /usr/share/hershey-fonts
"""
import argparse
import os
import re
import sys
import unicodedata

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pcf import PcfFont  # noqa: E402

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), '..', '..'))


def cp437_table():
    src = open(os.path.join(ROOT, 'src/base/cp437.h'), encoding='utf-8').read()
    body = src[src.index('kCp437ToUnicode'):]
    vals = [int(x, 16) for x in re.findall(r'0x([0-9A-Fa-f]{4})', body)][:256]
    assert len(vals) == 256
    vals[0] = 0x20
    return vals


# ---- 8 x 8 box drawing -----------------------------------------------------

def box_arms(cp):
    """Arms (up, down, left, right) of a box-drawing character, each 0 (none),
    1 (single) or 2 (double), from its Unicode name."""
    name = unicodedata.name(chr(cp)).replace('BOX DRAWINGS ', '')
    arms = {'UP': 0, 'DOWN': 0, 'LEFT': 0, 'RIGHT': 0}
    expand = {'VERTICAL': ['UP', 'DOWN'], 'HORIZONTAL': ['LEFT', 'RIGHT']}

    def weight(word):
        return 2 if word == 'DOUBLE' else 1

    words = name.split(' ')
    if words[0] in ('LIGHT', 'DOUBLE'):
        w = weight(words[0])
        for part in ' '.join(words[1:]).split(' AND '):
            for d in expand.get(part, [part]):
                arms[d] = w
    else:
        for part in name.split(' AND '):
            d, w = part.split(' ')
            for dd in expand.get(d, [d]):
                arms[dd] = weight(w)
    return arms['UP'], arms['DOWN'], arms['LEFT'], arms['RIGHT']


def box_glyph8(cp):
    """Box-drawing glyph in an 8 x 8 cell. Single lines run along row and
    column c = 3. A double arm is the outline of a 3-pixel pipe around the
    centre line: pipe rectangles minus their centre lines. A single arm is
    its centre line, except that it stops short of the centre pixel when a
    double line runs straight through the cell across it."""
    c = 3
    up, down, left, right = box_arms(cp)
    pipe = set()
    core = set()
    single = set()
    vert_double = up == 2 or down == 2
    horz_double = left == 2 or right == 2
    through_v = up == 2 and down == 2
    through_h = left == 2 and right == 2

    def arm(kind, w, perp_double):
        start = c - 1 if perp_double else c
        end = c + 1 if perp_double else c
        if kind == 'UP':
            rng = [(c, y) for y in range(0, end + 1)]
        elif kind == 'DOWN':
            rng = [(c, y) for y in range(start, 8)]
        elif kind == 'LEFT':
            rng = [(x, c) for x in range(0, end + 1)]
        else:
            rng = [(x, c) for x in range(start, 8)]
        if w == 2:
            for (x, y) in rng:
                core.add((x, y))
                for d in (-1, 0, 1):
                    pipe.add((x + d, y) if kind in ('UP', 'DOWN') else (x, y + d))
        elif w == 1:
            lo = 0 if kind in ('UP', 'LEFT') else c
            hi = c if kind in ('UP', 'LEFT') else 7
            for v in range(lo, hi + 1):
                single.add((c, v) if kind in ('UP', 'DOWN') else (v, c))

    arm('UP', up, horz_double)
    arm('DOWN', down, horz_double)
    arm('LEFT', left, vert_double)
    arm('RIGHT', right, vert_double)
    on = pipe - core
    for p in single:
        if p in core and p == (c, c) and ((through_v and (left == 1 or right == 1)) or
                                          (through_h and (up == 1 or down == 1))):
            continue
        if p in core and p != (c, c):
            continue
        on.add(p)
    return [sum(1 << (7 - x) for x in range(8) if (x, y) in on) for y in range(8)]


def block_glyph8(cp):
    full = [0xFF] * 8
    if cp == 0x2588:
        return full
    if cp == 0x2580:
        return [0xFF] * 4 + [0] * 4
    if cp == 0x2584:
        return [0] * 4 + [0xFF] * 4
    if cp == 0x258C:
        return [0xF0] * 8
    if cp == 0x2590:
        return [0x0F] * 8
    if cp == 0x2591:  # light shade: one pixel in four
        return [0x88 if y % 2 == 0 else 0x22 for y in range(8)]
    if cp == 0x2592:  # medium shade: checkerboard
        return [0xAA if y % 2 == 0 else 0x55 for y in range(8)]
    if cp == 0x2593:  # dark shade: three pixels in four
        return [0x77 if y % 2 == 0 else 0xDD for y in range(8)]
    return None


# The sharp s, drawn here (the Clean face has only ASCII): 7 pixels wide
# like the letters, a descender-free shape on the base line.
SHARP_S = [
    '.####..',
    '#....#.',
    '#...#..',
    '#.###..',
    '#....#.',
    '#....#.',
    '#.###..',
    '.......',
]


def rows_to_bytes(rows):
    return [sum(1 << (7 - x) for x, ch in enumerate(r) if ch == '#') for r in rows]


def clean_glyph(font, cp):
    """An ASCII glyph of the Schumacher Clean 8x8 face, moved one column to
    the left so that letters use columns 0..6 and column 7 is the gap."""
    cell = font.glyph(cp)
    if cell is None:
        return None
    rows = []
    shift = 1 if not any(r[0] for r in cell) else 0
    for r in cell:
        v = 0
        for x, bit in enumerate(r[:8]):
            if bit and 0 <= x - shift < 8:
                v |= 1 << (7 - (x - shift))
        rows.append(v)
    return rows


# The rows of each capital kept under the dots: the ones that show its shape.
CAPITAL_ROWS = {'A': [1, 2, 4, 5, 6], 'O': [0, 2, 3, 4, 6], 'U': [0, 2, 4, 5, 6]}


def umlaut(base, letter):
    """A base letter with two dots over it: small letters have their x-height
    from row 2, so the dots go on row 0; capitals are squeezed to five rows
    (rows 2..6) under the dots."""
    dots = 0
    # The dots sit over the letter's outer columns, one column inside.
    cols = [x for x in range(8) if any(r & (1 << (7 - x)) for r in base)]
    left, right = min(cols), max(cols)
    dots = (1 << (7 - (left + 1))) | (1 << (7 - (right - 1)))
    if letter.islower():
        return [dots, 0] + base[2:]
    return [dots, 0] + [base[r] for r in CAPITAL_ROWS[letter]] + [base[7]]


def font8x8(fixed_path, clean_path, table):
    font = PcfFont(fixed_path)
    clean = PcfFont(clean_path)
    assert font.ascent + font.descent == 8
    assert clean.ascent + clean.descent == 8
    glyphs = []
    for code in range(256):
        cp = table[code]
        if code in (0, 32, 255):
            glyphs.append([0] * 8)
            continue
        if 0x2500 <= cp <= 0x257F:
            glyphs.append(box_glyph8(cp))
            continue
        block = block_glyph8(cp)
        if block is not None:
            glyphs.append(block)
            continue
        if 0x21 <= cp <= 0x7E:
            glyphs.append(clean_glyph(clean, cp))
            continue
        base = {0xE4: 'a', 0xF6: 'o', 0xFC: 'u', 0xC4: 'A', 0xD6: 'O', 0xDC: 'U'}.get(cp)
        if base is not None:
            glyphs.append(umlaut(clean_glyph(clean, ord(base)), base))
            continue
        if cp == 0xDF:
            glyphs.append(rows_to_bytes(SHARP_S))
            continue
        # Everything else from the 5x8 face, one column from the left.
        cell = font.glyph(cp)
        assert cell is not None, hex(cp)
        rows = []
        for r in cell:
            v = 0
            for x, bit in enumerate(r[:6]):
                if bit and x + 1 < 8:
                    v |= 1 << (7 - (x + 1))
            rows.append(v)
        glyphs.append(rows)
    return glyphs


def font8x16(terminus_path, table):
    font = PcfFont(terminus_path)
    assert font.ascent + font.descent == 16
    glyphs = []
    for code in range(256):
        cp = table[code]
        if code in (0, 32, 255):
            glyphs.append([0] * 16)
            continue
        cell = font.glyph(cp)
        assert cell is not None and len(cell[0]) == 8, hex(cp)
        glyphs.append([sum(1 << (7 - x) for x in range(8) if r[x]) for r in cell])
    return glyphs


# ---- Hershey -----------------------------------------------------------------

def read_jhf(path):
    glyphs = []
    for line in open(path, encoding='ascii'):
        line = line.rstrip('\n')
        if not line.strip():
            continue
        n = int(line[5:8])
        data = line[8:8 + 2 * n]
        left, right = ord(data[0]) - 82, ord(data[1]) - 82
        strokes, cur = [], []
        for i in range(2, len(data), 2):
            pair = data[i:i + 2]
            if pair == ' R':
                if cur:
                    strokes.append(cur)
                cur = []
            else:
                cur.append((ord(pair[0]) - 82, ord(pair[1]) - 82))
        if cur:
            strokes.append(cur)
        glyphs.append((left, right, strokes))
    return glyphs


def triplex(hershey_dir, table):
    roman = read_jhf(os.path.join(hershey_dir, 'rowmant.jhf'))
    greek = read_jhf(os.path.join(hershey_dir, 'greekc.jhf'))
    glyph = {}
    for i, g in enumerate(roman):
        glyph[32 + i] = g
    # The dot of "i": the strokes above the x-height.
    i_left, i_right, i_strokes = glyph[ord('i')]
    dot = [s for s in i_strokes if max(y for _, y in s) < -7]
    dot_cx = (min(x for s in dot for x, _ in s) + max(x for s in dot for x, _ in s)) / 2

    def umlaut(base, capital):
        left, right, strokes = glyph[ord(base)]
        centre = (left + right) / 2
        dy = -4 if capital else 0
        extra = []
        for off in (-3.5, 3.5):
            dx = round(centre + off - dot_cx)
            for s in dot:
                extra.append([(x + dx, y + dy) for x, y in s])
        return (left, right, strokes + extra)

    for ch, base, cap in (('ä', 'a', False), ('ö', 'o', False), ('ü', 'u', False),
                          ('Ä', 'A', True), ('Ö', 'O', True), ('Ü', 'U', True)):
        glyph[table.index(ord(ch))] = umlaut(base, cap)
    # greekc.jhf keeps the ASCII layout: beta stands at "b".
    glyph[table.index(ord('ß'))] = greek[ord('b') - 32]
    return glyph


# ---- Output ----------------------------------------------------------------

HEADER = ('// Generated by tools/fonts/gen_fonts.py from {src}.\n'
          '// {lic}\n// Do not edit; run the generator instead.\n')


def write_bitmap(path, name, rows_per, glyphs, src, lic):
    out = [HEADER.format(src=src, lic=lic), '#include "platform/graphics/fonts/%s.h"\n\n' % name.lower().replace('kfont', 'font'),
           'namespace zov {\n\n',
           'const std::uint8_t k%s[256][%d] = {\n' % (name[1:], rows_per)]
    for code, rows in enumerate(glyphs):
        out.append('    {%s},  // %02X\n' % (', '.join('0x%02X' % r for r in rows), code))
    out.append('};\n\n}  // namespace zov\n')
    open(path, 'w').write(''.join(out))


def write_triplex(path, glyphs, src, lic):
    points = []
    entries = []
    for code in range(256):
        if code not in glyphs:
            entries.append((0, 0, 0, 0))
            continue
        left, right, strokes = glyphs[code]
        start = len(points)
        for s in strokes:
            for x, y in s:
                assert -127 <= x <= 127 and -127 <= y <= 127
                points.append((x, y))
            points.append((-128, -128))
        entries.append((left, right, start, len(points) - start))
    out = [HEADER.format(src=src, lic=lic), '#include "platform/graphics/fonts/triplex.h"\n\n', 'namespace zov {\n\n']
    out.append('const std::int8_t kTriplexPoints[%d] = {\n' % (2 * len(points)))
    for i in range(0, len(points), 8):
        out.append('    ' + ' '.join('%d, %d,' % p for p in points[i:i + 8]) + '\n')
    out.append('};\n\nconst StrokeGlyph kTriplexGlyphs[256] = {\n')
    for code, (l, r, s, n) in enumerate(entries):
        out.append('    {%d, %d, %d, %d},  // %02X\n' % (l, r, s, n, code))
    out.append('};\n\n}  // namespace zov\n')
    open(path, 'w').write(''.join(out))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--terminus')
    ap.add_argument('--clean', default='/usr/share/fonts/X11/misc/clR8x8.pcf.gz')
    ap.add_argument('--only8x8', action='store_true', help='write only the 8 x 8 font')
    ap.add_argument('--fixed', default='/usr/share/fonts/X11/misc/5x8.pcf.gz')
    ap.add_argument('--hershey', default='/usr/share/hershey-fonts')
    a = ap.parse_args()
    table = cp437_table()
    plat = os.path.join(ROOT, 'src/platform/graphics/fonts')
    write_bitmap(os.path.join(plat, 'font8x8.cpp'), 'kFont8x8', 8, font8x8(a.fixed, a.clean, table),
                 'the Schumacher Clean 8x8 font (ASCII), the X11 misc-fixed 5x8 font (other\n// letters and signs) and drawn umlauts, sharp s and box/block characters',
                 'See LICENSES/Schumacher-Clean.txt and LICENSES/misc-fixed.txt.')
    if a.only8x8:
        return
    write_bitmap(os.path.join(plat, 'font8x16.cpp'), 'kFont8x16', 16, font8x16(a.terminus, table),
                 'Terminus Font ter-u16n', 'SIL Open Font License 1.1; see LICENSES/Terminus-OFL.txt.')
    write_triplex(os.path.join(plat, 'triplex.cpp'), triplex(a.hershey, table),
                  'the Hershey roman triplex and complex Greek faces',
                  'Hershey font licence; see LICENSES/Hershey.txt.')


if __name__ == '__main__':
    main()
