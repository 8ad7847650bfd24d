#!/usr/bin/env python3
"""Start-up failures of zev-creator: they end the program with status 1 and one clear
line on standard error, before anything is created. With a screen, a box tells the same
first, naming the working folder whole; without one (the offscreen platform), nothing
waits for an answer.
Run by CTest with --creator (the program under test) and --render (unused).
"""

import argparse
import os
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import test_window  # noqa: E402
from test_window_reports import box_text  # noqa: E402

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

    def test_with_a_screen_a_box_tells_why_before_the_program_ends(self):
        x = test_window.XServer()
        self.addCleanup(x.stop)
        with tempfile.TemporaryDirectory() as folder:
            work = Path(folder).resolve()
            (work / "res").write_text("a file where a folder belongs")
            program = subprocess.Popen([str(CREATOR)], cwd=work, env=x.env(),
                                       stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                       stdin=subprocess.DEVNULL, text=True)
            try:
                box = test_window.wait_for("the box", lambda: x.xdotool(
                    "search", "--onlyvisible", "--name", "^Editor Not Started$"), timeout=20)
                box = box.split()[0]
                text = test_window.wait_for("its text", lambda: box_text(x, box))
                self.assertIn(f'cannot start in the folder "{work}"', text)
                self.assertIn(f'"{work}/res/gui/maps/vehicles/decals/insignia"', text)
                self.assertIsNone(program.poll(), "the program waits for the box")
                x.xdotool("windowfocus", "--sync", box)
                x.xdotool("key", "Return")
                out, err = program.communicate(timeout=30)
            finally:
                if program.poll() is None:
                    program.kill()
                    program.wait()
            self.assertEqual(program.returncode, 1, err)
            self.assertIn("zev-creator: start-up failed: cannot create the game resource folder "
                          f'"{work}/res/gui/maps/vehicles/decals/insignia"', err)
            self.assertEqual(out, "")


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--creator", required=True)
    parser.add_argument("--render")
    args, rest = parser.parse_known_args()
    CREATOR = Path(args.creator).resolve()
    test_window.CREATOR = CREATOR
    unittest.main(argv=[sys.argv[0]] + rest)
