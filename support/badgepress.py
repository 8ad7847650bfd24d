#!/usr/bin/env python3
"""badgepress: turns the insignia sets in the working directory into DDS textures.

A set is three PNG files, NAME_1.png, NAME_2.png and NAME_3.png (one, two and three
stripes), as ZEV creator's "Create Set" writes them. Each file becomes
images/insignia/NAME_<n>.dds: an uncompressed 32-bit texture with alpha (A8R8G8B8,
one level, no mipmaps), ready for the set widget, badgeboard.py, to pack into a mod.
Every set found is converted again on every run; a texture is written under a
temporary name and renamed into place only when it is complete.

Standard library only. Takes no arguments. Exit status 0 when every set was
converted, 1 when there was none or one failed (the reason goes to standard error).
"""

import os
import struct
import sys
import tempfile
import zlib
from pathlib import Path

OUTPUT_FOLDER = Path("images") / "insignia"
PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"
# 8-bit PNG colour types this reader takes, and their samples per pixel.
SAMPLES = {0: 1, 2: 3, 4: 2, 6: 4}

# Larger pictures are refused before their data is inflated, which bounds the memory a
# picture can take (a zlib stream can expand a thousandfold) to 64 MB of pixels.
MAX_SIDE = 4096
# Files larger than the largest such picture stored without compression are not read.
MAX_FILE_BYTES = 2 * 4 * MAX_SIDE * MAX_SIDE
IHDR_SIZE = 13

# DDS header flags: caps, height, width, pitch and pixel format are given.
DDSD_FLAGS = 0x1 | 0x2 | 0x4 | 0x8 | 0x1000
DDPF_ALPHAPIXELS_RGB = 0x1 | 0x40
DDSCAPS_TEXTURE = 0x1000


class ConversionError(Exception):
    pass


def find_png_sets(folder):
    """Names that have all three of NAME_1.png, NAME_2.png and NAME_3.png in `folder`."""
    names = []
    for entry in sorted(os.listdir(folder)):
        if not entry.endswith("_1.png"):
            continue
        name = entry[: -len("_1.png")]
        if all((folder / f"{name}_{n}.png").is_file() for n in (1, 2, 3)):
            names.append(name)
    return names


def read_chunks(path, data):
    """Yields (type, body) for each chunk up to IEND, checking lengths and CRCs."""
    pos = len(PNG_SIGNATURE)
    while True:
        if pos + 8 > len(data):
            raise ConversionError(f"{path}: truncated PNG file")
        length, kind = struct.unpack(">I4s", data[pos : pos + 8])
        body = data[pos + 8 : pos + 8 + length]
        crc = data[pos + 8 + length : pos + 12 + length]
        if len(body) != length or len(crc) != 4:
            raise ConversionError(f"{path}: truncated PNG file")
        if zlib.crc32(kind + body) != struct.unpack(">I", crc)[0]:
            raise ConversionError(f"{path}: damaged {kind.decode('latin-1')} chunk")
        yield kind, body
        if kind == b"IEND":
            return
        pos += 12 + length


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def unfilter(path, raw, height, stride, bpp):
    """Undoes the per-row PNG filters; returns the rows' bytes joined."""
    out = bytearray(height * stride)
    previous = bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind = raw[start]
        row = bytearray(raw[start + 1 : start + 1 + stride])
        if kind == 1:
            for i in range(bpp, stride):
                row[i] = (row[i] + row[i - bpp]) & 0xFF
        elif kind == 2:
            for i in range(stride):
                row[i] = (row[i] + previous[i]) & 0xFF
        elif kind == 3:
            for i in range(stride):
                left = row[i - bpp] if i >= bpp else 0
                row[i] = (row[i] + ((left + previous[i]) >> 1)) & 0xFF
        elif kind == 4:
            for i in range(stride):
                left = row[i - bpp] if i >= bpp else 0
                up_left = previous[i - bpp] if i >= bpp else 0
                row[i] = (row[i] + paeth(left, previous[i], up_left)) & 0xFF
        elif kind != 0:
            raise ConversionError(f"{path}: unknown PNG filter {kind} in row {y}")
        out[y * stride : (y + 1) * stride] = row
        previous = row
    return out


