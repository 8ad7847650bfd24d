#!/usr/bin/env python3
"""The two sibling scripts that ship with ZEV creator, run as the program runs them:
a Python interpreter, the script path as the only argument, in the working directory
that holds the set.

badgepress.py turns NAME_1..3.png into uncompressed 32-bit DDS textures under
images/insignia/; badgeboard.py packs one of those sets into ZEV-NAME.zip.
CTest passes --creator and --render; these tests need neither.
"""

import argparse
import os
import struct
import subprocess
import sys
import tempfile
import unittest
import zipfile
import zlib
from pathlib import Path

SUPPORT = Path(__file__).resolve().parents[2] / "support"
BADGEPRESS = SUPPORT / "badgepress.py"
BADGEBOARD = SUPPORT / "badgeboard.py"
MOD_FOLDER = "res/gui/maps/vehicles/decals/insignia"


def pixel(x, y):
    """A distinct RGBA value for every pixel of the small test pictures."""
    return (10 * x + y, 100 + x, 200 - 3 * y, 40 + 7 * x + 11 * y)


def filtered_row(kind, row, previous, bpp):
    """Applies PNG filter `kind` to one row (the encoder's side of the filters)."""
    out = bytearray()
    for i, value in enumerate(row):
        left = row[i - bpp] if i >= bpp else 0
        up = previous[i]
        up_left = previous[i - bpp] if i >= bpp else 0
        if kind == 0:
            predicted = 0
        elif kind == 1:
            predicted = left
        elif kind == 2:
            predicted = up
        elif kind == 3:
            predicted = (left + up) // 2
        else:
            p = left + up - up_left
            pa, pb, pc = abs(p - left), abs(p - up), abs(p - up_left)
            predicted = left if pa <= pb and pa <= pc else (up if pb <= pc else up_left)
        out.append((value - predicted) % 256)
    return bytes([kind]) + bytes(out)


def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))


def png_bytes(width, height, channels=4, filters=(0, 1, 2, 3, 4)):
    """A PNG of pixel(x, y), colour type 6 (or 2 for channels=3), rows filtered in turn."""
    raw, previous = b"", bytes(width * channels)
    for y in range(height):
        row = bytes(v for x in range(width) for v in pixel(x, y)[:channels])
        raw += filtered_row(filters[y % len(filters)], row, previous, channels)
        previous = row
    colour_type = 6 if channels == 4 else 2
    header = struct.pack(">IIBBBBB", width, height, 8, colour_type, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw))
            + chunk(b"IEND", b""))


def flipped(data, at):
    """`data` with the byte at offset `at` inverted."""
    return data[:at] + bytes([data[at] ^ 0xFF]) + data[at + 1:]


def run(script, cwd, stdin=""):
    return subprocess.run([sys.executable, str(script)], cwd=cwd, input=stdin, text=True,
                          capture_output=True, timeout=60)


class ScriptTest(unittest.TestCase):
    def setUp(self):
        self._folder = tempfile.TemporaryDirectory(prefix="zev-sibling-")
        self.cwd = Path(self._folder.name)

    def tearDown(self):
        self._folder.cleanup()

    def write_set(self, name, width=5, height=7, channels=4):
        for n in (1, 2, 3):
            (self.cwd / f"{name}_{n}.png").write_bytes(png_bytes(width + n, height, channels))

    def dds(self, name, n):
        return (self.cwd / "images" / "insignia" / f"{name}_{n}.dds").read_bytes()

    def assert_ran(self, result, status=0):
        self.assertEqual(result.returncode, status,
                         f"stdout: {result.stdout!r}\nstderr: {result.stderr!r}")


