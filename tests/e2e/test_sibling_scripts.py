#!/usr/bin/env python3
"""The two sibling scripts that ship with ZEV creator, run as the program runs them:
a Python interpreter, the script path as the only argument, in the working directory
that holds the set.

badgepress.py turns NAME_1..3.png into uncompressed 32-bit DDS textures under
images/insignia/; badgeboard.py packs one of those sets into ZEV-NAME.zip. The set
widget's own logic (decoding textures for display, naming, packing) is tested here by
importing it; its window is tested under X by test_set_widget_window.py.
CTest passes --creator and --render; these tests need neither, nor a display.
"""

import argparse
import contextlib
import io
import os
import resource
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import unittest
import unittest.mock
import zipfile
import zlib
from pathlib import Path

SUPPORT = Path(__file__).resolve().parents[2] / "support"
BADGEPRESS = SUPPORT / "badgepress.py"
BADGEBOARD = SUPPORT / "badgeboard.py"
MOD_FOLDER = "res/gui/maps/vehicles/decals/insignia"
sys.path.insert(0, str(SUPPORT))
import badgeboard  # noqa: E402  (the module under test, from support/)
import badgepress  # noqa: E402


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


def level_sizes(width, height):
    sizes = [(width, height)]
    while sizes[-1] != (1, 1):
        sizes.append((max(1, sizes[-1][0] // 2), max(1, sizes[-1][1] // 2)))
    return sizes


def next_level(level, width, height):
    """The mipmap level after `level` (BGRA pixels) by its definition: each pixel is the
    2 x 2 box of the level above (clamped to its last row and column), averaged on
    premultiplied colour and rounded to the nearest, halves up."""
    out = bytearray()
    for y in range(max(1, height // 2)):
        for x in range(max(1, width // 2)):
            box = [level[4 * (min(2 * y + j, height - 1) * width + min(2 * x + i, width - 1)):][:4]
                   for j in (0, 1) for i in (0, 1)]
            weight = sum(p[3] for p in box)
            for c in range(3):
                colour = sum(p[c] * p[3] for p in box)
                out.append(round_half_up(colour, weight) if weight else
                           round_half_up(sum(p[c] for p in box), 4))
            out.append(round_half_up(weight, 4))
    return bytes(out)


def round_half_up(numerator, denominator):
    return (2 * numerator + denominator) // (2 * denominator)


def texture_levels(data):
    """The levels of a texture as badgepress.py writes it: [(width, height, BGRA)]."""
    height, width = struct.unpack_from("<2I", data, 12)
    levels, at = [], 128
    for w, h in level_sizes(width, height):
        levels.append((w, h, data[at:at + 4 * w * h]))
        at += 4 * w * h
    return levels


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


def zlib_bomb(megabytes):
    """A valid zlib stream of `megabytes` MB of zeros, about 1 KB per MB: one compressed
    megabyte, ended by a full flush so that it refers to nothing before it, repeated."""
    zeros = bytes(1 << 20)
    packer = zlib.compressobj(9)
    first = packer.compress(zeros) + packer.flush(zlib.Z_FULL_FLUSH)
    header, block = first[:2], first[2:]
    final_block = packer.flush()[:-4]
    check = 1
    for _ in range(megabytes):
        check = zlib.adler32(zeros, check)
    return header + block * megabytes + final_block + struct.pack(">I", check)


def flipped(data, at):
    """`data` with the byte at offset `at` inverted."""
    return data[:at] + bytes([data[at] ^ 0xFF]) + data[at + 1:]


@contextlib.contextmanager
def no_hang(seconds=20):
    """Fails what runs inside instead of letting it wait forever (on a FIFO, say)."""
    def give_up(*_):
        raise TimeoutError(f"still waiting after {seconds} s")
    earlier = signal.signal(signal.SIGALRM, give_up)
    signal.alarm(seconds)
    try:
        yield
    finally:
        signal.alarm(0)
        signal.signal(signal.SIGALRM, earlier)


def without_display():
    """The environment with no display, so that the set widget stays on the terminal."""
    return {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}


def limit_memory():
    """Caps the child's address space at 400 MB (a Python needs well under 100 MB)."""
    limit = 400 << 20
    resource.setrlimit(resource.RLIMIT_AS, (limit, limit))


def run(script, cwd, stdin=b""):
    """Runs `script` as the editor does, with `stdin` (text or raw bytes) as its input;
    gives back its output as text."""
    data = stdin.encode() if isinstance(stdin, str) else stdin
    result = subprocess.run([sys.executable, str(script)], cwd=cwd, input=data,
                            capture_output=True, timeout=60, env=without_display())
    result.stdout = result.stdout.decode(errors="replace")
    result.stderr = result.stderr.decode(errors="replace")
    return result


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

    def assert_dds_of(self, data, width, height, channels):
        # The header of an uncompressed A8R8G8B8 texture with its full mipmap chain.
        levels = level_sizes(width, height)
        fields = struct.unpack("<4s7I44x8I4I4x", data[:128])
        expected = (b"DDS ", 124, 0x2100F, height, width, 4 * width, 0, len(levels),
                    32, 0x41, 0, 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000,
                    0x401008, 0, 0, 0)
        self.assertEqual(fields, expected)
        self.assertEqual(len(data), 128 + sum(4 * w * h for w, h in levels))
        for y in range(height):
            for x in range(width):
                r, g, b, a = pixel(x, y)
                if channels == 3:
                    a = 255
                at = 128 + 4 * (y * width + x)
                self.assertEqual(tuple(data[at:at + 4]), (b, g, r, a), f"pixel ({x}, {y})")
        self.assert_levels_follow_their_definition(data)

    def assert_levels_follow_their_definition(self, data):
        levels = texture_levels(data)
        for (w, h, above), (_, _, level) in zip(levels, levels[1:]):
            self.assertEqual(level, next_level(above, w, h), f"the level after {w} x {h}")


class BadgepressTest(ScriptTest):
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
        self.assertEqual(sorted(p.name for p in (self.cwd / "images" / "insignia").glob("*.dds")),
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

    def texture_stamps(self, name):
        return [(p.stat().st_ino, p.stat().st_mtime_ns) for p in
                (self.cwd / "images" / "insignia" / f"{name}_{n}.dds" for n in (1, 2, 3))]

    def test_current_sets_are_not_written_again_and_changed_ones_are(self):
        def stored_png(rgba):  # its length depends only on its size
            raw = b"".join(b"\0" + rgba * 6 for _ in range(7))
            header = struct.pack(">IIBBBBB", 6, 7, 8, 6, 0, 0, 0)
            return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
                    + chunk(b"IDAT", zlib.compress(raw, 0)) + chunk(b"IEND", b""))

        self.write_set("Eagle")
        self.write_set("Wolf", width=3)
        picture = self.cwd / "Eagle_2.png"
        picture.write_bytes(stored_png(b"\1\2\3\4"))
        self.assert_ran(run(BADGEPRESS, self.cwd))
        eagle, wolf = self.texture_stamps("Eagle"), self.texture_stamps("Wolf")
        result = run(BADGEPRESS, self.cwd)
        self.assert_ran(result)
        self.assertIn("2 sets already current", result.stdout)
        self.assertEqual((self.texture_stamps("Eagle"), self.texture_stamps("Wolf")), (eagle, wolf))

        # Another picture of the same length and modification time: only its content
        # tells it apart. A texture that went missing is written again too.
        before = picture.stat()
        picture.write_bytes(stored_png(b"\5\6\7\x08"))
        os.utime(picture, ns=(before.st_atime_ns, before.st_mtime_ns))
        self.assertEqual(picture.stat().st_size, before.st_size)
        (self.cwd / "images" / "insignia" / "Wolf_3.dds").unlink()
        self.assert_ran(run(BADGEPRESS, self.cwd))
        self.assertEqual(self.dds("Eagle", 2)[128:128 + 168], b"\7\6\5\x08" * 42)
        self.assert_dds_of(self.dds("Wolf", 3), 6, 7, 4)

    def test_a_fifo_in_a_set_is_refused_and_the_other_sets_convert(self):
        self.write_set("Eagle")
        self.write_set("Wolf")
        (self.cwd / "Eagle_2.png").unlink()
        os.mkfifo(self.cwd / "Eagle_2.png")
        result = run(BADGEPRESS, self.cwd)  # would wait for a writer forever if it blocked
        self.assert_ran(result, 1)
        self.assertIn("set 'Eagle' not converted: Eagle_2.png: not a regular file", result.stderr)
        self.assert_dds_of(self.dds("Wolf", 2), 7, 7, 4)


    def test_a_bad_set_is_reported_by_name_and_the_rest_are_converted(self):
        good = png_bytes(6, 7)
        ihdr = struct.pack(">IIBBBBB", 8, 8, 8, 6, 0, 0, 0)
        # 8 x 8 pixels declared, 512 MB of zeros inflated: beyond the memory limit of
        # the run, so only an inflation that stops at the declared size gets through.
        bomb = zlib_bomb(512)

        def picture(header, idat=zlib.compress(bytes(8 * 33)), extra=b""):
            return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + extra
                    + chunk(b"IDAT", idat) + chunk(b"IEND", b""))

        cases = {
            "IHDR chunk of 12 bytes": picture(ihdr[:12]),
            "IHDR chunk of 14 bytes": picture(ihdr + b"\0"),
            "image data does not match": picture(ihdr, bomb),
            # Refused from the header: the data is never inflated.
            "size 5000 x 4000 out of range": picture(struct.pack(">IIBBBBB", 5000, 4000, 8, 6, 0, 0, 0),
                                                     bomb),
            "palette index beyond the palette": picture(
                struct.pack(">IIBBBBB", 8, 8, 8, 3, 0, 0, 0),
                zlib.compress(bytes(8 * 9 - 1) + b"\x02"), chunk(b"PLTE", bytes(6))),
            f"file larger than {badgepress.MAX_FILE_BYTES >> 20} MB": None,  # sparse, made below
        }
        for message, content in cases.items():
            with self.subTest(message=message):
                self.write_set("A-bad")
                if content is None:
                    os.truncate(self.cwd / "A-bad_2.png", badgepress.MAX_FILE_BYTES + 1)
                else:
                    (self.cwd / "A-bad_2.png").write_bytes(content)
                (self.cwd / "B-good_1.png").write_bytes(good)
                (self.cwd / "B-good_2.png").write_bytes(good)
                (self.cwd / "B-good_3.png").write_bytes(good)
                result = subprocess.run(
                    [sys.executable, str(BADGEPRESS)], cwd=self.cwd, capture_output=True,
                    text=True, timeout=60, preexec_fn=limit_memory)
                self.assert_ran(result, 1)
                self.assertEqual(len(result.stderr.splitlines()), 1, result.stderr)
                self.assertIn("badgepress: set 'A-bad' not converted: A-bad_2.png: ", result.stderr)
                self.assertIn(message, result.stderr)
                self.assertEqual(self.dds("B-good", 3)[128:], self.dds("B-good", 1)[128:])
                self.assert_dds_of(self.dds("B-good", 2), 6, 7, 4)
                for texture in (self.cwd / "images" / "insignia").iterdir():
                    texture.unlink()


def rgba_of_bgra(bgra):
    rgba = bytearray(bgra)
    rgba[0::4], rgba[2::4] = bgra[2::4], bgra[0::4]
    return bytes(rgba)


def picture_png(width, height, rgba, filters=(0,)):
    """An RGBA PNG of the pixels, rows filtered in turn as `filters` says."""
    rows = [rgba[4 * width * y:4 * width * (y + 1)] for y in range(height)]
    raw = b"".join(filtered_row(filters[y % len(filters)], row,
                                rows[y - 1] if y else bytes(len(row)), 4)
                   for y, row in enumerate(rows))
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw))
            + chunk(b"IEND", b""))


def outside_program(*command, **options):
    """Runs a program that is not ours; fails the test when it is missing."""
    if not shutil.which(command[0]):
        raise AssertionError(f"{command[0]} is not installed (./zev.sh installs it)")
    return subprocess.run(command, capture_output=True, timeout=60, check=True, **options).stdout


# Pillow as Debian ships it (python3-pil) belongs to Debian's own interpreter.
PILLOW_READS = """
import sys
from PIL import Image
with Image.open(sys.argv[1]) as image:
    width, height = image.size
    sys.stdout.buffer.write(f"{image.format} {width} {height} {image.mode}\\n".encode())
    sys.stdout.buffer.write(image.tobytes())
"""


def tga_pixels(data):
    """Width, height and RGBA pixels (top row first) of an uncompressed 32-bit TGA."""
    id_length, _, kind = data[0], data[1], data[2]
    width, height, bits, descriptor = struct.unpack_from("<HHBB", data, 12)
    if kind != 2 or bits != 32:
        raise AssertionError(f"TGA of type {kind} with {bits} bits")
    bgra = data[18 + id_length:18 + id_length + 4 * width * height]
    rows = [bgra[4 * width * y:4 * width * (y + 1)] for y in range(height)]
    if not descriptor & 0x20:  # bottom row first
        rows.reverse()
    return width, height, rgba_of_bgra(b"".join(rows))


class MipmapTest(unittest.TestCase):
    """Each level of a texture is the 2 x 2 box average of the one above on premultiplied
    colour: what that means for the pictures where it shows."""

    SIDE = 16

    def levels_of(self, rgba_of):
        rgba = b"".join(bytes(rgba_of(x, y)) for y in range(self.SIDE) for x in range(self.SIDE))
        texture = badgepress.dds_bytes(self.SIDE, self.SIDE, rgba)
        levels = texture_levels(texture)
        self.assertEqual([(w, h) for w, h, _ in levels], [(16, 16), (8, 8), (4, 4), (2, 2), (1, 1)])
        self.assertEqual(levels[0][2], rgba_of_bgra(rgba))
        for (w, h, above), (_, _, level) in zip(levels, levels[1:]):
            self.assertEqual(level, next_level(above, w, h), f"the level after {w} x {h}")
        return [[tuple(rgba_of_bgra(level)[at:at + 4]) for at in range(0, len(level), 4)]
                for _, _, level in levels]

    def test_each_level_is_the_average_of_the_one_above_on_premultiplied_colour(self):
        red, clear_black, clear_white = (200, 30, 40, 255), (0, 0, 0, 0), (255, 255, 255, 0)

        def detail_at(count):
            side = int(count ** 0.5)
            shrink = self.SIDE // side
            return (9 // shrink) * side + 6 // shrink

        dark = (10, 20, 30, 255)
        cases = {
            # picture: (pixel at x, y; what every level shows)
            "uniform": (lambda x, y: (90, 140, 220, 77),
                        lambda pixels: self.assertEqual(set(pixels), {(90, 140, 220, 77)})),
            # The edge at an odd column: no box is all red, yet none darkens.
            "transparent edge": (lambda x, y: red if x < 5 else clear_black,
                                 lambda pixels: self.assertEqual(
                                     {p[:3] for p in pixels if p[3]}, {red[:3]})),
            # It stays in the one box that holds it, and nowhere else.
            "1-pixel detail": (lambda x, y: (255, 255, 255, 255) if (x, y) == (6, 9)
                               else (0, 0, 0, 255),
                               lambda pixels: self.assertEqual(
                                   [i for i, p in enumerate(pixels) if p[0]],
                                   [detail_at(len(pixels))])),
            # The bright colour under alpha 0 never lightens what is seen.
            "straight alpha 0 over bright colour": (
                lambda x, y: dark if (x, y) in ((3, 3), (4, 4), (11, 12)) else clear_white,
                lambda pixels: self.assertEqual({p[:3] for p in pixels if p[3]}, {dark[:3]})),
        }
        for name, (rgba_of, shows) in cases.items():
            for k, pixels in enumerate(self.levels_of(rgba_of)):
                with self.subTest(picture=name, level=k):
                    shows(pixels)
        detail = self.levels_of(cases["1-pixel detail"][0])
        self.assertEqual([max(p)[:3] for p in detail],
                         [(255,) * 3, (64,) * 3, (16,) * 3, (4,) * 3, (1,) * 3])


class OutsideReadersTest(ScriptTest):
    """The script's textures as ImageMagick, NVIDIA Texture Tools and Pillow read them."""

    def test_other_programs_read_the_textures_as_they_are_meant(self):
        def rgba_of(x, y, n):
            if (x * 7 + y * 13) % 61 == 0:  # dots on blocks, as weathering puts them
                return (255 - x, y, 40 * n, 3 * x % 256)
            return (x // 32 * 30, y // 32 * 30, (x // 64 * y // 64 + 40 * n) % 256,
                    255 if (x // 32 + y // 32) % 2 else (x + y) // 2)

        # Rows of every filter, as other programs write them.
        for n, filters in ((1, (4,)), (2, (3, 4, 1, 2, 0)), (3, (3,))):
            rgba = b"".join(bytes(rgba_of(x, y, n)) for y in range(256) for x in range(256))
            (self.cwd / f"Eagle_{n}.png").write_bytes(picture_png(256, 256, rgba, filters))
        self.assert_ran(run(BADGEPRESS, self.cwd))
        for n in (1, 2, 3):
            texture = self.dds("Eagle", n)
            self.assertEqual(len(texture), 349652)
            levels = texture_levels(texture)
            level0 = rgba_of_bgra(levels[0][2])
            self.assertEqual(level0, b"".join(bytes(rgba_of(x, y, n)) for y in range(256)
                                              for x in range(256)), f"Eagle_{n}.dds")
            self.assert_dds_of_levels(levels)
        path = self.cwd / "images" / "insignia" / "Eagle_2.dds"
        level0 = rgba_of_bgra(texture_levels(path.read_bytes())[0][2])

        self.assertEqual(outside_program("identify", "-format", "%m %w %h %[channels]", path),
                         b"DDS 256 256 srgba")
        self.assertEqual(outside_program("convert", path, "-depth", "8", "rgba:-"), level0)

        info = outside_program("nvddsinfo", path).decode()
        for line in ("Width: 256", "Height: 256", "Pitch: 1024", "Mipmap count: 9",
                     "DDPF_RGB", "DDPF_ALPHAPIXELS", "Bit count: 32", "Red mask: 0x00FF0000",
                     "Alpha mask: 0xFF000000", "DDSCAPS_MIPMAP", "DDSCAPS_COMPLEX"):
            self.assertIn(line, info)
        outside_program("nvdecompress", path.name, cwd=path.parent)
        self.assertEqual(tga_pixels((path.parent / "Eagle_2.tga").read_bytes()), (256, 256, level0))

        pillow = outside_program("/usr/bin/python3", "-c", PILLOW_READS, path)
        self.assertEqual(pillow, b"DDS 256 256 RGBA\n" + level0)

    def assert_dds_of_levels(self, levels):
        self.assertEqual([(w, h) for w, h, _ in levels], [(256 >> k, 256 >> k) for k in range(9)])
        for (w, h, above), (_, _, level) in zip(levels, levels[1:]):
            self.assertEqual(level, next_level(above, w, h), f"the level after {w} x {h}")


class RefusedSetTest(ScriptTest):
    """A fault in one set's pictures refuses that set alone, once."""

    def write_good_set(self, name):
        for n in (1, 2, 3):
            (self.cwd / f"{name}_{n}.png").write_bytes(png_bytes(6, 7))

    def test_a_refused_set_is_not_refused_again_until_its_pictures_change(self):
        self.write_good_set("A-bad")
        self.write_good_set("B-good")
        damaged = flipped(png_bytes(6, 7), 8 + 25 + 8 + 4)
        bad = self.cwd / "A-bad_3.png"
        bad.write_bytes(damaged)
        result = run(BADGEPRESS, self.cwd)
        self.assert_ran(result, 1)
        self.assertEqual(result.stderr, "badgepress: set 'A-bad' not converted: "
                                        "A-bad_3.png: damaged IDAT chunk\n")

        self.write_good_set("C-new")
        result = run(BADGEPRESS, self.cwd)  # as the next Create Set runs it
        self.assert_ran(result)
        self.assertEqual(result.stderr, "")
        self.assertIn("set 'A-bad' still not converted: unchanged since it was refused",
                      result.stdout)
        self.assertIn("C-new -> ", result.stdout)
        self.assert_dds_of(self.dds("C-new", 3), 6, 7, 4)

        bad.write_bytes(damaged)  # written again, the same bytes: tried again
        result = run(BADGEPRESS, self.cwd)
        self.assert_ran(result, 1)
        self.assertIn("A-bad_3.png: damaged IDAT chunk", result.stderr)
        bad.write_bytes(png_bytes(6, 7))
        self.assert_ran(run(BADGEPRESS, self.cwd))
        self.assert_dds_of(self.dds("A-bad", 3), 6, 7, 4)
        self.assertFalse((self.cwd / "images" / "insignia" / "B-good_1.dds").is_symlink())

    def test_an_unforeseen_error_refuses_its_set_alone(self):
        self.write_good_set("A-bad")
        self.write_good_set("B-good")
        decode = badgepress.decode_png

        def failing(path, data):
            if path == "A-bad_2.png":
                raise RuntimeError("nobody saw this coming")
            return decode(path, data)

        out, err = io.StringIO(), io.StringIO()
        cwd = os.getcwd()
        os.chdir(self.cwd)
        try:
            with unittest.mock.patch.object(badgepress, "decode_png", failing), \
                    contextlib.redirect_stdout(out), contextlib.redirect_stderr(err):
                status = badgepress.main(["badgepress.py"])
        finally:
            os.chdir(cwd)
        self.assertEqual(status, 1)
        self.assertEqual(err.getvalue(), "badgepress: set 'A-bad' not converted: A-bad_2.png: "
                                         "unexpected RuntimeError: nobody saw this coming\n")
        self.assertIn("B-good -> ", out.getvalue())
        self.assert_dds_of(self.dds("B-good", 2), 6, 7, 4)

    def test_grey_pictures_whose_transparent_value_lies_above_their_range_convert(self):
        # libpng reads these with a warning; no pixel is transparent.
        for depth in (1, 2, 4, 8):
            with self.subTest(depth=depth):
                header = struct.pack(">IIBBBBB", 8, 2, depth, 0, 0, 0, 0)
                row = b"\0" + bytes((8 * depth + 7) // 8)
                picture = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
                           + chunk(b"tRNS", struct.pack(">H", (1 << depth) + 1))
                           + chunk(b"IDAT", zlib.compress(row * 2)) + chunk(b"IEND", b""))
                for n in (1, 2, 3):
                    (self.cwd / f"grey{depth}_{n}.png").write_bytes(picture)
                self.assert_ran(run(BADGEPRESS, self.cwd))
                self.assertEqual(self.dds(f"grey{depth}", 2)[128:128 + 64], b"\0\0\0\xff" * 16)

    def test_control_characters_in_names_are_escaped_in_every_line(self):
        self.write_good_set("new\nline")
        self.write_good_set("bad\x1b[31mset\r")
        (self.cwd / "bad\x1b[31mset\r_1.png").write_bytes(b"GIF89a")
        result = run(BADGEPRESS, self.cwd)
        self.assert_ran(result, 1)
        self.assertEqual(result.stderr, "badgepress: set 'bad\\x1b[31mset\\r' not converted: "
                                        "bad\\x1b[31mset\\r_1.png: not a PNG file\n")
        folder = os.path.join("images", "insignia")
        self.assertEqual(result.stdout, f"badgepress: new\\nline -> "
                                        f"{folder}{os.sep}new\\nline_1.dds, _2.dds, _3.dds\n")
        self.assert_dds_of(self.dds("new\nline", 1), 6, 7, 4)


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
        for answer, chosen in (("2\n", "Eagle"), ("Wolf\n", "Wolf"), ("1\r\n", "Bear")):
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
        cases = (
            ("", "no set chosen"),
            ("7\n", "no set '7'"),
            ("0\n", "no set '0'"),
            ("Hawk\n", "no set 'Hawk'"),
            ("\u00b2\n", "no set '\u00b2'"),  # a digit to str.isdigit, not to int()
            ("\u0661\n", "no set '\u0661'"),  # ARABIC-INDIC DIGIT ONE: only ASCII counts
            ("9" * 5000 + "\n", "no set '999"),  # beyond int()'s limit on digits
            (b"\xff\xfe\n", "no set '\\udcff\\udcfe'"),  # not UTF-8
        )
        for answer, message in cases:
            with self.subTest(answer=answer[:10]):
                result = run(BADGEBOARD, self.cwd, stdin=answer)
                self.assert_ran(result, 1)
                self.assertIn(message, result.stderr)
                self.assertNotIn("Traceback", result.stderr)
                self.assertEqual(list(self.cwd.glob("ZEV-*")), [])

    def test_entry_names_are_plain_relative_paths_whatever_the_set_name(self):
        folder = self.cwd / "images" / "insignia"
        folder.mkdir(parents=True)
        names = {  # set name (as the file system holds it): its textures' entry stem
            b"..": "..",
            b"..\\..\\evil": ".._.._evil",
            b"C:\\Windows": "C__Windows",
            b" a|b?*<>\"": " a_b_____",
            b"caf\xe9": "caf\ufffd",
        }
        for raw_name, stem in names.items():
            with self.subTest(name=raw_name):
                textures = [badgepress.dds_bytes(2, 1, bytes([n, 2, 3, 4, 5, 6, 7, 8]))
                            for n in (1, 2, 3)]
                for n, texture in enumerate(textures, start=1):
                    (Path(os.fsdecode(bytes(folder) + b"/" + raw_name + b"_%d.dds" % n))
                     .write_bytes(texture))
                result = subprocess.run([sys.executable, BADGEBOARD, os.fsdecode(raw_name)],
                                        cwd=self.cwd, capture_output=True, timeout=60,
                                        env=without_display())
                self.assertEqual(result.returncode, 0, result.stderr)
                mod = self.cwd / os.fsdecode(b"ZEV-" + raw_name + b".zip")
                with zipfile.ZipFile(mod) as archive:
                    self.assertEqual(archive.namelist(),
                                     [f"{MOD_FOLDER}/{stem}_{n}.dds" for n in (1, 2, 3)])
                    self.assertEqual([archive.read(entry) for entry in archive.namelist()],
                                     textures)

    def test_an_existing_mod_is_replaced_only_when_the_answer_says_so(self):
        self.press("Eagle")
        mod = self.cwd / "ZEV-Eagle.zip"
        self.assert_ran(run(BADGEBOARD, self.cwd, stdin="1\n"))
        self.assertIn(f"wrote {mod}", run(BADGEBOARD, self.cwd, stdin="1\ny\n").stdout)
        mod.write_bytes(b"the modder's own mod")
        for answer in ("1\n", "1\n\n", "1\nno\n", "1\nReplace\n"):  # keeping is the default
            with self.subTest(answer=answer):
                result = run(BADGEBOARD, self.cwd, stdin=answer)
                self.assert_ran(result)
                self.assertIn("exists already. Replace it? [y/N]", result.stdout)
                self.assertIn(f"kept {mod}; no mod written", result.stdout)
                self.assertEqual(mod.read_bytes(), b"the modder's own mod")
        result = subprocess.run([sys.executable, str(BADGEBOARD), "Eagle"], cwd=self.cwd,
                                stdin=subprocess.DEVNULL, capture_output=True, timeout=60)
        self.assertEqual((result.returncode, mod.read_bytes()), (0, b"the modder's own mod"))
        self.assert_ran(run(BADGEBOARD, self.cwd, stdin="Eagle\nY\n"))
        self.assert_mod_of("Eagle")

    def test_no_converted_set_fails(self):
        result = run(BADGEBOARD, self.cwd)
        self.assert_ran(result, 1)
        self.assertIn("no insignia set", result.stderr)


class SetWidgetLogicTest(ScriptTest):
    """What the window shows and finds, without a window."""

    def setUp(self):
        super().setUp()
        self.folder = self.cwd / "images" / "insignia"

    def test_shows_the_pixels_of_the_pictures_that_were_converted(self):
        for name, channels in (("rgba", 4), ("rgb", 3)):
            self.write_set(name, channels=channels)
        self.assert_ran(run(BADGEPRESS, self.cwd))
        for name, channels in (("rgba", 4), ("rgb", 3)):
            for n in (1, 2, 3):
                with self.subTest(name=name, n=n):
                    width, height, rgba = badgeboard.read_dds(self.folder / f"{name}_{n}.dds")
                    self.assertEqual((width, height), (5 + n, 7))
                    expected = b"".join(bytes(pixel(x, y)[:3] + (pixel(x, y)[3] if channels == 4
                                                                 else 255,))
                                        for y in range(height) for x in range(width))
                    self.assertEqual(rgba, expected)
                    # The picture handed to Tk decodes to the same pixels.
                    png = self.cwd / "shown.png"
                    png.write_bytes(badgeboard.png_of(width, height, rgba))
                    self.assertEqual(badgepress.read_png(png), (width, height, bytearray(expected)))

    def test_refuses_textures_it_cannot_show_or_pack_naming_the_file(self):
        good = badgepress.dds_bytes(4, 3, bytes(range(48)))  # levels 4 x 3, 2 x 1, 1 x 1
        dxt1 = bytearray(good)
        struct.pack_into("<3I", dxt1, 80, 0x4, int.from_bytes(b"DXT1", "little"), 0)
        huge = bytearray(good)
        struct.pack_into("<2I", huge, 12, 4000, 5000)  # height, width
        too_many_levels = bytearray(good)
        struct.pack_into("<I", too_many_levels, 28, 4)
        cases = (
            ("not a DDS texture", b"PNG " + good[4:]),
            ("not an uncompressed 32-bit texture", bytes(dxt1)),
            (f"texture size 5000 x 4000 out of range (at most {badgeboard.MAX_PIXELS} pixels)",
             bytes(huge)),
            ("4 mipmap levels, more than a 4 x 3 texture has", bytes(too_many_levels)),
            ("pixel data does not match a 4 x 3 texture of 3 levels", good[:-1]),
            ("pixel data does not match a 4 x 3 texture of 3 levels", good + b"\0"),
            ("pixel data does not match a 4 x 3 texture of 3 levels", good[:128 + 48]),
            # 3 GB behind a good header, sparse: refused from its length, never read.
            ("pixel data does not match a 4 x 3 texture of 3 levels", 3 << 30),
            ("not a regular file", "fifo"),  # would wait for a writer if opened blocking
        )
        self.folder.mkdir(parents=True)
        for n in (2, 3):
            (self.folder / f"odd_{n}.dds").write_bytes(good)
        path = self.folder / "odd_1.dds"
        for message, content in cases:
            with self.subTest(message=message, content=str(content)[:20]):
                path.unlink(missing_ok=True)
                if content == "fifo":
                    os.mkfifo(path)
                elif isinstance(content, int):
                    path.write_bytes(good)
                    os.truncate(path, content)
                else:
                    path.write_bytes(content)
                for attempt in (badgeboard.read_dds, self.pack):
                    with self.assertRaises(badgeboard.PackError) as raised, no_hang():
                        attempt(path)
                    self.assertEqual(str(raised.exception), f"{path}: {message}")
                self.assertEqual(list(self.cwd.glob("*ZEV-*")), [])

    def pack(self, _, name="odd"):
        cwd = os.getcwd()
        os.chdir(self.cwd)
        try:
            badgeboard.pack_mod(name, self.folder)
        finally:
            os.chdir(cwd)

    def test_takes_textures_of_one_level_as_earlier_versions_wrote_them(self):
        self.folder.mkdir(parents=True)
        header = bytearray(badgepress.dds_bytes(4, 3, bytes(48))[:128])
        struct.pack_into("<I", header, 8, 0x100F)  # no mipmap count
        struct.pack_into("<I", header, 28, 0)
        pixels = bytes(range(48))
        for n in (1, 2, 3):
            (self.folder / f"old_{n}.dds").write_bytes(bytes(header) + pixels)
        _, _, rgba = badgeboard.read_dds(self.folder / "old_1.dds")
        self.assertEqual(rgba[:4], bytes([2, 1, 0, 3]))
        self.pack(None, "old")
        with zipfile.ZipFile(self.cwd / "ZEV-old.zip") as mod:
            self.assertEqual(mod.read(f"{MOD_FOLDER}/old_2.dds"), bytes(header) + pixels)

    def test_finds_only_complete_sets_of_files(self):
        self.assertEqual(badgeboard.find_dds_sets(self.folder), [])
        self.folder.mkdir(parents=True)
        for name in ("Wolf_1", "Wolf_2", "Wolf_3", "Bear_1", "Bear_2", "Owl_1", "Owl_3",
                     "Ant_3", "Ant_2", "Ant_1"):
            (self.folder / f"{name}.dds").write_bytes(b"DDS ")
        (self.folder / "Owl_2.dds").mkdir()
        self.assertEqual(badgeboard.find_dds_sets(self.folder), ["Ant", "Wolf"])


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--creator")
    parser.add_argument("--render")
    _, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest)
