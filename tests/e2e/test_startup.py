#!/usr/bin/env python3
"""Start-up failures of zev-creator: they end the program with status 1 and one clear
line on standard error, before anything is created.
Run by CTest with --creator (the program under test) and --render (unused).
"""

import argparse
import os
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

CREATOR = None


def start(folder, env):
    return subprocess.run([str(CREATOR)], cwd=folder, env=env, capture_output=True,
                          text=True, timeout=60, stdin=subprocess.DEVNULL)


class StartupTest(unittest.TestCase):
    def test_no_display_ends_with_a_message_and_creates_nothing(self):
        env = {k: v for k, v in os.environ.items()
               if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
        with tempfile.TemporaryDirectory() as folder:
            result = start(folder, env)
            self.assertEqual(result.returncode, 1, result.stderr)
            self.assertIn("no display", result.stderr)
            self.assertEqual(result.stdout, "")
            self.assertEqual(os.listdir(folder), [])

    def test_a_file_where_the_resource_folder_belongs_ends_with_a_message(self):
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
        with tempfile.TemporaryDirectory() as folder:
            Path(folder, "res").write_text("a file where a folder belongs")
            result = start(folder, env)
            self.assertEqual(result.returncode, 1, result.stderr)
            self.assertIn("res/gui/maps/vehicles/decals/insignia", result.stderr)
            self.assertEqual(Path(folder, "res").read_text(), "a file where a folder belongs")


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--creator", required=True)
    parser.add_argument("--render")
    args, rest = parser.parse_known_args()
    CREATOR = Path(args.creator).resolve()
    unittest.main(argv=[sys.argv[0]] + rest)
