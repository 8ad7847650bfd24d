#!/usr/bin/env python3
"""The set widget, badgeboard.py, in a real X server, started as the editor starts it
(a Python interpreter and the script path, in the working directory that holds the
sets) and driven from the keyboard as a person would.

Its window shows the three pictures of one set at a time, exactly as they were
converted; the arrow keys step between the sets; Enter ("Create mod") packs the set
shown into ZEV-NAME.zip, or reports why it cannot, and asks first when that mod exists.
Without sets, "Look again" finds those added since. Closing the window ends the script
with status 0, whether or not a mod was made.

Uses the X server named by DISPLAY, or starts Xvfb on a free display number. Needs
tkinter, xdotool and ImageMagick's import. CTest passes --creator and --render; these tests need
neither.
"""

import argparse
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
import zipfile
import zlib
from pathlib import Path

from test_sibling_scripts import BADGEBOARD, BADGEPRESS, MOD_FOLDER, chunk
from test_window import PATIENCE, XServer, wait_for

TITLE = "ZEV Set Widget"
SIDE_W, SIDE_H = 48, 40


def picture(set_index, n):
    """Opaque RGB pixels (row by row) that differ between every set and column count."""
    return [((4 * x + 60 * set_index) % 256, (5 * y + 70 * n) % 256,
             (x * y + 90 * set_index + 40 * n) % 256)
            for y in range(SIDE_H) for x in range(SIDE_W)]


def png_of(pixels):
    raw = b"".join(b"\0" + bytes(c for p in pixels[y * SIDE_W:(y + 1) * SIDE_W] for c in p)
                   for y in range(SIDE_H))
    header = struct.pack(">IIBBBBB", SIDE_W, SIDE_H, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw))
            + chunk(b"IEND", b""))


def position_in(shot, pixels):
    """Where the picture appears in the screenshot (its top-left corner), or None."""
    rows = [b"".join(bytes(p) + b"\xff" for p in pixels[y * SIDE_W:(y + 1) * SIDE_W])
            for y in range(SIDE_H)]
    stride = 4 * shot.width
    for top in range(shot.height - SIDE_H + 1):
        line = shot.rgba[top * stride:(top + 1) * stride]
        at = line.find(rows[0])
        while at >= 0:
            if at % 4 == 0 and all(
                    shot.rgba[(top + y) * stride + at:(top + y) * stride + at + 4 * SIDE_W]
                    == rows[y] for y in range(1, SIDE_H)):
                return at // 4, top
            at = line.find(rows[0], at + 1)
    return None


