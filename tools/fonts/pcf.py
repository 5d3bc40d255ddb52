"""Minimal reader for X11 PCF bitmap fonts (the tables a monospaced console
font needs: metrics, bitmaps, encodings, accelerators)."""
import gzip
import struct

PCF_ACCELERATORS = 1 << 1
PCF_METRICS = 1 << 2
PCF_BITMAPS = 1 << 3
PCF_BDF_ENCODINGS = 1 << 5
PCF_BDF_ACCELERATORS = 1 << 8
PCF_COMPRESSED_METRICS = 0x100


class PcfFont:
    def __init__(self, path):
        opener = gzip.open if path.endswith('.gz') else open
        with opener(path, 'rb') as f:
            self.data = f.read()
        if self.data[:4] != b'\x01fcp':
            raise ValueError('not a PCF font: ' + path)
        count = struct.unpack_from('<I', self.data, 4)[0]
        self.tables = {}
        for i in range(count):
            t, fmt, size, off = struct.unpack_from('<4I', self.data, 8 + 16 * i)
            self.tables[t] = (fmt, off)
        self._read_accel()
        self._read_metrics()
        self._read_bitmaps()
        self._read_encodings()

    def _table(self, kind):
        fmt, off = self.tables[kind]
        fmt2 = struct.unpack_from('<I', self.data, off)[0]
        endian = '>' if fmt2 & 4 else '<'
        return fmt2, off + 4, endian

    def _read_accel(self):
        kind = PCF_BDF_ACCELERATORS if PCF_BDF_ACCELERATORS in self.tables else PCF_ACCELERATORS
        fmt, p, e = self._table(kind)
        self.ascent, self.descent = struct.unpack_from(e + 'ii', self.data, p + 8)

    def _read_metrics(self):
        fmt, p, e = self._table(PCF_METRICS)
        self.metrics = []
        if fmt & PCF_COMPRESSED_METRICS:
            n = struct.unpack_from(e + 'H', self.data, p)[0]
            p += 2
            for i in range(n):
                m = [b - 0x80 for b in self.data[p + 5 * i:p + 5 * i + 5]]
                self.metrics.append(tuple(m))
        else:
            n = struct.unpack_from(e + 'I', self.data, p)[0]
            p += 4
            for i in range(n):
                self.metrics.append(struct.unpack_from(e + '5h', self.data, p + 12 * i))

    def _read_bitmaps(self):
        fmt, p, e = self._table(PCF_BITMAPS)
        self.bit_msb_first = bool(fmt & 8)
        self.pad = 1 << (fmt & 3)
        n = struct.unpack_from(e + 'I', self.data, p)[0]
        p += 4
        self.offsets = struct.unpack_from(e + '%dI' % n, self.data, p)
        p += 4 * n + 16
        self.bitmap_base = p

    def _read_encodings(self):
        fmt, p, e = self._table(PCF_BDF_ENCODINGS)
        min2, max2, min1, max1, default = struct.unpack_from(e + '5h', self.data, p)
        p += 10
        cols = max2 - min2 + 1
        self.encoding = {}
        for b1 in range(min1, max1 + 1):
            for b2 in range(min2, max2 + 1):
                i = (b1 - min1) * cols + (b2 - min2)
                g = struct.unpack_from(e + 'H', self.data, p + 2 * i)[0]
                if g != 0xFFFF:
                    self.encoding[b1 * 256 + b2] = g

    def has(self, code):
        return code in self.encoding

    def glyph(self, code):
        """Rows of the character cell (ascent + descent rows), each a list
        of 0/1 of the glyph's advance width, or None."""
        if code not in self.encoding:
            return None
        g = self.encoding[code]
        left, right, width, asc, desc = self.metrics[g][:5]
        cell = [[0] * width for _ in range(self.ascent + self.descent)]
        bits = right - left
        stride = ((bits + 7) // 8 + self.pad - 1) // self.pad * self.pad
        base = self.bitmap_base + self.offsets[g]
        for r in range(asc + desc):
            y = self.ascent - asc + r
            row = self.data[base + r * stride: base + (r + 1) * stride]
            for x in range(bits):
                byte = row[x // 8]
                bit = (byte >> (7 - x % 8)) & 1 if self.bit_msb_first else (byte >> (x % 8)) & 1
                cx = left + x
                if bit and 0 <= y < len(cell) and 0 <= cx < width:
                    cell[y][cx] = 1
        return cell
