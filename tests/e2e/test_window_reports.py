#!/usr/bin/env python3
"""What the real zev-creator shows in its window, under X, driven as a person would.

The title names the design file in use and marks unsaved changes. A design whose
picture cannot be decoded opens with a warning box, and the canvas tells why the
previews are missing until a refresh succeeds. "Create Set" refuses a name with a
folder part, says what a name may hold and asks again; a set that exists already is
kept unless the user chooses to replace it. While the set widget runs, the window is
greyed and keys given to it are dropped, not applied once the widget has ended.

While a picture that the design uses is missing, a line under the previews names it, and
"Create Set" asks first, keeping the design (creating nothing) unless told otherwise. A
set whose PNG files were saved but not converted says so in its box, with the DDS
script's own reason or, when no Python is found, that Python 3 must be installed. The
texts of boxes and of the line are read from the screen: selected with the mouse, they
are the X selection.

Reuses the X server, the screenshots and the helpers of test_window.py and
test_design_files.py. A stand-in "python" first on the search path plays the sibling
tools. Run by CTest with --creator and --render.
"""

import json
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
# the DDS script ends at once, failing with the reason in {press_reason} when that file is
# there. The program's search path holds this folder alone, so that without the stand-in
# no Python is found.
STAND_IN_PYTHON = """#!/bin/sh
PATH=/usr/bin:/bin
case "$1" in
  *badgeboard.py) echo started >> "{log}"; sleep {seconds}; echo ended >> "{log}" ;;
  *badgepress.py) if [ -e "{press_reason}" ]; then cat "{press_reason}" >&2; exit 1; fi ;;
esac
exit 0
"""