class SetWidgetWindowTest(unittest.TestCase):
    def setUp(self):
        self.temp = Path(tempfile.mkdtemp(prefix="zev-set-widget-"))
        self.addCleanup(shutil.rmtree, self.temp, ignore_errors=True)
        self.x = XServer()
        self.addCleanup(self.x.stop)
        self.program = None

    def start_widget(self):
        self.stdout, self.stderr = self.temp / "stdout.txt", self.temp / "stderr.txt"
        with open(self.stdout, "wb") as out, open(self.stderr, "wb") as err:
            self.program = subprocess.Popen([sys.executable, str(BADGEBOARD)], cwd=self.temp,
                                            env=self.x.env(), stdout=out, stderr=err)
        self.addCleanup(self.end_widget)
        window = wait_for("the window", lambda: self.x.xdotool(
            "search", "--onlyvisible", "--name", f"^{TITLE}$"), timeout=30)
        return window.split()[0]

    def end_widget(self):
        if self.program.poll() is None:
            self.program.kill()
            self.program.wait()

    def close_and_wait(self, window):
        self.x.close_window(window)
        try:
            return self.program.wait(timeout=15 * PATIENCE)
        except subprocess.TimeoutExpired:
            self.fail("the widget did not end after its window was closed")

    def shows(self, window, set_index):
        """Whether the window shows the three pictures of the set, left to right."""
        shot = self.x.screenshot(window)
        places = [position_in(shot, picture(set_index, n)) for n in (1, 2, 3)]
        if None in places:
            return False
        lefts = [x for x, _ in places]
        return lefts == sorted(lefts) and len({y for _, y in places}) == 1

    def convert_sets(self, *names):
        for set_index, name in enumerate(names):
            for n in (1, 2, 3):
                (self.temp / f"{name}_{n}.png").write_bytes(png_of(picture(set_index, n)))
        subprocess.run([sys.executable, str(BADGEPRESS)], cwd=self.temp, check=True,
                       capture_output=True, timeout=60)

    def test_arrow_keys_browse_the_sets_and_enter_packs_the_one_shown(self):
        self.convert_sets("Alpha", "Beta")
        window = self.start_widget()
        wait_for("the first set", lambda: self.shows(window, 0), timeout=20)

        def focus_and_press_right():
            self.x.xdotool("windowfocus", window)
            self.x.xdotool("key", "Right")
            return self.shows(window, 1)

        wait_for("the second set after Right", focus_and_press_right, timeout=20, interval=0.5)
        self.x.xdotool("key", "Left")
        wait_for("the first set after Left", lambda: self.shows(window, 0))
        self.x.xdotool("key", "Left")
        wait_for("the last set after Left from the first", lambda: self.shows(window, 1))

        self.x.xdotool("key", "Return")
        mod = self.temp / "ZEV-Beta.zip"
        wait_for("the mod", mod.exists)
        with zipfile.ZipFile(mod) as archive:
            self.assertEqual(archive.namelist(),
                             [f"{MOD_FOLDER}/Beta_{n}.dds" for n in (1, 2, 3)])
            for n in (1, 2, 3):
                self.assertEqual(archive.read(f"{MOD_FOLDER}/Beta_{n}.dds"),
                                 (self.temp / "images" / "insignia" / f"Beta_{n}.dds").read_bytes())
        self.assertFalse((self.temp / "ZEV-Alpha.zip").exists())

        self.assertEqual(self.close_and_wait(window), 0)
        self.assertIn(f"wrote {mod}", self.stdout.read_text())

    def test_an_existing_mod_is_replaced_only_when_asked_to(self):
        self.convert_sets("Alpha")
        mod = self.temp / "ZEV-Alpha.zip"
        mod.write_bytes(b"the modder's own mod")
        window = self.start_widget()
        wait_for("the set", lambda: self.shows(window, 0), timeout=20)

        def question_after_enter():
            self.x.xdotool("windowfocus", window)
            self.x.xdotool("key", "Return")
            return wait_for("the question", lambda: self.x.xdotool(
                "search", "--onlyvisible", "--name", "^Replace Mod\\?$"), timeout=10)

        question = question_after_enter().split()[0]
        self.x.xdotool("windowfocus", question)
        self.x.xdotool("key", "Return")  # the default keeps it
        wait_for("the question to close", lambda: not self.x.xdotool(
            "search", "--onlyvisible", "--name", "^Replace Mod\\?$"))
        self.assertEqual(mod.read_bytes(), b"the modder's own mod")

        question = question_after_enter().split()[0]
        self.x.xdotool("windowfocus", question)
        self.x.xdotool("key", "alt+y")
        wait_for("the new mod", lambda: zipfile.is_zipfile(mod))
        with zipfile.ZipFile(mod) as archive:
            self.assertEqual(archive.read(f"{MOD_FOLDER}/Alpha_3.dds"),
                             (self.temp / "images" / "insignia" / "Alpha_3.dds").read_bytes())
        self.assertEqual(self.close_and_wait(window), 0)
        self.assertEqual(self.stdout.read_text(), f"badgeboard: wrote {mod}\n")

    def test_look_again_finds_a_new_set_and_closing_after_a_failed_mod_ends_with_status_0(self):
        window = self.start_widget()  # no set at all: the window explains where sets come from
        self.convert_sets("Alpha")

        def press_look_again():  # the first button, reached with Tab
            self.x.xdotool("windowfocus", window)
            self.x.xdotool("key", "Tab", "space")
            return self.shows(window, 0)

        wait_for("the new set after Look again", press_look_again, timeout=20, interval=0.5)
        damaged = self.temp / "images" / "insignia" / "Alpha_2.dds"
        damaged.write_bytes(b"not a texture")
        self.x.xdotool("key", "Return")
        wait_for("the failure", lambda: "not a DDS texture" in self.stderr.read_text())
        self.assertIn("Alpha_2.dds", self.stderr.read_text())
        self.assertEqual(self.close_and_wait(window), 0)
        self.assertEqual(list(self.temp.glob("ZEV-*")), [])
        self.assertEqual(list(self.temp.glob(".ZEV-*")), [])


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--creator")
    parser.add_argument("--render")
    _, rest = parser.parse_known_args()
    for tool in ("xdotool", "import"):
        if not shutil.which(tool):
            sys.exit(f"test_set_widget_window: {tool} is not installed")
    try:
        import tkinter  # noqa: F401
    except ImportError:
        sys.exit("test_set_widget_window: Python's tkinter (python3-tk) is not installed")
    unittest.main(argv=[sys.argv[0]] + rest)
