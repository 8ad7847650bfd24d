#!/usr/bin/env python3
"""The desktop habits of the real zev-creator under X, driven from the keyboard.

With unsaved changes, closing the window asks Save / Discard / Cancel: Cancel keeps the
window as it was, Save asks for a name, writes the design and ends the program. Ctrl+O
asks the same: Cancel opens nothing, Discard goes on to the file chooser; with nothing
unsaved it asks nothing. A termination signal ends the program at once, unsaved changes
or not. The View menu's "Checkerboard Behind Previews" puts a light checkerboard under
the transparent pixels of the previews on screen and a one-pixel frame around each, and
the next run starts with it. (Drops are tested offscreen with Qt's drop events, in
tests/ui/desktop_habits_test.cpp: xdotool cannot drive a drag between programs.)

Reuses the X server, the screenshot comparison and the program start of test_window.py
and the dialog helpers of test_window_reports.py. Run by CTest with --creator and --render.
"""

import argparse
import json
import os
import shutil
import signal
import subprocess
import sys
import time
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import test_window  # noqa: E402
import test_window_reports  # noqa: E402
from test_window import CANVAS_HEIGHT, SLOT_LEFT, TITLE, over, wait_for  # noqa: E402

UNSAVED_TITLE = TITLE + "*"
QUESTION = "Save Changes?"
CHECKER_SQUARE = 8
CHECKER_LIGHT, CHECKER_DARK = (0xFF, 0xFF, 0xFF), (0xD6, 0xD6, 0xD6)
FRAME = (0x7A, 0x7A, 0x7A)


def checker(x, y):
    return CHECKER_LIGHT if (x // CHECKER_SQUARE + y // CHECKER_SQUARE) % 2 == 0 else CHECKER_DARK


class DesktopTest(test_window_reports.WindowReportsTest):
    test_title_canvas_message_and_warning_box = None
    test_create_set_refuses_a_folder_part_and_asks_before_replacing = None
    test_keys_given_while_the_set_widget_runs_are_dropped = None

    def change_the_design(self):
        """Stripe height 0: focus starts on the "Stripe Height:" slider."""
        self.focus_and_press("Home")
        self.wait_for_title(UNSAVED_TITLE)
        self.wait_for_previews(self.window, {"stripe_height": 0}, "stripe height 0")

    def no_window(self, title, seconds=1.0):
        """True when no window titled `title` shows within `seconds`."""
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            if self.x.xdotool("search", "--onlyvisible", "--name", f"^{title}$"):
                return False
            time.sleep(0.1)
        return True

    def wait_for_end(self):
        try:
            return self.program.wait(timeout=15 * test_window.PATIENCE)
        except subprocess.TimeoutExpired:
            self.failed = True
            self.fail("the program did not end")

    def test_closing_with_unsaved_changes_asks_cancel_keeps_and_save_saves(self):
        self.change_the_design()
        self.x.close_window(self.window)
        self.answer_box(QUESTION, "Escape")  # Cancel
        self.assertEqual(self.title(), UNSAVED_TITLE)
        self.wait_for_previews(self.window, {"stripe_height": 0}, "the design kept")

        saved = self.temp / "kept.json"
        self.x.close_window(self.window)
        self.answer_box(QUESTION, "Return")  # Save, the default
        self.answer_file_dialog("Save Design", saved)
        self.assertEqual(self.wait_for_end(), 0, self.stderr_path.read_text())
        self.assertEqual(json.loads(saved.read_text())["stripe_height"], 0)

    def test_opening_with_unsaved_changes_asks_cancel_keeps_and_discard_goes_on(self):
        other = self.temp / "other.json"
        other.write_text(json.dumps({"stripe_width": 20}))
        self.change_the_design()
        self.focus_and_press("ctrl+o")
        self.answer_box(QUESTION, "Escape")  # Cancel
        self.assertTrue(self.no_window("Open Design"))
        self.assertEqual(self.title(), UNSAVED_TITLE)

        self.focus_and_press("ctrl+o")
        self.answer_box(QUESTION, "Tab", "space")  # Discard, beside Save
        self.answer_file_dialog("Open Design", other)
        self.wait_for_title("other.json - ZEV creator")
        self.wait_for_previews(self.window, {"stripe_width": 20}, "the opened design")

        # Nothing unsaved: straight to the chooser.
        self.focus_and_press("ctrl+o")
        self.answer_box("Open Design", "Escape")
        self.assertEqual(self.title(), "other.json - ZEV creator")
        self.close_and_expect_clean_end(self.window)

    def test_a_termination_signal_ends_without_a_question(self):
        self.change_the_design()
        self.program.send_signal(signal.SIGTERM)
        self.assertEqual(self.wait_for_end(), 0, self.stderr_path.read_text())

    def checkerboard_mismatch(self, shot, previews):
        """None when the canvas shows `previews` over the checkerboard, framed."""
        left, top = self.canvas_origin(shot)
        background = shot.at(left + 256 + 5, top + 128)[:3]
        for slot, preview in enumerate(previews):
            x0 = left + SLOT_LEFT[slot]
            for y in range(-1, CANVAS_HEIGHT + 1):
                for x in (-1, 256):
                    if shot.at(x0 + x, top + y)[:3] != FRAME:
                        return f"frame of preview {slot + 1} at ({x}, {y})"
            for y in range(0, 256, 3):
                for x in range(0, 256, 3):
                    want = over(preview.at(x, y), checker(x, y))
                    got = shot.at(x0 + x, top + y)[:3]
                    if got != want:
                        return f"preview {slot + 1} at ({x}, {y}): screen {got}, want {want}"
        if background == FRAME:
            return "no gap between the frames"
        return None

    def wait_for_checkerboard(self, window, design, what):
        previews = self.expected_previews(design)
        last = {}

        def shows():
            last["error"] = self.checkerboard_mismatch(self.x.screenshot(window), previews)
            return last["error"] is None
        try:
            wait_for(what, shows, timeout=15, interval=0.2)
        except AssertionError:
            self.fail(f"{what}: {last['error']}")

    def test_checkerboard_shows_transparency_on_screen_and_is_remembered(self):
        transparent = {"use_transparent_bg": True}
        self.focus_and_press(*["Tab"] * test_window.TABS_TO_TRANSPARENT_BACKGROUND, "space")
        self.wait_for_previews(self.window, transparent, "the transparent background")
        self.focus_and_press("alt+v", "Return")  # View, its first entry
        self.wait_for_checkerboard(self.window, transparent, "the checkerboard")
        self.focus_and_press("space")  # back to the defaults: nothing unsaved
        self.wait_for_checkerboard(self.window, {}, "the framed default previews")
        self.close_and_expect_clean_end(self.window)

        with open(self.temp / "stdout-2.txt", "wb") as out, \
                open(self.temp / "stderr-2.txt", "wb") as err:
            self.program = subprocess.Popen([str(test_window.CREATOR)], cwd=self.work,
                                            env=self.x.env(), stdout=out, stderr=err)
        self.window = self.find_window(TITLE)
        self.wait_for_checkerboard(self.window, {}, "the checkerboard in the next run")
        self.focus_and_press("alt+v", "Return")
        self.wait_for_previews(self.window, {}, "the plain previews once unticked")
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
            sys.exit(f"test_window_desktop: {tool} is not installed")
    unittest.main(argv=[sys.argv[0]] + rest, defaultTest="DesktopTest")
