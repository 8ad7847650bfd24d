#!/usr/bin/env python3
"""badgepress: turns the insignia sets in the working directory into DDS textures.

A set is three PNG files, NAME_1.png, NAME_2.png and NAME_3.png (one, two and three
stripes), as ZEV creator's "Create Set" writes them. Each file becomes
images/insignia/NAME_<n>.dds: an uncompressed 32-bit texture with alpha (A8R8G8B8)
with its full mipmap chain (256 x 256 down to 1 x 1: nine levels), ready for the set
widget, badgeboard.py, to pack into a mod. The first level holds the PNG's pixels; each
next one is the 2 x 2 box average of the one above on premultiplied colour, rounded as
stated at the textures' section.

Only sets whose pictures changed are converted. Beside the textures,
badgepress-sources.txt keeps for each set a SHA-256 digest of its three PNG files'
contents and the size and modification time of each texture written from them; a set
whose digest and textures still match is not written again. Every texture, and then
the record, is written under a temporary name and renamed into place when complete.

Every PNG layout is read: grey, grey with alpha, RGB, RGBA and palette colour, with or
without tRNS transparency, at every bit depth the format allows (16-bit samples are
rounded to 8 bits), interlaced or not. Pictures of more than MAX_PIXELS pixels are
refused from their header, before any data is inflated.

A fault in one set's pictures (a file that cannot be read or decoded, or any error not
foreseen) refuses that set alone, with one line on standard error that names the file
and the cause; the other sets are converted all the same. A refused set is recorded
too, with the stamps of its pictures, and is not refused again (nor reported as a new
failure) until one of them changes. Every line printed has the control characters of
names escaped.

Standard library only. Takes no arguments. Exit status 1 when a set was refused in
this run, when there was no set, or when the record cannot be kept (each said on
standard error); 0 otherwise.
"""

import itertools
import os
import stat
import struct
import sys
import zlib

try:  # the built-in SHA-256: hashlib would load OpenSSL, which costs more than it hashes here
    from _sha2 import sha256
except ImportError:
    try:
        from _sha256 import sha256
    except ImportError:
        from hashlib import sha256

OUTPUT_FOLDER = os.path.join("images", "insignia")
# What each set's textures were converted from (see convert_set).
RECORDS = os.path.join(OUTPUT_FOLDER, "badgepress-sources.txt")
# The record of a set whose pictures were refused, followed by their stamps.
REFUSED = "refused"
PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"

# Larger pictures are refused before their data is inflated: a zlib stream can expand a
# thousandfold. This bounds a picture to 16 MB of RGBA pixels and a few seconds of
# decoding when every row is Paeth-filtered; a set is shown at 256 x 256.
MAX_PIXELS = 2048 * 2048
# Files larger than the largest such picture stored without compression (16-bit RGBA,
# with the row filter bytes and zlib's block headers) are not read.
MAX_FILE_BYTES = 9 * MAX_PIXELS
IHDR_SIZE = 13

# Samples per pixel, and the bit depths allowed, of each PNG colour type.
CHANNELS = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}
DEPTHS = {0: (1, 2, 4, 8, 16), 2: (8, 16), 3: (1, 2, 4, 8), 4: (8, 16), 6: (8, 16)}
# Adam7 passes: first column, first row, column step, row step.
ADAM7 = ((0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2),
         (0, 1, 1, 2))

# DDS header flags: caps, height, width, pitch, pixel format and mipmap count are given.
DDSD_FLAGS = 0x1 | 0x2 | 0x4 | 0x8 | 0x1000 | 0x20000
DDPF_ALPHAPIXELS_RGB = 0x1 | 0x40
DDSCAPS = 0x8 | 0x400000 | 0x1000  # COMPLEX | MIPMAP | TEXTURE


class ConversionError(Exception):
    pass


# ---------------------------------------------------------------- files