class BadgepressTest(ScriptTest):
    def assert_dds_of(self, data, width, height, channels):
        # The header of an uncompressed A8R8G8B8 texture, field by field.
        fields = struct.unpack("<4s7I44x8I4I4x", data[:128])
        expected = (b"DDS ", 124, 0x100F, height, width, 4 * width, 0, 0,
                    32, 0x41, 0, 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000,
                    0x1000, 0, 0, 0)
        self.assertEqual(fields, expected)
        self.assertEqual(len(data), 128 + 4 * width * height)
        for y in range(height):
            for x in range(width):
                r, g, b, a = pixel(x, y)
                if channels == 3:
                    a = 255
                at = 128 + 4 * (y * width + x)
                self.assertEqual(tuple(data[at:at + 4]), (b, g, r, a), f"pixel ({x}, {y})")

    def test_every_set_becomes_three_textures_with_the_same_pixels(self):
        sets = (("Eagle", 4), ("Eagle.png", 4), ("  plain rgb", 3))
        for name, channels in sets:
            self.write_set(name, channels=channels)
        self.assert_ran(run(BADGEPRESS, self.cwd))
        for name, channels in sets:
            for n in (1, 2, 3):
                with self.subTest(name=name, n=n):
                    self.assert_dds_of(self.dds(name, n), 5 + n, 7, channels)

    def test_an_incomplete_set_is_left_alone(self):
        self.write_set("Full")
        (self.cwd / "Half_1.png").write_bytes(png_bytes(4, 4))
        (self.cwd / "Half_2.png").write_bytes(png_bytes(4, 4))
        self.assert_ran(run(BADGEPRESS, self.cwd))
        self.assertEqual(sorted(p.name for p in (self.cwd / "images" / "insignia").iterdir()),
                         ["Full_1.dds", "Full_2.dds", "Full_3.dds"])

    def test_no_set_at_all_fails_with_a_message(self):
        (self.cwd / "Lonely_1.png").write_bytes(png_bytes(4, 4))
        result = run(BADGEPRESS, self.cwd)
        self.assert_ran(result, 1)
        self.assertIn("no insignia set", result.stderr)

    def test_a_damaged_picture_fails_and_keeps_the_earlier_texture(self):
        self.write_set("Eagle")
        self.assert_ran(run(BADGEPRESS, self.cwd))
        earlier = self.dds("Eagle", 2)
        cases = {
            "not a PNG file": b"GIF89a",
            "damaged IDAT chunk": flipped(png_bytes(6, 7), 8 + 25 + 8 + 4),
            "truncated PNG file": png_bytes(6, 7)[:40],
        }
        for message, content in cases.items():
            with self.subTest(message=message):
                (self.cwd / "Eagle_2.png").write_bytes(content)
                result = run(BADGEPRESS, self.cwd)
                self.assert_ran(result, 1)
                self.assertIn("Eagle_2.png", result.stderr)
                self.assertIn(message, result.stderr)
                self.assertEqual(self.dds("Eagle", 2), earlier)


class BadgeboardTest(ScriptTest):
    def press(self, *names):
        for name in names:
            self.write_set(name)
        self.assert_ran(run(BADGEPRESS, self.cwd))

    def assert_mod_of(self, name):
        with zipfile.ZipFile(self.cwd / f"ZEV-{name}.zip") as mod:
            members = mod.infolist()
            self.assertEqual([m.filename for m in members],
                             [f"{MOD_FOLDER}/{name}_{n}.dds" for n in (1, 2, 3)])
            for member, n in zip(members, (1, 2, 3)):
                self.assertEqual(member.compress_type, zipfile.ZIP_STORED)
                self.assertEqual(mod.read(member), self.dds(name, n))

    def test_lists_the_sets_and_packs_the_one_chosen_by_number_or_name(self):
        self.press("Wolf", "Bear", "Eagle")
        for answer, chosen in (("2\n", "Eagle"), ("Wolf\n", "Wolf")):
            with self.subTest(answer=answer):
                result = run(BADGEBOARD, self.cwd, stdin=answer)
                self.assert_ran(result)
                listing = [line.split() for line in result.stdout.splitlines()[:3]]
                self.assertEqual(listing, [["1", "Bear"], ["2", "Eagle"], ["3", "Wolf"]])
                self.assert_mod_of(chosen)

    def test_a_set_named_on_the_command_line_needs_no_answer(self):
        self.press("Eagle")
        result = subprocess.run([sys.executable, str(BADGEBOARD), "Eagle"], cwd=self.cwd,
                                stdin=subprocess.DEVNULL, capture_output=True, text=True,
                                timeout=60)
        self.assert_ran(result)
        self.assert_mod_of("Eagle")

    def test_failures_exit_non_zero_with_a_message_and_write_no_mod(self):
        self.press("Eagle")
        cases = (("", "no set chosen"), ("7\n", "no set '7'"), ("Hawk\n", "no set 'Hawk'"))
        for answer, message in cases:
            with self.subTest(answer=answer):
                result = run(BADGEBOARD, self.cwd, stdin=answer)
                self.assert_ran(result, 1)
                self.assertIn(message, result.stderr)
                self.assertEqual(list(self.cwd.glob("ZEV-*")), [])

    def test_no_converted_set_fails(self):
        result = run(BADGEBOARD, self.cwd)
        self.assert_ran(result, 1)
        self.assertIn("no insignia set", result.stderr)


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--creator")
    parser.add_argument("--render")
    _, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest)