def to_rgba(samples, colour_type):
    if colour_type == 6:
        return bytearray(samples)
    pixels = len(samples) // SAMPLES[colour_type]
    rgba = bytearray(b"\xff" * (pixels * 4))
    if colour_type == 2:
        for channel in range(3):
            rgba[channel::4] = samples[channel::3]
    else:  # grey, or grey with alpha
        step = SAMPLES[colour_type]
        for channel in range(3):
            rgba[channel::4] = samples[0::step]
        if colour_type == 4:
            rgba[3::4] = samples[1::2]
    return rgba


def inflate(path, compressed, expected):
    """The zlib stream inflated, if it holds exactly `expected` bytes; never more than
    one byte beyond that is produced."""
    stream = zlib.decompressobj()
    try:
        raw = stream.decompress(compressed, expected + 1)
    except zlib.error as error:
        raise ConversionError(f"{path}: damaged image data ({error})") from None
    if len(raw) != expected or not stream.eof:
        raise ConversionError(f"{path}: image data does not match the picture size")
    return raw


def read_png(path):
    """Returns (width, height, RGBA bytes) of an 8-bit, non-interlaced PNG file."""
    with open(path, "rb") as picture:
        data = picture.read(MAX_FILE_BYTES + 1)
    if len(data) > MAX_FILE_BYTES:
        raise ConversionError(f"{path}: file larger than {MAX_FILE_BYTES >> 20} MB")
    if not data.startswith(PNG_SIGNATURE):
        raise ConversionError(f"{path}: not a PNG file")
    header, compressed = None, []
    for kind, body in read_chunks(path, data):
        if kind == b"IHDR":
            if len(body) != IHDR_SIZE:
                raise ConversionError(f"{path}: IHDR chunk of {len(body)} bytes, not {IHDR_SIZE}")
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            compressed.append(body)
    if header is None:
        raise ConversionError(f"{path}: no IHDR chunk")
    width, height, depth, colour_type, _, _, interlace = header
    if depth != 8 or colour_type not in SAMPLES or interlace != 0:
        raise ConversionError(
            f"{path}: unsupported PNG layout (bit depth {depth}, colour type "
            f"{colour_type}, interlace {interlace})"
        )
    if not (0 < width <= MAX_SIDE and 0 < height <= MAX_SIDE):
        raise ConversionError(f"{path}: picture size {width} x {height} out of range")
    bpp = SAMPLES[colour_type]
    stride = width * bpp
    raw = inflate(path, b"".join(compressed), height * (stride + 1))
    return width, height, to_rgba(unfilter(path, raw, height, stride, bpp), colour_type)


def dds_bytes(width, height, rgba):
    header = struct.pack(
        "<4s7I44x8I4I4x",
        b"DDS ", 124, DDSD_FLAGS, height, width, width * 4, 0, 0,
        32, DDPF_ALPHAPIXELS_RGB, 0, 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000,
        DDSCAPS_TEXTURE, 0, 0, 0,
    )
    bgra = bytearray(len(rgba))
    bgra[0::4], bgra[1::4], bgra[2::4], bgra[3::4] = rgba[2::4], rgba[1::4], rgba[0::4], rgba[3::4]
    return header + bgra


def write_replacing(target, content):
    """Writes `content` beside `target` and renames it over `target` once complete."""
    handle, temporary = tempfile.mkstemp(dir=target.parent, prefix="." + target.name)
    try:
        with os.fdopen(handle, "wb") as out:
            out.write(content)
        os.chmod(temporary, 0o644)
        os.replace(temporary, target)
    except BaseException:
        os.unlink(temporary)
        raise


def convert_set(name):
    for n in (1, 2, 3):
        width, height, rgba = read_png(f"{name}_{n}.png")
        write_replacing(OUTPUT_FOLDER / f"{name}_{n}.dds", dds_bytes(width, height, rgba))


def main(argv):
    if len(argv) > 1:
        print("usage: badgepress.py (no arguments)", file=sys.stderr)
        return 2
    names = find_png_sets(Path("."))
    if not names:
        print(f"badgepress: no insignia set (NAME_1.png, NAME_2.png, NAME_3.png) in {os.getcwd()}",
              file=sys.stderr)
        return 1
    failed = False
    for name in names:
        try:
            OUTPUT_FOLDER.mkdir(parents=True, exist_ok=True)
            convert_set(name)
            print(f"badgepress: {name} -> {OUTPUT_FOLDER / name}_1.dds, _2.dds, _3.dds")
        except (ConversionError, OSError) as error:
            print(f"badgepress: set {name!r} not converted: {error}", file=sys.stderr)
            failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
