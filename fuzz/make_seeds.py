#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets into corpus/<target>/ (run from anywhere;
files already there that it does not make, such as fixed findings, stay;
only the Python standard library, plus ImageMagick's `convert` for the GIF, JPEG and
ICO seeds when it is installed). The seeds are tiny on purpose: a few of every file
kind, plus the inputs that once hung the program, exhausted its memory or wrote heap
memory into its output, so that every replay checks them again.

Picture seeds start with the picture target's 6 header bytes (stripe width, stripe
height, shape size, dirt, wear, flags: bits 0-1 column count, bit 2 retain aspect)."""

import json
import shutil
import struct
import subprocess
import tempfile
import zlib
from pathlib import Path

HERE = Path(__file__).resolve().parent
DESIGNS = HERE / "corpus" / "design_file_fuzzer"
PICTURES = HERE / "corpus" / "picture_fuzzer"


def header(stripe_width=40, stripe_height=255, shape_size=25, dirt=50, wear=50,
           columns=3, retain_aspect=True):
    flags = (columns - 1) | (4 if retain_aspect else 0)
    return bytes([stripe_width, stripe_height, shape_size - 10, dirt, wear, flags])


def chunk(kind, data):
    return (struct.pack(">I", len(data)) + kind + data +
            struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))


def png(width, height, colour_type, rows, bit_depth=8, extra=b"", interlace=0):
    """`rows` are the raw scanlines without filter bytes."""
    raw = b"".join(b"\0" + row for row in rows)
    ihdr = struct.pack(">IIBBBBB", width, height, bit_depth, colour_type, 0, 0, interlace)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + extra +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def bmp(width, height, bits, pixel_data, compression=0, palette=b""):
    offset = 14 + 40 + len(palette)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, compression,
                       len(pixel_data), 2835, 2835, len(palette) // 4, 0)
    head = struct.pack("<2sIHHI", b"BM", offset + len(pixel_data), 0, 0, offset)
    return head + info + palette + pixel_data


def bmp_rows(width, height, bits):
    stride = (width * bits // 8 + 3) & ~3
    return b"".join(bytes((x * 29 + y * 53) & 0xFF for x in range(stride))
                    for y in range(height))


def exif(orientation):
    """A big-endian TIFF block whose first directory holds the orientation tag."""
    return (b"MM\0*" + struct.pack(">I", 8) + struct.pack(">H", 1) +
            struct.pack(">HHIHH", 0x0112, 3, 1, orientation, 0) + struct.pack(">I", 0))


def surplus_idat(raw, megabytes):
    """IDAT chunks holding `raw` and then `megabytes` MB of zeros past the last row, each
    megabyte flushed whole so that its compressed form (about 1 KB) can be repeated."""
    compressor = zlib.compressobj(9)
    head = compressor.compress(raw) + compressor.flush(zlib.Z_FULL_FLUSH)
    zeros = compressor.compress(bytes(1 << 20)) + compressor.flush(zlib.Z_FULL_FLUSH)
    tail = compressor.flush(zlib.Z_FINISH)
    return chunk(b"IDAT", head) + chunk(b"IDAT", zeros) * megabytes + chunk(b"IDAT", tail)


def pictures():
    grey = [bytes([0, 128, 255]), bytes([255, 64, 0])]
    rgba = [bytes((x * 60 + y * 20 + c * 40) & 0xFF for x in range(4) for c in range(4))
            for y in range(3)]
    rgb16 = [bytes((x * 90 + c * 33) & 0xFF for x in range(2) for c in range(6))
             for _ in range(2)]
    palette = chunk(b"PLTE", bytes([255, 0, 0, 0, 255, 0, 0, 0, 255])) + chunk(b"tRNS", b"\x80")
    seeds = {
        "png_grey": png(3, 2, 0, grey),
        "png_rgba": png(4, 3, 6, rgba),
        "png_rgb16": png(2, 2, 2, rgb16, bit_depth=16),
        "png_palette_trns": png(2, 2, 3, [bytes([0, 1]), bytes([2, 0])], extra=palette),
        "png_one_bit": png(8, 1, 0, [bytes([0b10110010])], bit_depth=1),
        "png_interlaced": png(5, 5, 2, [bytes(range(i, i + 15)) for i in range(5)],
                              interlace=1),
        "bmp_24": bmp(3, 2, 24, bmp_rows(3, 2, 24)),
        "bmp_32": bmp(2, 2, 32, bmp_rows(2, 2, 32)),
        "bmp_rle8": bmp(4, 2, 8, bytes([4, 1, 0, 0, 2, 2, 2, 0, 0, 1]), compression=1,
                        palette=bytes([0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0])),
        "ppm": b"P6\n2 2\n255\n" + bytes(range(0, 240, 20)),
        "pgm_16": b"P5 2 1 65535 " + bytes([1, 2, 255, 255]),
        "pbm": b"P4\n9 2\n" + bytes([0xA5, 0x80, 0x5A, 0x00]),
        "xbm": b"#define a_width 3\n#define a_height 2\nstatic char a_bits[] = {0x05, 0x02};\n",
        "xpm": b'/* XPM */\nstatic char *a[] = {"2 2 2 1", ". c #FF0000", "# c None", ".#", "#."};\n',
        # Lines far wider or taller than any scale of the 256 x 256 image: scaling them
        # once never finished or took gigabytes.
        "wide_line_thin_stripe": png(40000, 1, 0, [bytes(i & 0xFF for i in range(40000))]),
        "wide_line_small_shape": png(130000, 1, 0, [bytes(130000)]),
        "tall_column_retained": png(1, 70000, 4, [bytes([i & 0xFF, 200]) for i in range(70000)]),
        "very_tall_column": png(1, 300000, 0, [bytes([i & 0xFF]) for i in range(300000)]),
        # Decoders that stop short: the missing pixels must not show heap memory.
        "bmp_24_truncated": bmp(16, 16, 24, bmp_rows(16, 16, 24)[:16 * 16 * 3 // 4]),
        "bmp_32_truncated": bmp(12, 12, 32, bmp_rows(12, 12, 32)[:12 * 12 * 4 // 4]),
        "bmp_rle8_ends_early": bmp(16, 16, 8, bytes([4, 1, 3, 2]), compression=1,
                                   palette=bytes([0, 0, 255, 0, 0, 255, 0, 0])),
        "png_truncated_idat": png(8, 8, 2, [bytes(24)] * 8)[:60],
        # Damaged headers: the stored format must not be used before the header is valid.
        "png_bad_colour_type": png(2, 2, 5, [bytes(2)] * 2),
        "png_bad_bit_depth": png(2, 2, 0, [bytes(1)] * 2, bit_depth=3),
        "png_signature_only": b"\x89PNG\r\n\x1a\n",
        "png_bad_ihdr_crc": png(2, 2, 0, grey)[:29] + b"\0\0\0\0",
        "jpeg_header_only": b"\xff\xd8\xff\xe0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00",
        "jpeg_bad_sof": b"\xff\xd8\xff\xc0\x00\x0b\x08\x00\x00\xff\xff\x01\x01\x11\x00\xff\xd9",
        # Orientation in PNG's eXIf chunk: the picture is turned a quarter.
        "png_exif_orientation": png(4, 3, 6, rgba, extra=chunk(b"eXIf", exif(6))),
        # Hostile files that once took minutes or hundreds of megabytes: image data far
        # past the last row (inflating it took a minute), and a large text chunk.
        "png_inflation_bomb": (png(16, 16, 6, [bytes(64)] * 16)[:33] +
                               surplus_idat(b"".join(b"\0" + bytes(64) for _ in range(16)), 256) +
                               chunk(b"IEND", b"")),
        "png_large_itxt": png(2, 2, 0, [bytes(2)] * 2,
                              extra=chunk(b"iTXt", b"Comment\0\0\0\0\0" + b"x" * (1 << 20))),
    }
    designs = {
        "default": header(),
        "wide_line_thin_stripe": header(stripe_width=1, shape_size=10, retain_aspect=False),
        "wide_line_small_shape": header(shape_size=10, retain_aspect=False, columns=1),
        "tall_column_retained": header(shape_size=55, columns=2),
        "very_tall_column": header(shape_size=55, columns=3),
        "png_one_bit": header(stripe_width=86, stripe_height=0, dirt=100, wear=100),
        "ppm": header(stripe_width=0, dirt=0, wear=0, columns=1),
    }
    return {name: designs.get(name, header()) + data for name, data in seeds.items()}


def converted_pictures():
    """GIF, JPEG and ICO seeds, made by ImageMagick from a tiny PNG when it is there."""
    if not shutil.which("convert"):
        return {}
    found = {}
    with tempfile.TemporaryDirectory() as folder:
        source = Path(folder, "in.png")
        source.write_bytes(png(4, 3, 6, [bytes((x * 70 + c * 50) & 0xFF for x in range(4)
                                               for c in range(4))] * 3))
        for suffix in ("gif", "jpg", "ico"):
            target = Path(folder, "out." + suffix)
            subprocess.run(["convert", str(source), "-strip", str(target)], check=True)
            found[suffix] = header() + target.read_bytes()
        found.update(hostile_jpegs(source, folder))
    return found


def hostile_jpegs(source, folder):
    """JPEG seeds made from a progressive file: a scan repeated far more often than any
    picture needs (each repeat took milliseconds, a large file minutes), a megabyte of
    comments, an EXIF orientation, and CMYK."""
    progressive = Path(folder, "progressive.jpg")
    subprocess.run(["convert", str(source), "-resize", "32x24!", "-interlace", "JPEG", "-strip",
                    str(progressive)], check=True)
    data = progressive.read_bytes()
    last_scan = data.rindex(b"\xff\xda")
    scan = data[last_scan:-2]
    comment = b"\xff\xfe\xff\xff" + b"c" * 65533
    app1 = b"Exif\0\0" + exif(8)
    cmyk = Path(folder, "cmyk.jpg")
    subprocess.run(["convert", str(source), "-colorspace", "CMYK", "-strip", str(cmyk)], check=True)
    return {
        "jpeg_scan_bomb": header() + data[:last_scan] + scan * 300 + b"\xff\xd9",
        "jpeg_comments": header() + data[:2] + comment * 16 + data[2:],
        "jpeg_exif_orientation": (header() + data[:2] + b"\xff\xe1" +
                                  struct.pack(">H", len(app1) + 2) + app1 + data[2:]),
        "jpeg_cmyk": header() + cmyk.read_bytes(),
    }


def designs():
    every = {
        "stripe_height": 200, "stripe_width": 60, "stripe_color": "#12AB34",
        "stripe_border_color": "#FFFFFF", "stripe_border_size": 10,
        "stripe_image_path": "alpha.png", "use_stripe_image": True,
        "shape_type": "7-Point Star", "shape_size": 55, "shape_color": "#00FF00",
        "shape_border_color": "#FF00FF", "shape_border_size": 10, "bg_color": "#101010",
        "use_transparent_bg": False, "bg_image_path": "small.png", "use_bg_image": True,
        "dirt_intensity": 70, "texture_image_path": "indexed.png", "apply_dirt_effect": True,
        "wear_intensity": 30, "wear_texture_path": "dot.png", "apply_wear_effect_var": True,
        "shape_image_path": "alpha.png", "retain_aspect_ratio": False, "enable_image": True,
    }
    seeds = {
        "empty_object": {},
        "every_setting": every,
        "transparent_no_pictures": {"use_transparent_bg": True, "shape_type": "Circle",
                                    "stripe_width": 0, "stripe_height": 0},
        "broken_picture": {"use_bg_image": True, "bg_image_path": "broken.png"},
        "missing_picture": {"enable_image": True, "shape_image_path": "nowhere.png"},
        # Lines far wider or taller than any scale of the 256 x 256 image.
        "wide_line_thin_stripe": {"use_stripe_image": True, "stripe_image_path": "wide.png",
                                  "stripe_width": 1},
        "wide_line_small_shape": {"enable_image": True, "shape_image_path": "wide.png",
                                  "shape_size": 10, "retain_aspect_ratio": False},
        "tall_column_retained": {"enable_image": True, "shape_image_path": "tall.png",
                                 "shape_size": 55, "retain_aspect_ratio": True},
        "tall_column_stripe": {"use_stripe_image": True, "stripe_image_path": "tall.png",
                               "stripe_width": 86, "stripe_height": 260},
        "tall_column_weathering": {"apply_dirt_effect": True, "texture_image_path": "tall.png",
                                   "dirt_intensity": 100, "apply_wear_effect_var": True,
                                   "wear_texture_path": "wide.png", "wear_intensity": 100},
        "out_of_range": {"stripe_width": 87},
        "wrong_kinds": {"use_bg_image": 1, "shape_type": "Hexagon", "bg_color": "red"},
        "null_paths": {"bg_image_path": None, "shape_image_path": ""},
        # Refused: a path that no file name can hold, a key that names no setting.
        "nul_in_path": {"use_bg_image": True, "bg_image_path": "small.png\u0000broken.png"},
        "control_characters_in_key": {"stripe\nwidth\u001b": 40},
    }
    for shape in ("Square", "4-Point Star", "5-Point Star", "6-Point Star", "8-Point Star",
                  "Diamond"):
        seeds["shape_" + shape.replace(" ", "_").replace("-", "_").lower()] = {
            "shape_type": shape, "shape_size": 10 + len(shape), "shape_border_size": 3}
    texts = {name: json.dumps(value, indent=1).encode() for name, value in seeds.items()}
    texts["not_an_object"] = b"[1, 2, 3]"
    texts["unterminated"] = b'{"stripe_width": 4'
    texts["deep_nesting"] = b'{"a":' + b"[" * 2000 + b"]" * 2000 + b"}"
    texts["not_utf8"] = b'{"bg_image_path": "\xff\xfe.png", "use_bg_image": true}'
    return texts


def write(folder, seeds, suffix):
    folder.mkdir(parents=True, exist_ok=True)
    for name, data in sorted(seeds.items()):
        (folder / (name + suffix)).write_bytes(data)


if __name__ == "__main__":
    write(DESIGNS, designs(), ".json")
    write(PICTURES, {**pictures(), **converted_pictures()}, ".bin")
