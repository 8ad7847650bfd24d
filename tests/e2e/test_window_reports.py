#!/usr/bin/env python3
"""What the real zev-creator shows in its window, under X, driven as a person would.

The title names the design file in use and marks unsaved changes. A design whose
picture cannot be decoded opens with a warning box, and the canvas tells why the
previews are missing until a refresh succeeds. "Create Set" refuses a name with a
folder part, says what a name may hold and asks again; a set that exists already is
kept unless the user chooses to replace it. While the set widget runs, the window is
greyed and keys given to it are dropped, not applied once the widget has ended.

Reuses the X server, the screenshots and the helpers of test_window.py and
test_design_files.py. A stand-in "python" first on the search path plays the sibling
tools. Run by CTest with --creator and --render.
"""

import argparse
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import test_design_files  # noqa: E402
import test_window  # noqa: E402
from test_design_files import write_png  # noqa: E402
from test_window import CANVAS_HEIGHT, CANVAS_WIDTH, TITLE, wait_for  # noqa: E402

# The set widget writes a line when it starts and one when it ends, some seconds later;
# the DDS script ends at once.
STAND_IN_PYTHON = """#!/bin/sh
case "$1" in
  *badgeboard.py) echo started >> "{log}"; sleep {seconds}; echo ended >> "{log}" ;;
esac
exit 0
"""
WIDGET_SECONDS = 3 * test_window.PATIENCE


