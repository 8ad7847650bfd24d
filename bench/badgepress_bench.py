#!/usr/bin/env python3
"""How long the DDS script, support/badgepress.py, takes for what "Create Set" asks of it.

  python3 bench/badgepress_bench.py [--script PATH] [--repeat N]

Figures (median of N runs; CPU time is the child's user + system time):
- one new set among 50 converted ones: the script run as the editor runs it, wall and
  CPU time (goal: under 0.3 s wall for the whole of "Create Set");
- one set alone: the same run in a folder that holds just that set;
- converting one set of three 256 x 256 pictures inside the script, without the
  interpreter's start-up (goal: at most 60 ms);
- decoding one picture whose rows all use the Paeth or the Average filter, which other
  programs write and which are the slowest to undo.

The pictures look like the editor's sets (a background, stripes, a disc, a little noise)
and their rows are filtered as the editor's PNG writer filters them (per row, the
cheapest of None, Sub and Up).
--script measures another version of the script, for a comparison.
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


def in_process_ms(module, paths, repeat):
    """Median CPU time of decoding `paths` and building their textures, in ms."""
    times = []
    for _ in range(repeat):
        start = time.process_time()
        for path in paths:
            width, height, rgba = module.read_png(str(path))
            module.dds_bytes(width, height, rgba)
        times.append(time.process_time() - start)
    return 1000 * statistics.median(times)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--script", type=Path, default=SCRIPT)
    parser.add_argument("--python", default=shutil.which("python") or sys.executable,
                        help="the interpreter (default: the python command, as the editor runs)")
    parser.add_argument("--repeat", type=int, default=5)
    args = parser.parse_args()
    script = args.script.resolve()
    pictures = [png(insignia(columns, 1)) for columns in (1, 2, 3)]
    print(f"badgepress benchmark: {script} run by {args.python}")
    python = args.python
    with tempfile.TemporaryDirectory(prefix="zev-badgepress-bench-") as temp:
        root = Path(temp)
        crowd = root / "crowd"
        crowd.mkdir()
        for index in range(SETS_PRESENT):
            write_set(crowd, f"set{index:02}", pictures)
        run_script(crowd, python, script)
        runs = []
        for attempt in range(args.repeat):
            write_set(crowd, f"new{attempt}", pictures)
            runs.append(run_script(crowd, python, script))
        wall, cpu = median_of(runs)
        print(f"  one new set among {SETS_PRESENT} converted: {1000 * wall:7.1f} ms wall "
              f"{1000 * cpu:7.1f} ms CPU   (goal: under 300 ms for all of Create Set)")

        runs = []
        for attempt in range(args.repeat):
            alone = root / f"alone{attempt}"
            alone.mkdir()
            write_set(alone, "Eagle", pictures)
            runs.append(run_script(alone, python, script))
            shutil.rmtree(alone)
        wall, cpu = median_of(runs)
        print(f"  one set alone:                  {1000 * wall:7.1f} ms wall "
              f"{1000 * cpu:7.1f} ms CPU")

        runs = [run_script(root, python, "-c", "") for _ in range(args.repeat)]
        wall, cpu = median_of(runs)
        print(f"  the interpreter alone (-c ''):  {1000 * wall:7.1f} ms wall "
              f"{1000 * cpu:7.1f} ms CPU")

        module = load(script)
        paths = [crowd / f"set00_{n}.png" for n in (1, 2, 3)]
        print(f"  one set of three {SIDE} x {SIDE}, in the script: "
              f"{in_process_ms(module, paths, args.repeat):7.1f} ms CPU   (goal: at most 60 ms)")
        for method, label in ((4, "Paeth"), (3, "Average")):
            path = root / f"{label}.png"
            path.write_bytes(png(insignia(3, 2), method))
            print(f"  one {SIDE} x {SIDE} picture, every row {label + ':':8}     "
                  f"{in_process_ms(module, [path], args.repeat):7.1f} ms CPU")


if __name__ == "__main__":
    main()