def read_regular_file(path, limit):
    """The bytes of `path`, opened without blocking (a FIFO or a device never stalls the
    script) and refused unless it is a regular file of at most `limit` bytes."""
    flags = os.O_RDONLY | getattr(os, "O_NONBLOCK", 0) | getattr(os, "O_BINARY", 0)
    descriptor = os.open(path, flags)
    with os.fdopen(descriptor, "rb") as opened:
        info = os.fstat(descriptor)
        if not stat.S_ISREG(info.st_mode):
            raise ConversionError(f"{path}: not a regular file")
        if info.st_size > limit:
            raise ConversionError(f"{path}: file larger than {limit >> 20} MB")
        # Asking for no more than the file holds: read(limit) would first allocate limit bytes.
        data = opened.read(min(info.st_size, limit) + 1)
    if len(data) > limit:
        raise ConversionError(f"{path}: file larger than {limit >> 20} MB")
    return data


def write_replacing(target, content):
    """Writes `content` beside `target` and renames it over `target` once complete."""
    temporary = os.path.join(os.path.dirname(target), f".badgepress-{os.getpid()}.tmp")
    try:
        os.unlink(temporary)  # left behind by a run that was killed
    except FileNotFoundError:
        pass
    flags = os.O_WRONLY | os.O_CREAT | os.O_EXCL | getattr(os, "O_BINARY", 0)
    descriptor = os.open(temporary, flags, 0o644)
    try:
        with os.fdopen(descriptor, "wb") as out:
            out.write(content)
        os.replace(temporary, target)
    except BaseException:
        os.unlink(temporary)
        raise


# ---------------------------------------------------------------- PNG chunks

def read_chunks(path, data):
    """Yields (type, body) for each chunk up to IEND, checking lengths and CRCs."""
    pos = len(PNG_SIGNATURE)
    view = memoryview(data)
    while True:
        if pos + 8 > len(data):
            raise ConversionError(f"{path}: truncated PNG file")
        length, kind = struct.unpack_from(">I4s", data, pos)
        end = pos + 8 + length
        if end + 4 > len(data):
            raise ConversionError(f"{path}: truncated PNG file")
        body = view[pos + 8:end]
        if zlib.crc32(body, zlib.crc32(kind)) != struct.unpack_from(">I", data, end)[0]:
            raise ConversionError(f"{path}: damaged {kind.decode('latin-1')} chunk")
        yield kind, body
        if kind == b"IEND":
            return
        pos = end + 4


