#!/usr/bin/env python3
"""Times Pillow on the benchmark's own picture files, for zev-bench to print beside its
figures: for each NAME=PATH argument, one line "NAME DECODE_MS LANCZOS_MS LOAD_MS", the
fastest CPU time of several runs of decoding and converting to RGBA, of decoding and
scaling to 256 x 256 with Lanczos, and of decoding alone."""

import sys
import time

from PIL import Image


def fastest_ms(work, runs=15):
    best = float("inf")
    for _ in range(runs):
        start = time.process_time()
        work()
        best = min(best, time.process_time() - start)
    return best * 1e3


def decoded(path):
    # Loaded before it is converted: Image.open(path).convert("RGBA") in one step is
    # several times slower for a JPEG, which would flatter the comparison.
    image = Image.open(path)
    image.load()
    return image


def main():
    for argument in sys.argv[1:]:
        name, path = argument.split("=", 1)
        decode = fastest_ms(lambda: decoded(path).convert("RGBA"))
        lanczos = fastest_ms(lambda: decoded(path).resize((256, 256), Image.LANCZOS))
        load = fastest_ms(lambda: decoded(path))
        print(f"{name} {decode:.2f} {lanczos:.2f} {load:.2f}", flush=True)


if __name__ == "__main__":
    main()
