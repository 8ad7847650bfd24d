#!/usr/bin/env python3
"""The DDS script reads every PNG layout: each colour type at each bit depth the format
allows, with and without tRNS transparency, interlaced (Adam7) and not, every row filter.

Each picture is encoded here, sample by sample, and its decoded RGBA pixels are checked
against what the PNG format says the samples mean: grey and colour samples of depth d
scale by 255 / (2^d - 1), 16-bit ones become round(v * 255 / 65535), palette indices
take the palette's colour and tRNS alpha, and a tRNS colour key makes its pixels
transparent. CTest passes --creator and --render; these tests need neither.
"""

import argparse
import struct
import sys
import tempfile
import unittest
import zlib
from pathlib import Path

from test_sibling_scripts import badgepress, chunk, filtered_row

CHANNELS = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}
ADAM7 = ((0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2),
         (0, 1, 1, 2))
# Colour type, bit depth, and whether the picture has a tRNS chunk.
LAYOUTS = (
    [(0, depth, trns) for depth in (1, 2, 4, 8, 16) for trns in (False, True)]
    + [(2, depth, trns) for depth in (8, 16) for trns in (False, True)]
    + [(3, depth, True) for depth in (1, 2, 4, 8)] + [(3, 8, False)]
    + [(4, 8, False), (4, 16, False), (6, 8, False), (6, 16, False)]
)
SIZES = ((13, 11), (1, 1), (300, 10))


def sample(x, y, channel, depth):
    """A spread of sample values; every fourth pixel holds the colour key (all 5s);
    16-bit samples 128 and 129 lie either side of a rounding step."""
    if (x + y) % 4 == 0:
        return 5 % (1 << depth)
    if depth == 16 and y == 0 and x < 2:
        return 128 + x
    return ((x * 37 + y * 101 + channel * 53 + x * y * 7) * 2654435761 >> 9) % (1 << depth)


def packed(values, depth):
    if depth == 16:
        return b"".join(v.to_bytes(2, "big") for v in values)
    per_byte = 8 // depth
    out = bytearray()
    for start in range(0, len(values), per_byte):
        byte = 0
        for k, value in enumerate(values[start:start + per_byte]):
            byte |= value << (8 - depth * (k + 1))
        out.append(byte)
    return bytes(out)


class Layout:
    def __init__(self, colour_type, depth, trns, width, height, interlace):
        self.colour_type, self.depth, self.trns = colour_type, depth, trns
        self.width, self.height, self.interlace = width, height, interlace
        self.channels = CHANNELS[colour_type]
        count = min(1 << depth, 200)  # a palette shorter than the depth allows
        self.palette = [((i * 40) % 256, (i * 90 + 7) % 256, (255 - i) % 256)
                        for i in range(count)]
        self.alpha = [(i * 77) % 256 for i in range(count // 2)]  # the rest is opaque

    def samples(self, x, y):
        if self.colour_type == 3:
            return [sample(x, y, 0, self.depth) % len(self.palette)]
        return [sample(x, y, c, self.depth) for c in range(self.channels)]

    def expected(self, x, y):
        values = self.samples(x, y)
        if self.colour_type == 3:
            index = values[0]
            alpha = self.alpha[index] if self.trns and index < len(self.alpha) else 255
            return (*self.palette[index], alpha)
        if self.depth == 16:
            scaled = [round(v * 255 / 65535) for v in values]
        else:
            scaled = [v * 255 // ((1 << self.depth) - 1) for v in values]
        colour = scaled[:3] if self.channels >= 3 else scaled[:1] * 3
        if self.channels in (2, 4):
            alpha = scaled[-1]
        else:
            keyed = self.trns and all(v == 5 % (1 << self.depth) for v in values)
            alpha = 0 if keyed else 255
        return (*colour, alpha)

    def png(self):
        bpp = max(1, self.channels * self.depth // 8)
        raw = b""
        for x0, y0, dx, dy in ADAM7 if self.interlace else ((0, 0, 1, 1),):
            columns, rows = range(x0, self.width, dx), range(y0, self.height, dy)
            if not columns or not rows:
                continue
            previous = None
            for y in rows:
                row = packed([v for x in columns for v in self.samples(x, y)], self.depth)
                kind = (y + x0) % 5  # every filter, also on the first row of a pass
                raw += filtered_row(kind, row, previous or bytes(len(row)), bpp)
                previous = row
        header = struct.pack(">IIBBBBB", self.width, self.height, self.depth,
                             self.colour_type, 0, 0, self.interlace)
        extra = b""
        if self.colour_type == 3:
            extra += chunk(b"PLTE", bytes(c for entry in self.palette for c in entry))
            if self.trns:
                extra += chunk(b"tRNS", bytes(self.alpha))
        elif self.trns:
            key = 5 % (1 << self.depth)
            extra += chunk(b"tRNS", struct.pack(">3H", key, key, key)[:2 * self.channels])
        return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + extra
                + chunk(b"tEXt", b"Comment\0ancillary chunks are skipped")
                + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


class PngLayoutTest(unittest.TestCase):
    def test_every_layout_decodes_to_the_pixels_its_samples_mean(self):
        with tempfile.TemporaryDirectory(prefix="zev-png-layouts-") as folder:
            path = Path(folder) / "picture.png"
            for colour_type, depth, trns in LAYOUTS:
                for width, height in SIZES:
                    for interlace in (0, 1):
                        layout = Layout(colour_type, depth, trns, width, height, interlace)
                        with self.subTest(colour_type=colour_type, depth=depth, trns=trns,
                                          size=(width, height), interlace=interlace):
                            path.write_bytes(layout.png())
                            self.assert_pixels(layout, *badgepress.read_png(str(path)))

    def assert_pixels(self, layout, width, height, rgba):
        self.assertEqual((width, height), (layout.width, layout.height))
        self.assertEqual(len(rgba), 4 * width * height)
        for y in range(height):
            for x in range(width):
                at = 4 * (y * width + x)
                self.assertEqual(tuple(rgba[at:at + 4]), layout.expected(x, y),
                                 f"pixel ({x}, {y})")


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--creator")
    parser.add_argument("--render")
    _, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest)