class Layout:
    """What the IHDR chunk says, checked, and the sizes that follow from it."""

    def __init__(self, path, body):
        if len(body) != IHDR_SIZE:
            raise ConversionError(f"{path}: IHDR chunk of {len(body)} bytes, not {IHDR_SIZE}")
        (self.width, self.height, self.depth, self.colour_type, compression, filter_method,
         self.interlace) = struct.unpack(">IIBBBBB", body)
        if self.depth not in DEPTHS.get(self.colour_type, ()) or compression or filter_method \
                or self.interlace > 1:
            raise ConversionError(
                f"{path}: not a valid PNG layout (bit depth {self.depth}, colour type "
                f"{self.colour_type}, compression {compression}, filter {filter_method}, "
                f"interlace {self.interlace})")
        if not (0 < self.width and 0 < self.height and self.width * self.height <= MAX_PIXELS):
            raise ConversionError(
                f"{path}: picture size {self.width} x {self.height} out of range (at most "
                f"{MAX_PIXELS} pixels)")
        self.channels = CHANNELS[self.colour_type]
        self.bits_per_pixel = self.channels * self.depth
        # The distance in bytes to the corresponding byte of the pixel to the left.
        self.filter_step = max(1, self.bits_per_pixel // 8)

    def passes(self):
        """(first column, first row, column step, row step, width, height) of each
        non-empty pass: one for a plain picture, up to seven for Adam7."""
        grid = ADAM7 if self.interlace else ((0, 0, 1, 1),)
        for x0, y0, dx, dy in grid:
            width = (self.width - x0 + dx - 1) // dx
            height = (self.height - y0 + dy - 1) // dy
            if width > 0 and height > 0:
                yield x0, y0, dx, dy, width, height

    def row_bytes(self, width):
        return (width * self.bits_per_pixel + 7) // 8


# ---------------------------------------------------------------- unfiltering
#
# A row is unfiltered as one big integer where the filter allows it. Bytes are added
# without carries between them: the low seven bits of each byte are added, and the top
# bit is set by exclusive or. Up is one such addition; Sub is a prefix sum along the row,
# done in log2(row length) doubling steps.
#
# Average and Paeth depend on the byte just decoded to their left (of the same channel).
# Paeth predicts from the left byte whenever the bytes above and above-left are equal,
# whatever the left byte is: there the row is a running sum of its filtered bytes, as
# for Sub. So it is decoded as such a sum, restarted at the bytes where above and
# above-left differ, which are decoded one at a time (byte by byte when they are more
# than a quarter of the row). Average is guessed for the whole row and put right byte by
# byte where the guess does not hold (RowLanes.average).

def nonzero_at(data):
    """The offsets of the bytes of `data` that are not 0."""
    return itertools.compress(range(len(data)), data)


ANY_BIT = b"\0" + b"\xff" * 255  # for bytes.translate: 0 stays, the rest becomes 0xFF


class RowAdder:
    """Byte-wise additions modulo 256 on rows of `length` bytes held as integers."""

    def __init__(self, length, step):
        self.length, self.step = length, step
        self.low7 = int.from_bytes(b"\x7f" * length, "little")
        self.high = int.from_bytes(b"\x80" * length, "little")
        self.full = (1 << 8 * length) - 1

    def add(self, a, b):
        return ((a & self.low7) + (b & self.low7)) ^ ((a ^ b) & self.high)

    def up(self, row, previous):
        total = self.add(int.from_bytes(row, "little"), int.from_bytes(previous, "little"))
        return total.to_bytes(self.length, "little")

    def sub(self, row):
        total, shift = int.from_bytes(row, "little"), 8 * self.step
        while shift < 8 * self.length:
            total = self.add(total, total << shift & self.full)
            shift *= 2
        return total.to_bytes(self.length, "little")


class RowLanes:
    """Rows of `length` bytes held as integers with one 16-bit lane for each byte, where
    no lane carries into the next."""

    def __init__(self, length, step):
        self.length, self.step, self.shift = length, step, 16 * step
        self.low = int.from_bytes(b"\xff\0" * length, "little")
        self.full = (1 << 16 * length) - 1

    def widen(self, data):
        wide = bytearray(2 * self.length)
        wide[0::2] = data
        return int.from_bytes(wide, "little")

    def narrow(self, value):
        return value.to_bytes(2 * self.length, "little")[0::2]

    def left(self, value):
        return value << self.shift & self.full

    def average(self, row, previous):
        """Average: the row guessed as if it repeated the row above (taking the byte above
        and to the left for the one to the left), put right where that guess does not
        follow from the guess to its left, and onwards from there until the decoded byte
        equals the guess again."""
        filtered, up = self.widen(row), self.widen(previous)
        guess = (filtered + ((self.left(up) + up) >> 1 & self.low)) & self.low
        follows = (filtered + ((self.left(guess) + up) >> 1 & self.low)) & self.low
        out = bytearray(self.narrow(guess))
        if follows == guess:
            return out
        step, width = self.step, self.length // self.step
        wrong = self.narrow(follows ^ guess)
        for lane in range(step):
            lane_wrong = wrong[lane::step]
            if not lane_wrong.strip(b"\0"):
                continue
            decoded, filtered_lane, above = out[lane::step], row[lane::step], previous[lane::step]
            done = 0  # the bytes before this one are right
            for i in nonzero_at(lane_wrong):
                if i < done:
                    continue
                left = decoded[i - 1] if i else 0
                while i < width:
                    left = (filtered_lane[i] + ((left + above[i]) >> 1)) & 0xFF
                    if left == decoded[i]:
                        break
                    decoded[i] = left
                    i += 1
                done = i + 1
            out[lane::step] = decoded
        return out


def paeth_row(row, previous, adder):
    """Paeth, as running sums along each channel restarted where the row above changes."""
    length, step = len(row), adder.step
    above_left = bytes(step) + previous[:-step]
    changes = int.from_bytes(previous, "little") ^ int.from_bytes(above_left, "little")
    if not changes:
        return adder.sub(row)
    marks = changes.to_bytes(length, "little")
    if 4 * (length - marks.count(0)) > length:
        out = bytearray(length)
        for lane in range(step):
            out[lane::step] = paeth_loop(row[lane::step], previous[lane::step])
        return out
    running = adder.sub(row)
    # Per channel: what is added to the running sum, changed at the restarts.
    added, width = bytearray(length), length // step
    for lane in range(step):
        sums, filtered = running[lane::step], row[lane::step]
        above, corner = previous[lane::step], above_left[lane::step]
        pieces, start, offset = [], 0, 0
        for i in nonzero_at(marks[lane::step]):
            left = (sums[i - 1] + offset) & 0xFF if i else 0
            up = above[i]
            if left == up:
                continue  # |p - left| = |p - up| <= |p - up left|: the sum runs on
            up_left = corner[i]
            pa, pb = up - up_left, left - up_left  # |p - left|, |p - up| before abs
            pc = pa + pb
            if pa < 0:
                pa = -pa
            if pb < 0:
                pb = -pb
            if pc < 0:
                pc = -pc
            if pa <= pb and pa <= pc:
                continue  # the sum runs on
            guess = up if pb <= pc else up_left
            restarted = (filtered[i] + guess - sums[i]) & 0xFF
            if restarted != offset:
                pieces.append(bytes([offset]) * (i - start))
                start, offset = i, restarted
        pieces.append(bytes([offset]) * (width - start))
        added[lane::step] = b"".join(pieces)
    total = adder.add(int.from_bytes(running, "little"), int.from_bytes(added, "little"))
    return total.to_bytes(length, "little")


def paeth_loop(row, previous):
    """Paeth on one channel's bytes, one at a time."""
    left = up_left = 0
    decoded = []
    keep = decoded.append
    for value, up in zip(row, previous):
        pa, pb = up - up_left, left - up_left  # |p - left|, |p - up| before abs
        pc = pa + pb
        if pa < 0:
            pa = -pa
        if pb < 0:
            pb = -pb
        if pc < 0:
            pc = -pc
        if pa <= pb and pa <= pc:
            guess = left
        elif pb <= pc:
            guess = up
        else:
            guess = up_left
        left = (value + guess) & 0xFF
        up_left = up
        keep(left)
    return bytes(decoded)


def unfilter(path, raw, height, length, step):
    """Undoes the per-row PNG filters of one pass; returns its rows' bytes joined."""
    adder, lanes = RowAdder(length, step), RowLanes(length, step)
    rows, previous = [], None
    for y in range(height):
        start = y * (length + 1)
        kind, row = raw[start], raw[start + 1:start + 1 + length]
        if kind == 0 or (previous is None and kind == 2):
            pass  # the row as it is
        elif kind == 1 or (previous is None and kind == 4):  # Paeth on row 0 is Sub
            row = adder.sub(row)
        elif kind == 2:
            row = adder.up(row, previous)
        elif kind == 3:
            row = lanes.average(row, bytes(length) if previous is None else previous)
        elif kind == 4:
            row = paeth_row(row, previous, adder)
        else:
            raise ConversionError(f"{path}: unknown PNG filter {kind} in row {y}")
        rows.append(row)
        previous = row
    return b"".join(rows)


# ---------------------------------------------------------------- samples to RGBA

def unpack_table(depth, scale):
    """For each byte value, the 8 // depth samples it packs, one byte each, scaled to
    0..255 when `scale` is set."""
    count, mask = 8 // depth, (1 << depth) - 1
    factor = 255 // mask if scale else 1
    return [bytes(((byte >> (8 - depth * (i + 1))) & mask) * factor for i in range(count))
            for byte in range(256)]


def unpacked(packed, width, height, depth, scale):
    """Sub-byte samples, one byte each: `width` of them from each row."""
    table = unpack_table(depth, scale).__getitem__
    length = (width * depth + 7) // 8
    return b"".join(b"".join(map(table, packed[y * length:(y + 1) * length]))[:width]
                    for y in range(height))


def reduce_table():
    """Maps a 16-bit sample, as memoryview.cast("H") reads its big-endian bytes on this
    machine, to round(v * 255 / 65535) (never a tie: 65535 = 255 * 257, 257 odd)."""
    values = range(65536)
    if sys.byteorder == "little":
        values = ((v >> 8 | v << 8) & 0xFFFF for v in values)
    return bytes((2 * v + 257) // 514 for v in values)


REDUCE_16 = None


def reduced(samples):
    global REDUCE_16
    if REDUCE_16 is None:
        REDUCE_16 = reduce_table()
    return bytes(map(REDUCE_16.__getitem__, memoryview(samples).cast("H")))


def keyed_pixels(samples, pixel_bytes, key):
    """Indices of the pixels whose samples equal `key` (tRNS of grey and RGB)."""
    found, at = [], samples.find(key)
    while at >= 0:
        if at % pixel_bytes == 0:
            found.append(at // pixel_bytes)
            at = samples.find(key, at + pixel_bytes)
        else:
            at = samples.find(key, at + 1)
    return found


def expanded(samples, channels):
    """8-bit samples with 1 to 4 channels (grey, grey+alpha, RGB, RGBA) as RGBA."""
    if channels == 4:
        return samples
    pixels = len(samples) // channels
    rgba = bytearray(b"\xff" * (4 * pixels))
    colour = (samples[0::channels],) * 3 if channels < 3 else \
        (samples[0::3], samples[1::3], samples[2::3])
    rgba[0::4], rgba[1::4], rgba[2::4] = colour
    if channels == 2:
        rgba[3::4] = samples[1::2]
    return rgba


class Palette:
    def __init__(self, path, plte, trns):
        if plte is None or len(plte) % 3 or not 0 < len(plte) <= 3 * 256:
            raise ConversionError(f"{path}: palette picture without a valid PLTE chunk")
        count = len(plte) // 3
        if trns is not None and len(trns) > count:
            raise ConversionError(f"{path}: tRNS chunk longer than the palette")
        alpha = bytes(trns or b"") + b"\xff" * (256 - len(trns or b""))
        padded = bytes(plte) + bytes(3 * (256 - count))
        self.path, self.count = path, count
        self.tables = (padded[0::3], padded[1::3], padded[2::3], alpha)

    def rgba(self, indices):
        if indices and max(indices) >= self.count:
            raise ConversionError(f"{self.path}: palette index beyond the palette")
        out = bytearray(4 * len(indices))
        for channel, table in enumerate(self.tables):
            out[channel::4] = indices.translate(table)
        return out


def pass_rgba(path, layout, samples, width, height, palette, key):
    """The RGBA pixels of one pass from its unfiltered rows."""
    depth = layout.depth
    if depth < 8:
        samples = unpacked(samples, width, height, depth, scale=palette is None)
        if key is not None:
            key = bytes([key[0] * (255 // ((1 << depth) - 1))])
    if palette is not None:
        return palette.rgba(samples)
    transparent = []
    if key is not None:
        pixel_bytes = layout.channels * max(1, depth // 8)
        transparent = keyed_pixels(samples, pixel_bytes, key)
    if depth == 16:
        samples = reduced(samples)
    rgba = expanded(samples, layout.channels)
    for index in transparent:
        rgba[4 * index + 3] = 0
    return rgba


def transparency_key(path, layout, trns):
    """The tRNS colour key of a grey or RGB picture, as big-endian samples of the
    picture's own depth; None when there is none, or when a sample of it lies above the
    depth's range, so that no pixel matches it (as libpng reads such a file)."""
    if trns is None or layout.colour_type not in (0, 2):
        return None
    if len(trns) != 2 * layout.channels:
        raise ConversionError(f"{path}: tRNS chunk of {len(trns)} bytes")
    samples = struct.unpack(f">{layout.channels}H", trns)
    if max(samples) >= 1 << layout.depth:
        return None
    if layout.depth == 16:
        return bytes(trns)
    return bytes(samples) if layout.depth == 8 else bytes(samples[:1])


# ---------------------------------------------------------------- decoding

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


def decode_png(path, data):
    """Returns (width, height, RGBA bytes) of the PNG file held in `data`."""
    if not data.startswith(PNG_SIGNATURE):
        raise ConversionError(f"{path}: not a PNG file")
    layout, compressed, plte, trns = None, [], None, None
    for kind, body in read_chunks(path, data):
        if layout is None and kind != b"IHDR":
            raise ConversionError(f"{path}: no IHDR chunk")
        if kind == b"IHDR":
            layout = Layout(path, body)  # refuses a picture too large before any inflating
        elif kind == b"IDAT":
            compressed.append(body)
        elif kind == b"PLTE":
            plte = body
        elif kind == b"tRNS":
            trns = body
        elif kind != b"IEND" and not kind[0] & 0x20:
            raise ConversionError(f"{path}: unknown critical chunk {kind.decode('latin-1')}")
    palette = Palette(path, plte, trns) if layout.colour_type == 3 else None
    key = transparency_key(path, layout, trns)
    passes = list(layout.passes())
    sizes = [h * (layout.row_bytes(w) + 1) for *_, w, h in passes]
    raw = memoryview(inflate(path, b"".join(compressed), sum(sizes)))
    width, height = layout.width, layout.height
    image = None
    for (x0, y0, dx, dy, pass_width, pass_height), size in zip(passes, sizes):
        rows = unfilter(path, raw[:size], pass_height, layout.row_bytes(pass_width),
                        layout.filter_step)
        raw = raw[size:]
        rgba = pass_rgba(path, layout, rows, pass_width, pass_height, palette, key)
        if not layout.interlace:
            return width, height, rgba
        image = image if image is not None else bytearray(4 * width * height)
        place_pass(image, width, rgba, x0, y0, dx, dy, pass_width, pass_height)
    return width, height, image


def place_pass(image, width, rgba, x0, y0, dx, dy, pass_width, pass_height):
    stride, pass_stride = 4 * width, 4 * pass_width
    for j in range(pass_height):
        row = rgba[j * pass_stride:(j + 1) * pass_stride]
        base = (y0 + j * dy) * stride
        for channel in range(4):
            image[base + 4 * x0 + channel:base + stride:4 * dx] = row[channel::4]


def read_png(path):
    """Returns (width, height, RGBA bytes) of a PNG file."""
    return decode_png(path, read_regular_file(path, MAX_FILE_BYTES))


# ---------------------------------------------------------------- textures
#
# Each level after the first is the 2 x 2 box average of the level above on premultiplied
# colour, brought back to straight alpha. Pixel (x, y) averages the pixels (2x + i, 2y + j)
# of the level above, i and j in {0, 1}, clamped to its last column and row (which only
# counts where that side is 1; of an odd side the last column or row is left out). In
# integers, with sums over those four pixels:
#   alpha  = (sum(a) + 2) // 4                          the nearest, halves up
#   colour = (2 * sum(c * a) + sum(a)) // (2 * sum(a))  sum(c * a) / sum(a), the nearest,
#                                                       halves up
#   colour = (sum(c) + 2) // 4                          where sum(a) is 0
# Where the four alphas are equal, or the four colours, the colour formula gives the
# plain average, so that is worked out for whole rows at once, on 16-bit lanes of big
# integers; the other colours are worked out one at a time.


def level_sizes(width, height):
    """Width and height of each level of the full chain, down to 1 x 1."""
    sizes = [(width, height)]
    while sizes[-1] != (1, 1):
        w, h = sizes[-1]
        sizes.append((max(1, w // 2), max(1, h // 2)))
    return sizes


def lanes(data):
    """The bytes as an integer with one 16-bit lane for each."""
    wide = bytearray(2 * len(data))
    wide[0::2] = data
    return int.from_bytes(wide, "little")


def box_corners(level, width, height):
    """For each channel (B, G, R, A), the four corners of every 2 x 2 box as four byte
    strings, one byte for each pixel of the next level."""
    stride = 4 * width
    row_starts = range(0, height - height % 2, 2) if height > 1 else (0,)
    below = stride if height > 1 else 0
    used = 8 * (width // 2) if width > 1 else 4
    top = b"".join(level[y * stride:y * stride + used] for y in row_starts)
    bottom = b"".join(level[y * stride + below:y * stride + below + used] for y in row_starts)
    pixel_step, right = (8, 4) if width > 1 else (4, 0)
    return [(top[c::pixel_step], top[c + right::pixel_step], bottom[c::pixel_step],
             bottom[c + right::pixel_step]) for c in range(4)]


def smaller_level(level, width, height, count):
    """The next level (`count` pixels) of a level of BGRA pixels."""
    corners = box_corners(level, width, height)
    twos, low = lanes(b"\2" * count), lanes(b"\xff" * count)
    out = bytearray(4 * count)
    for c, four in enumerate(corners):
        total = sum(map(lanes, four)) + twos
        out[c::4] = ((total >> 2) & low).to_bytes(2 * count, "little")[0::2]
    alphas = corners[3]
    unequal_alphas = differences(alphas, count)
    if not unequal_alphas:
        return out
    # Four equal colours average to that colour whatever the alphas.
    unequal = [(unequal_alphas & differences(four, count)).to_bytes(count, "little")
               for four in corners[:3]]
    a0, a1, a2, a3 = alphas
    either = int.from_bytes(unequal[0], "little") | int.from_bytes(unequal[1], "little") \
        | int.from_bytes(unequal[2], "little")
    for i in nonzero_at(either.to_bytes(count, "little")):
        w0, w1, w2, w3 = a0[i], a1[i], a2[i], a3[i]
        weight = w0 + w1 + w2 + w3
        for c, (p0, p1, p2, p3) in enumerate(corners[:3]):
            if unequal[c][i]:
                colour = p0[i] * w0 + p1[i] * w1 + p2[i] * w2 + p3[i] * w3
                out[4 * i + c] = (2 * colour + weight) // (2 * weight)
    return out


def differences(four, count):
    """An integer whose byte i is 0xFF where the four byte strings differ at i, else 0."""
    first = int.from_bytes(four[0], "little")
    unequal = 0
    for other in four[1:]:
        unequal |= first ^ int.from_bytes(other, "little")
    if not unequal:
        return 0
    return int.from_bytes(unequal.to_bytes(count, "little").translate(ANY_BIT), "little")


def mipmap_chain(width, height, bgra):
    """Every level of the full chain, the first being `bgra` itself."""
    levels = [bgra]
    sizes = level_sizes(width, height)
    for (w, h), (next_w, next_h) in zip(sizes, sizes[1:]):
        levels.append(smaller_level(levels[-1], w, h, next_w * next_h))
    return levels


def dds_bytes(width, height, rgba):
    """An uncompressed A8R8G8B8 texture with the full mipmap chain."""
    levels = len(level_sizes(width, height))
    header = struct.pack(
        "<4s7I44x8I4I4x",
        b"DDS ", 124, DDSD_FLAGS, height, width, width * 4, 0, levels,
        32, DDPF_ALPHAPIXELS_RGB, 0, 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000,
        DDSCAPS, 0, 0, 0,
    )
    bgra = bytearray(rgba)
    bgra[0::4], bgra[2::4] = rgba[2::4], rgba[0::4]
    return b"".join([header] + mipmap_chain(width, height, bgra))


# ---------------------------------------------------------------- sets

def find_png_sets(folder="."):
    """Names that have all three of NAME_1.png, NAME_2.png and NAME_3.png in `folder`.
    What those names are is found out when they are read."""
    entries = set(os.listdir(folder))
    return sorted(entry[:-len("_1.png")] for entry in entries if entry.endswith("_1.png")
                  and all(entry[:-len("_1.png")] + f"_{n}.png" in entries for n in (2, 3)))


def texture_path(name, n):
    return os.path.join(OUTPUT_FOLDER, f"{name}_{n}.dds")


def digest_of(pictures):
    digest = sha256()
    for data in pictures:
        digest.update(struct.pack("<Q", len(data)))
        digest.update(data)
    return digest.hexdigest()


def texture_stamps(name):
    """The size and modification time of each texture of the set."""
    stamps = []
    for n in (1, 2, 3):
        info = os.stat(texture_path(name, n))
        stamps.append(f"{info.st_size}:{info.st_mtime_ns}")
    return stamps


def read_records():
    """Set name: [digest of its pictures, stamps of its textures] for the sets converted
    before, [REFUSED, stamps of its pictures] for those refused; nothing when the file is
    missing or damaged (every set is converted then). A line holds the set name's bytes
    in hexadecimal, then those fields."""
    try:
        text = read_regular_file(RECORDS, 1 << 24).decode("ascii")
    except (OSError, ConversionError, UnicodeDecodeError):
        return {}
    records = {}
    for line in text.splitlines():
        fields = line.split()
        try:
            records[os.fsdecode(bytes.fromhex(fields[0]))] = fields[1:]
        except (IndexError, ValueError):
            return {}
    return records


def records_text(records):
    return "".join(f"{os.fsencode(name).hex()} {' '.join(fields)}\n"
                   for name, fields in records.items())


def picture_stamps(paths):
    """What tells a refused set's pictures apart from any later ones: the size, the
    modification and change times and the file number of each (a write changes the
    change time, whatever the modification time is set to)."""
    stamps = []
    for path in paths:
        info = os.stat(path)
        stamps.append(f"{info.st_size}:{info.st_mtime_ns}:{info.st_ctime_ns}:{info.st_ino}")
    return ",".join(stamps)


def guarded(path, work, *arguments):
    """work(*arguments), with any fault of the file `path` a ConversionError naming it."""
    try:
        return work(*arguments)
    except ConversionError:
        raise
    except OSError as error:
        raise ConversionError(f"{path}: {error.strerror or error}") from None
    except Exception as error:  # a fault not foreseen here refuses this set alone
        raise ConversionError(f"{path}: unexpected {type(error).__name__}: {error}") from None


def convert_set(name, record):
    """Converts the set unless `record` shows its textures current. Returns its new
    record and whether it wrote the textures. A fault in its pictures raises
    ConversionError, one in writing its textures OSError."""
    paths = [f"{name}_{n}.png" for n in (1, 2, 3)]
    pictures = [guarded(path, read_regular_file, path, MAX_FILE_BYTES) for path in paths]
    digest = digest_of(pictures)
    try:
        if record == [digest] + texture_stamps(name):
            return record, False
    except OSError:
        pass  # a texture is missing
    textures = [guarded(path, lambda data: dds_bytes(*decode_png(path, data)), data)
                for path, data in zip(paths, pictures)]
    os.makedirs(OUTPUT_FOLDER, exist_ok=True)
    for n, texture in enumerate(textures, start=1):
        write_replacing(texture_path(name, n), texture)
    return [digest] + texture_stamps(name), True


def escaped(text):
    """The text with newlines and other control characters (and anything else that is
    not printable) written as Python escapes, so that a line stays one line."""
    if text.isprintable():
        return text
    return "".join(ch if ch.isprintable() else ascii(ch)[1:-1] for ch in text)


def say(text, stream=None):
    print(escaped(text), file=stream or sys.stdout, flush=True)


def refused_key(name):
    try:
        return picture_stamps(f"{name}_{n}.png" for n in (1, 2, 3))
    except OSError:
        return None


def main(argv):
    if len(argv) > 1:
        say("usage: badgepress.py (no arguments)", sys.stderr)
        return 2
    for stream in (sys.stdout, sys.stderr):  # names need not suit the terminal's encoding
        if hasattr(stream, "reconfigure"):
            stream.reconfigure(errors="backslashreplace")
    names = find_png_sets()
    if not names:
        say(f"badgepress: no insignia set (NAME_1.png, NAME_2.png, NAME_3.png) in {os.getcwd()}",
            sys.stderr)
        return 1
    earlier, records, failed, current = read_records(), {}, False, 0
    for name in names:
        record, key = earlier.get(name), refused_key(name)
        if key is not None and record == [REFUSED, key]:
            records[name] = record
            say(f"badgepress: set '{name}' still not converted: unchanged since it was refused")
            continue
        try:
            records[name], wrote = convert_set(name, record)
        except ConversionError as error:  # its pictures: not tried again until they change
            if key is not None:
                records[name] = [REFUSED, key]
            say(f"badgepress: set '{name}' not converted: {error}", sys.stderr)
            failed = True
            continue
        except OSError as error:  # writing its textures: tried again at the next run
            say(f"badgepress: set '{name}' not converted: {error}", sys.stderr)
            failed = True
            continue
        if wrote:
            say(f"badgepress: {name} -> {texture_path(name, 1)}, _2.dds, _3.dds")
        else:
            current += 1
    if current:
        say(f"badgepress: {current} set{'s' if current > 1 else ''} already current")
    if records != earlier:
        try:
            write_replacing(RECORDS, records_text(records).encode("ascii"))
        except OSError as error:
            say(f"badgepress: cannot keep the record of converted sets: {error}", sys.stderr)
            failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
