#!/usr/bin/env python3
"""Design files and undo in the real zev-creator, driven from the keyboard under X.

A slider changed by a key, then Ctrl+S into a new file: the file renders with
zev-render exactly as the previews show. Ctrl+N brings back the defaults, Ctrl+O opens
the saved file again, and Ctrl+Z, Ctrl+Shift+Z and Ctrl+Y walk the previews back and
forth through those changes. A design with a picture beside it, in a folder other than
the working one, opened with Ctrl+O shows what zev-render renders from the same file.

Reuses the X server, the screenshot comparison and the program start of test_window.py.
Run by CTest with --creator and --render.
"""

import json
import struct
import subprocess
import sys
import unittest
import zlib
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import test_window  # noqa: E402
from test_window import TITLE, wait_for  # noqa: E402


def write_png(path, width, height, rgba):
    """A plain 8-bit RGBA PNG, every pixel `rgba`."""
    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body +
                struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))
    rows = b"".join(b"\0" + bytes(rgba) * width for _ in range(height))
    Path(path).write_bytes(b"\x89PNG\r\n\x1a\n" +
                           chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
                           chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


class DesignFileTest(test_window.WindowTest):
    # The window test's own case runs from its own file, not a second time from here.
    test_previews_follow_the_controls_and_closing_ends_the_program = None

    def render(self, design, columns):
        """`design` is a settings dict, or the Path of a design file rendered as it is,
        from a working directory of its own."""
        if not isinstance(design, Path):
            return super().render(design, columns)
        out = self.temp / f"{design.stem}_{columns}.png"
        elsewhere = self.temp / "render-here"
        elsewhere.mkdir(exist_ok=True)
        result = subprocess.run([str(test_window.RENDER), str(design), "--columns", str(columns),
                                 "--out", str(out)], cwd=elsewhere, capture_output=True,
                                check=False)
        self.assertEqual(result.returncode, 0, result.stderr.decode())
        return test_window.read_png(out)

    def find_window(self, title):
        found = wait_for(f'the window "{title}"', lambda: self.x.xdotool(
            "search", "--onlyvisible", "--name", f"^{title}$"), timeout=20)
        return found.split()[0]

    def answer_file_dialog(self, title, path):
        """Types `path` into the file dialog titled `title` and accepts it."""
        dialog = self.find_window(title)
        self.x.xdotool("windowfocus", "--sync", dialog)
        self.key("ctrl+a")
        self.assertIsNotNone(self.x.xdotool("type", "--delay", "10", str(path)))

        def closed():
            if not self.x.xdotool("search", "--onlyvisible", "--name", f"^{title}$"):
                return True
            self.x.xdotool("windowfocus", dialog)
            self.x.xdotool("key", "Return")  # again, should a completion list take the first
            return False

        wait_for(f'the dialog "{title}" to close', closed, timeout=15, interval=0.5)

    def window_key(self, window, *keys):
        self.x.xdotool("windowfocus", "--sync", window)
        self.key(*keys)

    def test_save_reset_open_undo_redo(self):
        window = self.find_window(TITLE)
        self.wait_for_previews(window, {}, "the default previews")

        def focus_and_press_home():
            self.x.xdotool("windowfocus", window)
            self.x.xdotool("key", "Home")

        self.wait_for_previews(window, {"stripe_height": 0}, "stripe height 0",
                               nudge=focus_and_press_home)

        saved = self.temp / "designs" / "saved.json"
        saved.parent.mkdir()
        self.window_key(window, "ctrl+s")
        self.answer_file_dialog("Save Design", saved)
        wait_for("the saved design file", saved.exists)
        written = json.loads(saved.read_text(encoding="utf-8"))
        self.assertEqual(len(written), 25)
        self.assertEqual(written["stripe_height"], 0)
        self.wait_for_previews(window, saved, "the previews as the saved file renders")

        self.window_key(window, "ctrl+n")
        self.wait_for_previews(window, {}, "the defaults after Ctrl+N")

        self.window_key(window, "ctrl+o")
        self.answer_file_dialog("Open Design", saved)
        self.wait_for_previews(window, {"stripe_height": 0}, "the opened design")

        steps = [("ctrl+z", {}, "open undone"),
                 ("ctrl+z", {"stripe_height": 0}, "reset undone"),
                 ("ctrl+z", {}, "slider undone"),
                 ("ctrl+shift+z", {"stripe_height": 0}, "slider redone"),
                 ("ctrl+y", {}, "reset redone"),
                 ("ctrl+y", {"stripe_height": 0}, "open redone")]
        for keys, design, what in steps:
            self.window_key(window, keys)
            self.wait_for_previews(window, design, what)

        self.close_and_expect_clean_end(window)

    def test_design_with_a_picture_beside_it_opens_as_zev_render_draws_it(self):
        window = self.find_window(TITLE)
        self.wait_for_previews(window, {}, "the default previews")
        folder = self.temp / "shared design"
        (folder / "pics").mkdir(parents=True)
        write_png(folder / "pics" / "bg.png", 16, 16, (20, 160, 90, 255))
        design = folder / "pictured.json"
        design.write_text(json.dumps({"use_bg_image": True, "bg_image_path": "pics/bg.png",
                                      "stripe_width": 20, "shape_type": "5-Point Star"}))

        self.window_key(window, "ctrl+o")
        self.answer_file_dialog("Open Design", design)
        self.wait_for_previews(window, design, "the opened design with its picture")
        self.close_and_expect_clean_end(window)


if __name__ == "__main__":
    test_window.run_window_tests("test_design_files", "DesignFileTest")
