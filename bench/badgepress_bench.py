#!/usr/bin/env python3
"""How long the DDS script, support/badgepress.py, takes, side by side with ImageMagick.

  python3 bench/badgepress_bench.py [--script PATH] [--python PATH] [--render PATH] [--repeat N]

Figures (medians of N runs, taken in turns in this one run; CPU time is the child's user
+ system time):
- one set of three 256 x 256 pictures, converted into textures with their full mipmap
  chains, by the script and by ImageMagick (one mogrify of the three files, uncompressed,
  nine levels), each in a folder of its own, for two kinds of PNG:
  - the editor's own: rows filtered as its writer filters them (per row, the cheapest of
    None, Sub and Up); goal: the script within 1.5 x ImageMagick's time;
  - another program's, with adaptive filters: every row of pictures 1 and 3 Paeth, of
    picture 2 Average, the slowest to undo; goal: within 2 x;
- a new set among 50 converted ones (what Create Set runs), the script alone and, with
  --render (zev-render), end to end: the three PNGs written by zev-render --set, then
  the script; goal: under 0.5 s;
- how far each level of the script's textures lies from ImageMagick's (which filters
  another way): the mean absolute difference of their samples;
- inside the script, without the interpreter's start-up: decoding one picture of each
  kind and making one texture's mipmap chain.

The pictures look like the editor's sets (a background, stripes, a disc, a little noise
in alpha). --script measures another version of the script, for a comparison; --python
names the interpreter (default: Debian's /usr/bin/python3 where it exists, which is what
the editor's "python" command runs on Debian, else the python command).
"""

import argparse
import importlib.util
import os
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import time
import zlib
from pathlib import Path

SCRIPT = Path(__file__).resolve().parents[1] / "support" / "badgepress.py"
SIDE = 256
SETS_PRESENT = 50
MAGICK_DDS = ["-define", "dds:compression=none", "-define", "dds:mipmaps=8"]
LOW7 = int.from_bytes(b"\x7f" * (4 * SIDE), "little")
HIGH = int.from_bytes(b"\x80" * (4 * SIDE), "little")


def insignia(columns, seed):
    """RGBA rows of a picture like the editor's: stripes on a background, a disc on
    each, and some weathering noise."""
    rows = []
    for y in range(SIDE):
        row = bytearray()
        for x in range(SIDE):
            pixel = [30, 60, 120, 255]
            for centre in (42, 128, 214)[:columns]:
                if abs(x - centre) < 20:
                    pixel = [200, 170, 20, 255]
                    if (x - centre) ** 2 + (y - 128) ** 2 < 15 ** 2:
                        pixel = [250, 250, 250, 255]
            noise = (x * 7919 + y * 104729 + seed * 31) % 97
            if noise < 9:
                pixel[3] -= 8 * noise
            row += bytes(pixel)
        rows.append(bytes(row))
    return rows


def minus(row, other):
    """Byte-wise row - other, modulo 256."""
    a, b = int.from_bytes(row, "little"), int.from_bytes(other, "little")
    return (((a | HIGH) - (b & LOW7)) ^ ((a ^ ~b) & HIGH)).to_bytes(len(row), "little")


def cost(filtered):
    return sum(v if v < 128 else 256 - v for v in filtered)


def filtered_rows(rows, method):
    """Each row with its filter byte: the cheapest of None, Sub and Up, or all Paeth or
    all Average."""
    out, previous = [], bytes(len(rows[0]))
    for row in rows:
        if method == "cheap":
            left = bytes(4) + row[:-4]
            candidates = [(0, row), (1, minus(row, left)), (2, minus(row, previous))]
            kind, data = min(candidates, key=lambda c: cost(c[1]))
        else:
            kind, data = method, predicted(row, previous, method)
        out.append(bytes([kind]) + data)
        previous = row
    return out