class WindowReportsTest(test_design_files.DesignFileTest):
    test_save_reset_open_undo_redo = None
    test_design_with_a_picture_beside_it_opens_as_zev_render_draws_it = None

    def setUp(self):
        self.failed = False
        self.temp = Path(tempfile.mkdtemp(prefix="zev-reports-"))
        self.work = self.temp / "work"
        self.work.mkdir()
        self.widget_log = self.temp / "widget.log"
        bin_folder = self.temp / "bin"
        bin_folder.mkdir()
        python = bin_folder / "python"
        python.write_text(STAND_IN_PYTHON.format(log=self.widget_log, seconds=WIDGET_SECONDS))
        python.chmod(0o755)
        self.x = test_window.XServer()
        self.addCleanup(self.x.stop)
        env = dict(self.x.env(), PATH=f"{bin_folder}:{os.environ['PATH']}")
        self.stderr_path = self.temp / "stderr.txt"
        with open(self.temp / "stdout.txt", "wb") as out, open(self.stderr_path, "wb") as err:
            self.program = subprocess.Popen([str(test_window.CREATOR)], cwd=self.work, env=env,
                                            stdout=out, stderr=err)
        self.addCleanup(self.end_program)
        self.window = self.find_window(TITLE)
        self.wait_for_previews(self.window, {}, "the default previews")

    def title(self):
        return self.x.xdotool("getwindowname", self.window)

    def wait_for_title(self, title):
        wait_for(f'the title "{title}"', lambda: self.title() == title)

    def wait_until_gone(self, title):
        wait_for(f'the window "{title}" to close', lambda: not self.x.xdotool(
            "search", "--onlyvisible", "--name", f"^{re.escape(title)}$"))

    def answer_box(self, title, *keys):
        """Waits for the dialog titled `title`, then presses `keys` in it."""
        box = self.find_window(re.escape(title))
        self.x.xdotool("windowfocus", "--sync", box)
        self.key(*keys)
        self.wait_until_gone(title)

    def focus_and_press(self, *keys):
        self.x.xdotool("windowfocus", "--sync", self.window)
        self.key(*keys)

    def type_into(self, title, text):
        """Replaces the entry of the dialog titled `title` with `text` and confirms it."""
        dialog = self.find_window(title)
        self.x.xdotool("windowfocus", "--sync", dialog)
        self.key("ctrl+a")
        self.assertIsNotNone(self.x.xdotool("type", "--delay", "10", text))
        self.key("Return")

    def settled_screenshot(self):
        """A screenshot once two in a row are the same: no repaint is under way."""
        last = {"shot": self.x.screenshot(self.window)}

        def settled():
            time.sleep(0.2)
            shot, last["shot"] = last["shot"], self.x.screenshot(self.window)
            return shot.rgba == last["shot"].rgba
        wait_for("the window to settle", settled)
        return last["shot"]

    def canvas_of(self, shot):
        left, top = self.canvas_origin(shot)
        return [shot.at(left + x, top + y)[:3]
                for y in range(CANVAS_HEIGHT) for x in range(CANVAS_WIDTH)]

    # What counts as the dark pixels of text, and how many lines of text have at least.
    TEXT_DARKER_THAN = 96
    TEXT_PIXELS = 500

    def shows_message(self):
        """Whether the canvas shows lines of dark text on a light ground, not previews."""
        pixels = self.canvas_of(self.x.screenshot(self.window))
        dark = sum(1 for p in pixels if max(p) < self.TEXT_DARKER_THAN)
        light = sum(1 for p in pixels if min(p) > 200)
        red = sum(1 for p in pixels if p[0] > 200 and p[1] < 60 and p[2] < 60)
        return (red == 0 and light > 0.8 * len(pixels) and
                self.TEXT_PIXELS < dark < 0.1 * len(pixels))

    def test_title_canvas_message_and_warning_box(self):
        write_png(self.work / "bg.png", 8, 8, (30, 140, 200, 255))
        broken = self.work / "broken.png"
        broken.write_text("this is no picture")
        design = self.temp / "design.json"
        design.write_text(json.dumps({"use_bg_image": True, "bg_image_path": str(broken)}))

        self.focus_and_press("ctrl+o")
        self.answer_file_dialog("Open Design", design)
        self.answer_box("Opening a Design Failed", "Return")
        self.wait_for_title("design.json - ZEV creator")
        wait_for("the message on the canvas", self.shows_message)

        # A slider step: the refresh fails again, shown on the canvas, with no box.
        self.focus_and_press("Home")
        self.wait_for_title("design.json* - ZEV creator")
        self.assertTrue(self.shows_message())
        self.assertIsNone(self.x.xdotool("search", "--onlyvisible", "--name", "failed"))
        self.assertIn("broken.png", self.stderr_path.read_text())

        # Once the picture can be decoded, the next refresh shows the previews again.
        shutil.copy(self.work / "bg.png", broken)
        self.focus_and_press("End")
        self.wait_for_title("design.json - ZEV creator")
        self.wait_for_previews(self.window, design, "the previews after the picture was repaired")
        self.close_and_expect_clean_end_after_reported_failures()

    def close_and_expect_clean_end_after_reported_failures(self):
        self.x.close_window(self.window)
        self.assertEqual(self.program.wait(timeout=15 * test_window.PATIENCE), 0)

    def press_create_set(self):
        # Focus starts on the first control; the last two in the tab chain are "Create
        # Set" and "ZEV Set Widget".
        self.focus_and_press("shift+Tab", "shift+Tab", "space")

    def test_create_set_refuses_a_folder_part_and_asks_before_replacing(self):
        earlier = self.work / "Eagle_1.png"
        earlier.write_bytes(b"an earlier set")
        self.press_create_set()
        self.type_into("File Name", "sub/Eagle")
        self.answer_box("Set Name Not Allowed", "Return")
        self.type_into("File Name", "Eagle")  # asked again, holding the refused name
        self.answer_box("Replace Set?", "Return")  # keeping is the default
        self.assertEqual(earlier.read_bytes(), b"an earlier set")
        self.assertEqual(sorted(p.name for p in self.work.iterdir()), ["Eagle_1.png", "res"])
        self.assertFalse(self.widget_log.exists())
        self.close_and_expect_clean_end(self.window)

    def test_keys_given_while_the_set_widget_runs_are_dropped(self):
        # "ZEV Set Widget" is the last control in the tab chain.
        self.focus_and_press("shift+Tab")
        before = self.settled_screenshot()
        self.key("space")
        wait_for("the set widget to start", self.widget_log.exists)

        def greyed():
            return self.x.screenshot(self.window).rgba != before.rgba
        wait_for("the greyed window", greyed)
        # Were they applied later, space would start the widget again and Tab, Home
        # would take the first slider, "Stripe Height:", to 0.
        self.key("space", "Tab", "Home")
        wait_for("the set widget to end", lambda: "ended" in self.widget_log.read_text(),
                 timeout=WIDGET_SECONDS + 10)
        wait_for("the window as it was", lambda: self.x.screenshot(self.window).rgba
                 == before.rgba)
        self.wait_for_previews(self.window, {}, "the default previews after the widget")
        self.assertEqual(self.widget_log.read_text(), "started\nended\n")
        self.close_and_expect_clean_end(self.window)


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--creator", required=True)
    parser.add_argument("--render", required=True)
    arguments, rest = parser.parse_known_args()
    test_window.CREATOR = Path(arguments.creator).resolve()
    test_window.RENDER = Path(arguments.render).resolve()
    for tool in ("xdotool", "import") + (() if os.environ.get("DISPLAY") else ("Xvfb",)):
        if not shutil.which(tool):
            sys.exit(f"test_window_reports: {tool} is not installed")
    unittest.main(argv=[sys.argv[0]] + rest, defaultTest="WindowReportsTest")
