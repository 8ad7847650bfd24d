#!/usr/bin/env python3
"""The desktop habits of the real zev-creator under X, driven from the keyboard.

With unsaved changes, closing the window asks Save / Discard / Cancel: Cancel keeps the
window as it was, Save asks for a name, writes the design and ends the program. Ctrl+O
asks the same: Cancel opens nothing, Discard goes on to the file chooser; with nothing
unsaved it asks nothing. A termination signal ends the program at once, unsaved changes
or not. The View menu's "Checkerboard Behind Previews" puts a light checkerboard under
the transparent pixels of the previews on screen and a one-pixel frame around each, and
the next run starts with it. A design file dragged onto the window (XDND, from a window
of the test's own) opens once the question is answered; a picture dropped on a picture
button, found on screen by the focus ring around it, is taken as the button's picture.

Reuses the X server, the screenshot comparison and the program start of test_window.py
and the dialog helpers of test_window_reports.py. Run by CTest with --creator and --render.
"""

import json
import signal
import struct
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
FOCUS_RING = (0x30, 0x8C, 0xC6)  # the highlight colour of Qt's Fusion style


class FileDrag:
    """Drags one file from a window of its own onto a point of the screen and drops it
    there, as a file manager does: the XDND protocol (version 5) over a connection of the
    test's own, answering the target's request for the file's URL."""

    def __init__(self, display):
        self.x = test_window.XConnection(display)
        setup = self.x.setup
        id_base = struct.unpack("<I", setup[4:8])[0]
        vendor_length, _, _, formats = struct.unpack("<HHBB", setup[16:22])
        screen = 32 + vendor_length + (-vendor_length % 4) + 8 * formats
        self.root = struct.unpack("<I", setup[screen:screen + 4])[0]
        self.source = id_base | 1
        # CreateWindow: an input-only window, never mapped, that owns the drag.
        self.x.request(struct.pack("<BBHIIhhHHHHII", 1, 0, 8, self.source, self.root,
                                   0, 0, 1, 1, 0, 2, 0, 0))
        self.atoms = {name: self.x.intern_atom(name) for name in (
            "XdndAware", "XdndSelection", "XdndEnter", "XdndPosition", "XdndStatus",
            "XdndDrop", "XdndFinished", "XdndLeave", "XdndActionCopy", "text/uri-list")}
        self.x.sock.settimeout(5 * test_window.PATIENCE)

    def close(self):
        self.x.sock.close()

    def send(self, window, kind, *data):
        event = struct.pack("<BBHII5I", 33, 32, 0, window, self.atoms[kind],
                            *(list(data) + [0] * (5 - len(data))))
        self.x.request(struct.pack("<BBHII", 25, 0, 11, window, 0) + event)  # SendEvent

    def next_event(self):
        """The next event, skipping replies and errors of requests that need none."""
        while True:
            data = self.x.receive(32)
            if data[0] == 1:
                self.x.receive(struct.unpack("<I", data[4:8])[0] * 4)
            elif data[0] != 0:
                return data

    def client_message(self, kind):
        while True:
            event = self.next_event()
            if event[0] & 0x7F == 33 and struct.unpack("<I", event[8:12])[0] == self.atoms[kind]:
                return struct.unpack("<5I", event[12:32])
            if event[0] & 0x7F == 30:
                self.answer_selection_request(event)

    def answer_selection_request(self, event):
        _, requestor, selection, target, prop = struct.unpack("<5I", event[8:28])
        if target == self.atoms["text/uri-list"]:
            prop = prop or target
            body = self.uri_list
            self.x.request(struct.pack("<BBHIIIB3xI", 18, 0, 6 + (len(body) + 3) // 4,
                                       requestor, prop, target, 8, len(body)) +
                           self.x.padded(body))  # ChangeProperty
        else:
            prop = 0
        notify = struct.pack("<BxHIIIII8x", 31, 0, 0, requestor, selection, target, prop)
        self.x.request(struct.pack("<BBHII", 25, 0, 11, requestor, 0) + notify)

    def drop(self, target, root_x, root_y, path):
        """Drops `path` on the window `target` at (root_x, root_y); returns whether the
        target accepted it."""
        self.uri_list = (Path(path).as_uri() + "\r\n").encode()
        # SetSelectionOwner of XdndSelection.
        self.x.request(struct.pack("<BxHIII", 22, 4, self.source, self.atoms["XdndSelection"], 0))
        self.send(target, "XdndEnter", self.source, 5 << 24, self.atoms["text/uri-list"])
        self.send(target, "XdndPosition", self.source, 0, (root_x << 16) | root_y, 0,
                  self.atoms["XdndActionCopy"])
        if not self.client_message("XdndStatus")[1] & 1:
            self.send(target, "XdndLeave", self.source)
            self.x.round_trip()
            return False
        self.send(target, "XdndDrop", self.source, 0, 0)
        self.client_message("XdndFinished")
        return True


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

    def drop_at(self, x, y, path):
        """Drags `path` onto (x, y) of the window and drops it there."""
        geometry = self.x.xdotool("getwindowgeometry", "--shell", self.window)
        position = dict(line.split("=") for line in geometry.splitlines())
        drag = FileDrag(self.x.display)
        try:
            return drag.drop(int(self.window), int(position["X"]) + x, int(position["Y"]) + y,
                             path)
        finally:
            drag.close()

    def drop_on_canvas(self, path):
        left, top = self.canvas_origin(self.x.screenshot(self.window))
        return self.drop_at(left + 400, top + 128, path)

    def focus_ring_after(self, keys):
        """Where the focus ring went when `keys` moved the focus: the box of the pixels
        that took its colour."""
        before = self.settled_screenshot()
        self.focus_and_press(*keys)
        wait_for("the focus to move", lambda: self.x.screenshot(self.window).rgba != before.rgba)
        after = self.settled_screenshot()
        ring = [(x, y) for y in range(after.height) for x in range(after.width)
                if after.at(x, y)[:3] == FOCUS_RING and before.at(x, y) != after.at(x, y)]
        self.assertTrue(ring, "no focus ring on screen")
        xs, ys = [x for x, _ in ring], [y for _, y in ring]
        return min(xs), min(ys), max(xs), max(ys)

    def test_the_focus_ring_shows_and_a_picture_dropped_on_its_button_is_taken(self):
        picture = self.temp / "dropped.png"
        test_window_reports.write_png(picture, 4, 4, (200, 30, 30, 255))
        # Focus starts on the first control; "Background Image" is the 18th.
        self.focus_and_press(*["Tab"] * 16)
        left, top, right, bottom = self.focus_ring_after(["Tab"])
        self.assertGreater(right - left, 40)
        self.assertGreater(bottom - top, 15)
        self.assertLess(bottom - top, 60, "a ring around one button")
        self.assertTrue(self.drop_at((left + right) // 2, (top + bottom) // 2, picture))
        self.wait_for_title(UNSAVED_TITLE)
        saved = self.temp / "with-picture.json"
        self.focus_and_press("ctrl+s")
        self.answer_file_dialog("Save Design", saved)
        wait_for("the saved design", saved.exists)
        self.assertEqual(json.loads(saved.read_text())["bg_image_path"], picture.name)
        self.close_and_expect_clean_end(self.window)

    def test_a_design_file_dropped_on_the_window_opens_asking_first(self):
        dropped = self.temp / "dropped.json"
        dropped.write_text(json.dumps({"stripe_width": 14}))
        picture = self.temp / "picture.png"
        test_window_reports.write_png(picture, 4, 4, (0, 0, 255, 255))
        self.change_the_design()
        self.assertFalse(self.drop_on_canvas(picture), "a picture is taken on its button only")
        self.assertTrue(self.drop_on_canvas(dropped))
        self.answer_box(QUESTION, "Tab", "space")  # Discard
        self.wait_for_title("dropped.json - ZEV creator")
        self.wait_for_previews(self.window, {"stripe_width": 14}, "the dropped design")
        self.close_and_expect_clean_end(self.window)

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
    test_window.run_window_tests("test_window_desktop", "DesktopTest")