def predicted(row, previous, kind):
    out = bytearray()
    for i, value in enumerate(row):
        a = row[i - 4] if i >= 4 else 0
        b = previous[i]
        c = previous[i - 4] if i >= 4 else 0
        if kind == 3:
            guess = (a + b) >> 1
        else:
            p = a + b - c
            pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
            guess = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
        out.append((value - guess) & 0xFF)
    return bytes(out)


def png(rows, method="cheap"):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    header = struct.pack(">IIBBBBB", SIDE, SIDE, 8, 6, 0, 0, 0)
    data = zlib.compress(b"".join(filtered_rows(rows, method)), 6)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", data)
            + chunk(b"IEND", b""))


def run_script(folder, *command):
    """Runs the command in `folder`, as the editor runs the script; gives back
    (wall seconds, CPU seconds)."""
    start = time.perf_counter()
    child = subprocess.Popen([str(part) for part in command], cwd=folder,
                             stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(child.pid, 0)
    wall = time.perf_counter() - start
    child.returncode = os.waitstatus_to_exitcode(status)
    error = child.stderr.read().decode(errors="replace")
    child.stderr.close()
    if child.returncode != 0:
        sys.exit(f"badgepress_bench: {command} failed: {error}")
    return wall, usage.ru_utime + usage.ru_stime


def write_set(folder, name, pictures):
    for n, data in enumerate(pictures, start=1):
        (folder / f"{name}_{n}.png").write_bytes(data)


def median_of(runs):
    return statistics.median(r[0] for r in runs), statistics.median(r[1] for r in runs)


def load(script):
    spec = importlib.util.spec_from_file_location("badgepress_under_test", script)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def cpu_ms(repeat, work):
    times = []
    for _ in range(repeat):
        start = time.process_time()
        work()
        times.append(time.process_time() - start)
    return 1000 * statistics.median(times)


def side_by_side(root, label, pictures, python, script, repeat):
    """One set converted by the script and by ImageMagick, in turns; prints the medians
    and gives back the ratio of wall times."""
    ours, theirs = [], []
    for attempt in range(repeat):
        for runs, command in ((ours, [python, script]),
                              (theirs, ["mogrify", "-format", "dds", *MAGICK_DDS,
                                        "Eagle_1.png", "Eagle_2.png", "Eagle_3.png"])):
            folder = root / f"{label}-{len(runs)}-{attempt}"
            folder.mkdir()
            write_set(folder, "Eagle", pictures)
            runs.append(run_script(folder, *command))
            shutil.rmtree(folder)
    (wall, cpu), (magick_wall, magick_cpu) = median_of(ours), median_of(theirs)
    print(f"  {label:22} script {1000 * wall:6.1f} ms wall {1000 * cpu:6.1f} ms CPU | "
          f"ImageMagick {1000 * magick_wall:6.1f} ms wall {1000 * magick_cpu:6.1f} ms CPU | "
          f"{wall / magick_wall:4.2f} x")
    return wall / magick_wall


def texture_levels(data):
    """[(width, height, pixel bytes)] of each level of an uncompressed 32-bit DDS file."""
    height, width, _, _, count = struct.unpack_from("<5I", data, 12)
    levels, at = [], 128
    for k in range(max(1, count)):
        w, h = max(1, width >> k), max(1, height >> k)
        levels.append((w, h, data[at:at + 4 * w * h]))
        at += 4 * w * h
    return levels


def level_differences(root, pictures, python, script):
    """Per level, the mean absolute difference of the samples (0..255) of the script's
    textures from ImageMagick's, over the three pictures."""
    folder = root / "differences"
    folder.mkdir()
    write_set(folder, "Eagle", pictures)
    run_script(folder, python, script)
    run_script(folder, "mogrify", "-format", "dds", *MAGICK_DDS, "Eagle_1.png", "Eagle_2.png",
               "Eagle_3.png")
    totals, counts = [], []
    for n in (1, 2, 3):
        ours = texture_levels((folder / "images" / "insignia" / f"Eagle_{n}.dds").read_bytes())
        theirs = texture_levels((folder / f"Eagle_{n}.dds").read_bytes())
        for k, ((_, _, a), (_, _, b)) in enumerate(zip(ours, theirs)):
            if k == len(totals):
                totals.append(0)
                counts.append(0)
            totals[k] += sum(abs(x - y) for x, y in zip(a, b))
            counts[k] += len(a)
    shutil.rmtree(folder)
    return [total / count for total, count in zip(totals, counts)]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--script", type=Path, default=SCRIPT)
    debian_python = "/usr/bin/python3"
    parser.add_argument("--python", default=debian_python if os.access(debian_python, os.X_OK)
                        else shutil.which("python") or sys.executable)
    parser.add_argument("--render", type=Path, help="zev-render, for Create Set end to end")
    parser.add_argument("--repeat", type=int, default=7)
    args = parser.parse_args()
    if not shutil.which("mogrify"):
        sys.exit("badgepress_bench: ImageMagick's mogrify is not installed")
    script, python = args.script.resolve(), args.python
    own = [png(insignia(columns, 1)) for columns in (1, 2, 3)]
    other = [png(insignia(columns, 1), method) for columns, method in ((1, 4), (2, 3), (3, 4))]
    print(f"badgepress benchmark: {script} run by {python}")
    with tempfile.TemporaryDirectory(prefix="zev-badgepress-bench-") as temp:
        root = Path(temp)
        print("one set, 256 x 256 textures with 9 levels:")
        ratio = side_by_side(root, "the editor's PNGs:", own, python, script, args.repeat)
        print(f"    goal: at most 1.5 x ImageMagick: {'met' if ratio <= 1.5 else 'NOT met'}")
        ratio = side_by_side(root, "Paeth and Average rows:", other, python, script, args.repeat)
        print(f"    goal: at most 2 x ImageMagick: {'met' if ratio <= 2 else 'NOT met'}")

        crowd = root / "crowd"
        crowd.mkdir()
        for index in range(SETS_PRESENT):
            write_set(crowd, f"set{index:02}", own)
        run_script(crowd, python, script)
        runs = []
        for attempt in range(args.repeat):
            write_set(crowd, f"new{attempt}", own)
            runs.append(run_script(crowd, python, script))
        wall, cpu = median_of(runs)
        print(f"a new set among {SETS_PRESENT} converted ones: the script "
              f"{1000 * wall:6.1f} ms wall {1000 * cpu:6.1f} ms CPU")
        if args.render:
            (crowd / "design.json").write_text("{}")
            runs = []
            for attempt in range(args.repeat):
                start = time.perf_counter()
                run_script(crowd, args.render.resolve(), "design.json", "--set", f"made{attempt}")
                run_script(crowd, python, script)
                runs.append((time.perf_counter() - start, 0))
            wall = median_of(runs)[0]
            print(f"  Create Set end to end (zev-render --set, then the script): "
                  f"{1000 * wall:6.1f} ms wall   (goal: under 500 ms): "
                  f"{'met' if wall < 0.5 else 'NOT met'}")

        differences = level_differences(root, own, python, script)
        print("mean absolute difference of each level from ImageMagick's (samples 0..255): "
              + " ".join(f"{k}: {d:.2f}" for k, d in enumerate(differences)))

        module = load(script)
        print("inside the script (CPU):")
        kinds = (("the editor's", own), ("Paeth", other[:1]), ("Average", other[1:2]))
        for label, pictures in kinds:
            path = root / "picture.png"
            path.write_bytes(pictures[0])
            print(f"  decoding one {label + ' picture:':22} "
                  f"{cpu_ms(args.repeat, lambda: module.read_png(str(path))):6.1f} ms")
        width, height, rgba = module.read_png(str(path))
        if hasattr(module, "mipmap_chain"):
            bgra = bytearray(rgba)
            chain_ms = cpu_ms(args.repeat, lambda: module.mipmap_chain(width, height, bgra))
            print(f"  one texture's mipmap chain:          {chain_ms:6.1f} ms")


if __name__ == "__main__":
    main()
