#!/usr/bin/env python3
"""Writes the web edition's glyph table from 16-dot PCF bitmap fonts.

    fontgen.py HALF_LATIN.pcf.gz HALF_KANA.pcf.gz FULL_JIS.pcf.gz OUT

HALF_LATIN is an ISO 8859-1 font (the printable ASCII and Latin-1 characters), HALF_KANA a
JIS X 0201 font (its half-width katakana), FULL_JIS a JIS X 0208 font. Every character of the
ANSI code page CP932 that these fonts draw gets a glyph, keyed by its Unicode code point.

The table (little-endian):
    "QVG1", u32 count, then count entries sorted by code point: u32 code point, u8 width
    (8 or 16); then the bitmaps in the same order, 16 rows of width / 8 bytes, most significant
    bit leftmost.
"""
import gzip
import struct
import sys

PCF_METRICS = 1 << 2
PCF_BITMAPS = 1 << 3
PCF_BDF_ENCODINGS = 1 << 5
PCF_BDF_ACCELERATORS = 1 << 8
PCF_COMPRESSED_METRICS = 0x100
CELL = 16


class Pcf:
    def __init__(self, path):
        self.data = gzip.open(path).read() if path.endswith(".gz") else open(path, "rb").read()
        if self.data[:4] != b"\x01fcp":
            sys.exit(f"fontgen: {path} is not a PCF font")
        count = struct.unpack_from("<I", self.data, 4)[0]
        self.tables = {}
        for i in range(count):
            kind, fmt, size, offset = struct.unpack_from("<IIII", self.data, 8 + 16 * i)
            self.tables[kind] = (fmt, offset)
        self._read_accelerators()
        self._read_metrics()
        self._read_bitmaps()
        self._read_encodings()

    def _table(self, kind):
        fmt, offset = self.tables[kind]
        fmt = struct.unpack_from("<I", self.data, offset)[0]
        order = ">" if fmt & 4 else "<"
        return fmt, offset + 4, order

    def _read_accelerators(self):
        fmt, at, o = self._table(PCF_BDF_ACCELERATORS)
        self.ascent, self.descent = struct.unpack_from(o + "ii", self.data, at + 8)

    def _read_metrics(self):
        fmt, at, o = self._table(PCF_METRICS)
        self.metrics = []
        if fmt & PCF_COMPRESSED_METRICS:
            count = struct.unpack_from(o + "H", self.data, at)[0]
            for i in range(count):
                vals = struct.unpack_from("5B", self.data, at + 2 + 5 * i)
                self.metrics.append(tuple(v - 0x80 for v in vals))
        else:
            count = struct.unpack_from(o + "I", self.data, at)[0]
            for i in range(count):
                vals = struct.unpack_from(o + "5h", self.data, at + 4 + 12 * i)
                self.metrics.append(vals)

    def _read_bitmaps(self):
        fmt, at, o = self._table(PCF_BITMAPS)
        self.bitmap_format = fmt
        count = struct.unpack_from(o + "I", self.data, at)[0]
        self.offsets = struct.unpack_from(o + f"{count}I", self.data, at + 4)
        sizes = struct.unpack_from(o + "4I", self.data, at + 4 + 4 * count)
        self.bits = at + 4 + 4 * count + 16
        self.pad = 1 << (fmt & 3)

    def _read_encodings(self):
        fmt, at, o = self._table(PCF_BDF_ENCODINGS)
        c1, c2, r1, r2, default = struct.unpack_from(o + "5H", self.data, at)
        self.first_col, self.last_col, self.first_row = c1, c2, r1
        cols = c2 - c1 + 1
        n = cols * (r2 - r1 + 1)
        indices = struct.unpack_from(o + f"{n}H", self.data, at + 10)
        self.index = {}
        for i, glyph in enumerate(indices):
            if glyph != 0xFFFF:
                self.index[((r1 + i // cols) << 8) | (c1 + i % cols)] = glyph

    def cell(self, code, width):
        """The glyph of code as CELL rows of width bits, or None when the font lacks it."""
        glyph = self.index.get(code)
        if glyph is None:
            return None
        left, right, advance, ascent, descent = self.metrics[glyph]
        msbit = bool(self.bitmap_format & 8)
        stride = ((right - left + 7) // 8 + self.pad - 1) // self.pad * self.pad
        base = self.bits + self.offsets[glyph]
        rows = [0] * CELL
        for y in range(ascent + descent):
            row = self.ascent - ascent + y
            if not 0 <= row < CELL:
                continue
            for x in range(right - left):
                byte = self.data[base + y * stride + x // 8]
                bit = (byte >> (7 - x % 8)) & 1 if msbit else (byte >> (x % 8)) & 1
                col = left + x
                if bit and 0 <= col < width:
                    rows[row] |= 1 << (width - 1 - col)
        return rows


def sjis_to_jis(lead, trail):
    row = (lead - (0x81 if lead < 0xA0 else 0xC1)) * 2 + 0x21
    if trail >= 0x9F:
        return (row + 1) << 8 | (trail - 0x7E)
    return row << 8 | (trail - (0x1F if trail < 0x80 else 0x20))


def main():
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    latin, kana, jis = (Pcf(p) for p in sys.argv[1:4])
    glyphs = {}
    for code in list(range(0x20, 0x7F)) + list(range(0xA0, 0x100)):
        rows = latin.cell(code, 8)
        if rows is not None:
            glyphs[code] = (8, rows)
    for byte in range(0xA1, 0xE0):
        rows = kana.cell(byte, 8)
        if rows is not None:
            glyphs[ord(bytes([byte]).decode("cp932"))] = (8, rows)
    for lead in list(range(0x81, 0xA0)) + list(range(0xE0, 0xF0)):
        for trail in list(range(0x40, 0x7F)) + list(range(0x80, 0xFD)):
            try:
                text = bytes([lead, trail]).decode("cp932")
            except UnicodeDecodeError:
                continue
            rows = jis.cell(sjis_to_jis(lead, trail), 16)
            if rows is not None and ord(text) not in glyphs:
                glyphs[ord(text)] = (16, rows)
    out = bytearray(b"QVG1" + struct.pack("<I", len(glyphs)))
    bitmaps = bytearray()
    for code in sorted(glyphs):
        width, rows = glyphs[code]
        out += struct.pack("<IB", code, width)
        for row in rows:
            bitmaps += row.to_bytes(width // 8, "big")
    with open(sys.argv[4], "wb") as f:
        f.write(out + bitmaps)
    print(f"fontgen: {len(glyphs)} glyphs, {len(out) + len(bitmaps)} bytes")


if __name__ == "__main__":
    main()
