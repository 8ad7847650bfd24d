#!/usr/bin/env python3
"""How long one zev-render run with the default design takes, start-up included, for
builds side by side: the programs take turns, run after run, so that a change in the
machine's load meets them all alike.

  python3 bench/render_start_bench.py NAME=PATH/zev-render [NAME=PATH ...] [--runs N]

Each run draws the default design in one column (zev-render DESIGN.json --columns 1
--out FILE.png). Prints per build the median, the mean and the fastest wall time of N
runs (default 200), and checks that every build wrote the same bytes. The goal: the build
with run-time dispatch takes no longer than one built with static dispatch
(ZEV_SIMD_STATIC_DISPATCH).
"""

import argparse
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("builds", nargs="+", metavar="NAME=PROGRAM")
    parser.add_argument("--runs", type=int, default=200)
    arguments = parser.parse_args()
    builds = [build.split("=", 1) for build in arguments.builds]
    if any(len(build) != 2 for build in builds):
        sys.exit("render_start_bench: give each build as NAME=PROGRAM")

    with tempfile.TemporaryDirectory(prefix="zev-start-") as temp:
        temp = Path(temp)
        design = temp / "default.json"
        design.write_text("{}")
        times = {name: [] for name, _ in builds}
        outputs = {}
        for _ in range(arguments.runs):
            for name, program in builds:
                out = temp / f"{name}.png"
                started = time.perf_counter()
                result = subprocess.run([program, str(design), "--columns", "1", "--out", str(out)],
                                        stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                        timeout=60, check=False)
                times[name].append(time.perf_counter() - started)
                if result.returncode != 0:
                    sys.exit(f"render_start_bench: {name} failed: {result.stderr.decode()}")
                outputs[name] = out.read_bytes()

    if len(set(outputs.values())) != 1:
        sys.exit("render_start_bench: the builds wrote different images")
    print(f"zev-render, default design, one column: {arguments.runs} runs each, taking turns")
    width = max(len(name) for name, _ in builds)
    for name, _ in builds:
        runs = times[name]
        print(f"  {name:<{width}}  median {statistics.median(runs) * 1000:6.2f} ms"
              f"  mean {statistics.fmean(runs) * 1000:6.2f} ms"
              f"  fastest {min(runs) * 1000:6.2f} ms")


if __name__ == "__main__":
    main()