def selected_text(x, left, top, right, bottom):
    """Drags the mouse over a text from (left, top) to (right, bottom) and gives back the
    X selection that this makes, which is the text as the program shows it."""
    x.xdotool("mousemove", "--sync", str(left), str(top), "mousedown", "1",
              "mousemove", "--sync", str((left + right) // 2), str((top + bottom) // 2),
              "mousemove", "--sync", str(right), str(bottom), "mouseup", "1")
    read = subprocess.run(
        [sys.executable, "-c", "import tkinter; t = tkinter.Tk(); t.withdraw(); "
         "print(t.selection_get(selection='PRIMARY'), end='')"],
        env=x.env(), capture_output=True, text=True, timeout=20, check=False)
    return read.stdout


def box_text(x, box):
    """The text of the message box `box`, selected from its first line (right of the
    icon) past its end."""
    geometry = dict(line.split("=") for line in
                    x.xdotool("getwindowgeometry", "--shell", box).split())
    left, top = int(geometry["X"]), int(geometry["Y"])
    width, height = int(geometry["WIDTH"]), int(geometry["HEIGHT"])
    return selected_text(x, left + 62, top + 14, left + width - 5, top + height - 5)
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
        self.press_reason = self.temp / "press-reason.txt"
        python.write_text(STAND_IN_PYTHON.format(log=self.widget_log, seconds=WIDGET_SECONDS,
                                                 press_reason=self.press_reason))
        python.chmod(0o755)
        self.python = python
        self.x = test_window.XServer()
        self.addCleanup(self.x.stop)
        env = dict(self.x.env(), PATH=str(bin_folder))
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

    def read_box(self, title):
        """The text of the box titled `title`, once it is on screen."""
        box = self.find_window(re.escape(title))
        return wait_for(f'the text of the box "{title}"', lambda: box_text(self.x, box))

    def create_set(self, name):
        self.press_create_set()
        self.type_into("File Name", name)

    def test_create_set_tells_why_the_set_was_not_converted(self):
        folder = str(self.work.resolve())
        reason = 'badgepress: "Eagle_2.png": 4096 x 4096 pixels, more than 2048 x 2048'
        self.press_reason.write_text(reason + "\n")
        self.create_set("Eagle")
        text = self.read_box("Set Not Converted")
        for part in (f'were saved in the folder "{folder}"', "Eagle_1.png\nEagle_2.png\n",
                     "badgepress.py ended with status 1", "It said:\n" + reason):
            self.assertIn(part, text)
        self.answer_box("Set Not Converted", "Return")
        self.assertIn(reason + "\n", self.stderr_path.read_text())  # the terminal has it too

        self.python.unlink()  # now no Python is found on the search path
        self.focus_and_press("space")  # the focus is back on "Create Set"
        self.type_into("File Name", "Hawk")
        text = self.read_box("Set Not Converted")
        for part in (f'the set "Hawk" were saved in the folder "{folder}"', "Hawk_3.png",
                     "Python 3 must be installed and on the search path"):
            self.assertIn(part, text)
        self.answer_box("Set Not Converted", "Return")
        self.assertIn('Converting the set failed: the set "Hawk" was saved',
                      self.stderr_path.read_text())
        self.assertTrue(all((self.work / f"Hawk_{n}.png").exists() for n in (1, 2, 3)))
        self.close_and_expect_clean_end_after_reported_failures()

    def status_line(self, shot, height_without):
        """The strip that the window has grown by below the canvas: whether it holds text."""
        dark = 0
        for y in range(height_without - 10, shot.height):
            for x in range(shot.width):
                dark += max(shot.at(x, y)[:3]) < self.TEXT_DARKER_THAN
        return dark

    def test_a_missing_picture_is_named_under_the_previews_and_create_set_asks_first(self):
        background = self.work / "background.png"
        write_png(background, 8, 8, (30, 140, 200, 255))
        design = self.temp / "design.json"
        design.write_text(json.dumps({"use_bg_image": True, "bg_image_path": str(background)}))
        self.focus_and_press("ctrl+o")
        self.answer_file_dialog("Open Design", design)
        self.wait_for_title("design.json - ZEV creator")
        height_without = self.settled_screenshot().height

        background.unlink()
        self.focus_and_press("Home")  # a refresh, on the first slider
        wait_for("the window to grow by the line",
                 lambda: self.x.screenshot(self.window).height > height_without)
        shot = self.settled_screenshot()
        self.assertGreater(self.status_line(shot, height_without), self.TEXT_PIXELS // 10)
        geometry = dict(line.split("=") for line in
                        self.x.xdotool("getwindowgeometry", "--shell", self.window).split())
        left, top = int(geometry["X"]), int(geometry["Y"])
        canvas_left = left + (shot.width - CANVAS_WIDTH) // 2
        line_middle = top + (height_without + shot.height - 10) // 2
        line = selected_text(self.x, canvas_left + 24, line_middle,
                             canvas_left + CANVAS_WIDTH - 2, line_middle)
        # From the start of the text, whatever the width of the icon before it.
        self.assertIn(f'picture: Background Image "{background}". The design goes on', line)

        # Create Set asks first; Enter keeps the design and creates nothing.
        self.press_create_set()
        question = self.read_box("Create Set Without Picture?")
        self.assertIn(str(background), question)
        self.answer_box("Create Set Without Picture?", "Return")
        time.sleep(0.5)
        self.assertIsNone(self.x.xdotool("search", "--onlyvisible", "--name", "^File Name$"))
        self.assertEqual(sorted(p.name for p in self.work.iterdir()), ["res"])

        # The picture back, the next refresh takes the line away.
        write_png(background, 8, 8, (30, 140, 200, 255))
        self.focus_and_press("ctrl+z")  # a refresh, wherever the focus is
        self.wait_for_title("design.json - ZEV creator")
        wait_for("the line to go", lambda: self.status_line(
            self.x.screenshot(self.window), height_without) == 0)
        self.close_and_expect_clean_end(self.window)


if __name__ == "__main__":
    test_window.run_window_tests("test_window_reports", "WindowReportsTest")
