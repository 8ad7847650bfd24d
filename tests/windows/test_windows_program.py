#!/usr/bin/env python3
"""The Windows program, zev-creator.exe, under wine in a real X window, against the Linux build.

Its window is titled "ZEV creator" and shows the default previews exactly as the Linux
zev-render draws them. A design with a JPEG background, a PNG shape picture and both
weathering textures opened with Ctrl+O shows what the Linux zev-render renders from the
same file, and Ctrl+S writes a file that the Linux build renders to the same previews.
"Create Set" writes three PNGs with the Linux build's pixels and starts "python" from the
Windows search path (a stand-in python.exe) with the script path as its one argument,
although the folder the scripts are unpacked into holds a space and a letter that is not
ASCII; a status 1 is reported as on Linux. A picture that cannot be decoded puts its
message on the canvas. Closing the window ends the program with status 0 and removes the
unpacked folder. The end of the session (WM_QUERYENDSESSION, WM_ENDSESSION) ends it too,
and with unsaved changes it asks first: Cancel refuses to end, Discard agrees.

Reuses the X server, screenshots and helpers of tests/e2e/. Needs wine, xdotool,
ImageMagick, and Xvfb unless DISPLAY names a screen that holds the whole window.
"""

import argparse
import concurrent.futures
import json
import os
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import unittest
import zlib
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "e2e"))
import test_window  # noqa: E402
import test_window_reports  # noqa: E402
from test_design_files import write_png  # noqa: E402
from test_window import TITLE, wait_for  # noqa: E402

WINE = "/usr/lib/wine/wine64"
WINDOWS_BUILD = None
LINUX_BUILD = None
# The whole run ends within this many seconds, whatever hangs.
RUN_LIMIT = 1200


def windows_path(path):
    """The path as a Windows program names it: wine shows the root folder as drive Z:."""
    return "Z:" + str(Path(path).resolve()).replace("/", "\\")


def wine_environment(prefix):
    # No offer to install wine's .NET and HTML engines into a new prefix: it would wait.
    return dict(os.environ, WINEPREFIX=str(prefix), WINEDEBUG="-all",
                WINEDLLOVERRIDES="mscoree=;mshtml=")


def set_windows_temporary_folder(prefix, folder):
    """Makes `folder` the user's temporary folder (TMP and TEMP) of the wine prefix, or
    with None the usual one again."""
    value = windows_path(folder) if folder else "%USERPROFILE%\\Temp"
    for name in ("TMP", "TEMP"):
        subprocess.run([WINE, "reg", "add", "HKCU\\Environment", "/v", name, "/t",
                        "REG_EXPAND_SZ", "/d", value, "/f"], env=wine_environment(prefix),
                       capture_output=True, check=True, timeout=120)


def pattern(width, height, alpha):
    return bytes(value for y in range(height) for x in range(width) for value in (
        (x * 37) % 256, (y * 53) % 256, ((x + y) * 11) % 256,
        ((x * 7 + y * 13) % 256) if alpha else 255))


def write_pattern_png(path, width, height, alpha):
    rows = pattern(width, height, alpha)
    stride = 4 * width
    raw = b"".join(b"\0" + rows[y * stride:(y + 1) * stride] for y in range(height))

    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body +
                struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))
    Path(path).write_bytes(b"\x89PNG\r\n\x1a\n" +
                           chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
                           chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def write_jpeg(path, width, height):
    """A photo-like JPEG, through ImageMagick."""
    png = Path(path).with_suffix(".source.png")
    write_pattern_png(png, width, height, alpha=False)
    subprocess.run(["convert", str(png), "-quality", "90", str(path)], check=True, timeout=60)
    png.unlink()


class WindowsProgramTest(test_window_reports.WindowReportsTest):
    # Cases of the Linux window tests that do not apply here as they stand.
    test_title_canvas_message_and_warning_box = None
    test_create_set_refuses_a_folder_part_and_asks_before_replacing = None
    test_keys_given_while_the_set_widget_runs_are_dropped = None
    test_create_set_tells_why_the_set_was_not_converted = None
    test_a_missing_picture_is_named_under_the_previews_and_create_set_asks_first = None
    # wine's font draws thinner strokes than Linux's.
    TEXT_DARKER_THAN = 160
    TEXT_PIXELS = 300
    # The status that the stand-in python.exe exits with, by test.
    STAND_IN_STATUS = {"test_a_failed_conversion_is_reported_as_on_linux": 1}
    # How long it sleeps after writing its record, by test.
    STAND_IN_SLEEP_MS = {"test_the_end_of_the_session_ends_a_running_tool_first": 600000}

    def setUp(self):
        self.failed = False
        self.prefix = Path(WINDOWS_BUILD) / "wine"
        self.windows_temp = Path(tempfile.mkdtemp(prefix="zev windows é-"))
        set_windows_temporary_folder(self.prefix, self.windows_temp)
        self.addCleanup(shutil.rmtree, self.windows_temp, ignore_errors=True)
        self.addCleanup(set_windows_temporary_folder, self.prefix, None)
        self.temp = Path(tempfile.mkdtemp(prefix="zev-windows-"))
        self.work = self.temp / "work"
        self.work.mkdir()
        self.stand_in_log = self.temp / "python-arguments.txt"
        self.x = test_window.XServer()
        self.addCleanup(self.x.stop)
        env = dict(self.x.env(), **{key: value for key, value in
                                    wine_environment(self.prefix).items()
                                    if key.startswith("WINE")})
        env["WINEPATH"] = windows_path(Path(WINDOWS_BUILD) / "tests" / "stand-in")
        env["ZEV_STAND_IN_LOG"] = windows_path(self.stand_in_log)
        env["ZEV_STAND_IN_STATUS"] = str(self.STAND_IN_STATUS.get(self._testMethodName, 0))
        if self._testMethodName in self.STAND_IN_SLEEP_MS:
            env["ZEV_STAND_IN_SLEEP_MS"] = str(self.STAND_IN_SLEEP_MS[self._testMethodName])
        self.stdout_path = self.temp / "stdout.txt"
        self.stderr_path = self.temp / "stderr.txt"
        with open(self.stdout_path, "wb") as out, open(self.stderr_path, "wb") as err:
            self.program = subprocess.Popen(
                [WINE, str(Path(WINDOWS_BUILD) / "zev-creator.exe")], cwd=self.work, env=env,
                stdout=out, stderr=err)
        self.addCleanup(self.end_program)
        # wine's first start in a prefix takes several seconds more.
        self.window = wait_for("the window", lambda: self.x.xdotool(
            "search", "--onlyvisible", "--name", f"^{TITLE}$"), timeout=60).split()[0]
        # wine centres the window, and with no window manager nothing keeps it on the
        # screen; a screenshot holds only the part on the screen.
        self.x.xdotool("windowmove", "--sync", self.window, "0", "0")
        self.wait_for_previews(self.window, {}, "the default previews")

    def answer_file_dialog(self, title, path):
        super().answer_file_dialog(title, windows_path(path))

    def unpacked_folders(self):
        return [p for p in self.windows_temp.iterdir() if p.name.startswith("zev-creator-")]

    def test_starts_titled_with_the_default_previews_and_ends_clean(self):
        self.assertEqual(self.title(), TITLE)
        unpacked = self.unpacked_folders()
        self.assertEqual(len(unpacked), 1)
        self.assertTrue((unpacked[0] / "badgepress.py").is_file())
        self.assertTrue((unpacked[0] / "images" / "gui" / "left-arrow.png").is_file())
        self.close_and_expect_clean_end(self.window)
        self.assertTrue((self.work / test_window.RESOURCE_FOLDER).is_dir())
        self.assertEqual(self.unpacked_folders(), [])

    def test_the_end_of_the_session_ends_it_as_closing_the_window_does(self):
        ended = subprocess.run(
            [WINE, str(Path(WINDOWS_BUILD) / "tests" / "end-session.exe"), TITLE],
            env=wine_environment(self.prefix), capture_output=True, timeout=120)
        self.assertEqual(ended.returncode, 0, ended.stderr.decode())
        self.assertEqual(self.program.wait(timeout=30 * test_window.PATIENCE), 0)
        self.assertNotIn("failed", self.stderr_path.read_text(errors="replace"))
        self.assertEqual(self.unpacked_folders(), [])

    def test_the_end_of_the_session_asks_about_unsaved_changes(self):
        def end_session(title, *answer):
            ending = subprocess.Popen(
                [WINE, str(Path(WINDOWS_BUILD) / "tests" / "end-session.exe"), title],
                env=wine_environment(self.prefix), stdout=subprocess.DEVNULL,
                stderr=subprocess.DEVNULL)
            try:
                self.answer_box("Save Changes?", *answer)
                return ending.wait(timeout=120)
            finally:
                if ending.poll() is None:
                    ending.kill()
                    ending.wait()

        self.focus_and_press("Home")
        self.wait_for_title(TITLE + "*")
        self.assertEqual(end_session(TITLE + "*", "Escape"), 1, "Cancel refuses to end")
        self.assertIsNone(self.program.poll())
        self.assertEqual(end_session(TITLE + "*", "Tab", "space"), 0, "Discard agrees")
        self.assertEqual(self.program.wait(timeout=30 * test_window.PATIENCE), 0)
        self.assertEqual(self.unpacked_folders(), [])

    def test_the_end_of_the_session_ends_a_running_tool_first(self):
        # "ZEV Set Widget" is the last control in the tab chain; the tool then sleeps.
        self.focus_and_press("shift+Tab")
        self.key("space")
        wait_for("the stand-in python's record", lambda: self.stand_in_log.exists()
                 and "--" in self.stand_in_log.read_text(encoding="utf-8"))
        ended = subprocess.run(
            [WINE, str(Path(WINDOWS_BUILD) / "tests" / "end-session.exe"), TITLE],
            env=wine_environment(self.prefix), capture_output=True, timeout=120)
        self.assertEqual(ended.returncode, 0, ended.stderr.decode())
        self.assertEqual(self.program.wait(timeout=30 * test_window.PATIENCE), 0)
        self.assertEqual(self.unpacked_folders(), [])
        record = self.stand_in_log.read_text(encoding="utf-8").splitlines()
        self.assertEqual(len(record), 2, record)  # the script and "--"; no "slept"
        self.assertTrue(record[0].lower().endswith("\\badgeboard.py"), record)

    def test_a_design_with_pictures_opens_as_linux_renders_it_and_saves_for_linux(self):
        folder = self.temp / "design folder é"
        (folder / "pics").mkdir(parents=True)
        write_jpeg(folder / "pics" / "photo.jpg", 301, 199)
        write_pattern_png(folder / "pics" / "logo.png", 45, 61, alpha=True)
        write_pattern_png(folder / "pics" / "dirt.png", 128, 96, alpha=False)
        write_pattern_png(folder / "pics" / "wear.png", 70, 70, alpha=True)
        design = folder / "badge.json"
        design.write_text(json.dumps({
            "use_bg_image": True, "bg_image_path": "pics/photo.jpg",
            "enable_image": True, "shape_image_path": "pics/logo.png", "shape_size": 50,
            "apply_dirt_effect": True, "texture_image_path": "pics/dirt.png",
            "dirt_intensity": 40,
            "apply_wear_effect_var": True, "wear_texture_path": "pics/wear.png",
            "wear_intensity": 30}), encoding="utf-8")

        self.window_key(self.window, "ctrl+o")
        self.answer_file_dialog("Open Design", design)
        self.wait_for_title("badge.json - ZEV creator")
        self.wait_for_previews(self.window, design, "the opened design")

        # Stripe height 0, saved over the file: the Linux build renders what is shown.
        self.focus_and_press("Home")
        self.wait_for_title("badge.json* - ZEV creator")
        self.window_key(self.window, "ctrl+s")
        self.wait_for_title("badge.json - ZEV creator")
        saved = json.loads(design.read_text(encoding="utf-8"))
        self.assertEqual(saved["stripe_height"], 0)
        self.assertEqual(saved["bg_image_path"], "pics/photo.jpg")
        self.wait_for_previews(self.window, design, "the saved design as Linux renders it")
        self.close_and_expect_clean_end(self.window)

    def created_set(self, box_title):
        self.press_create_set()
        self.type_into("File Name", "Eagle")
        self.answer_box(box_title, "Return")
        wait_for("the stand-in python's record", self.stand_in_log.exists)
        return self.stand_in_log.read_text(encoding="utf-8").splitlines()

    def assert_script_argument(self, arguments, script):
        self.assertEqual(len(arguments), 2, arguments)  # the script path, then "--"
        self.assertEqual(arguments[1], "--")
        unpacked = self.unpacked_folders()
        self.assertEqual(len(unpacked), 1)
        self.assertEqual(arguments[0].lower(), (windows_path(unpacked[0]) + "\\" + script).lower())

    def test_create_set_writes_the_linux_pixels_and_starts_python_from_the_search_path(self):
        arguments = self.created_set("Set Created")
        self.assert_script_argument(arguments, "badgepress.py")
        for columns in (1, 2, 3):
            written = test_window.read_png(self.work / f"Eagle_{columns}.png")
            self.assertEqual(written.rgba, self.render({}, columns).rgba, f"Eagle_{columns}.png")
        self.assertIn("Saved Eagle_3.png", self.stdout_path.read_text())
        self.close_and_expect_clean_end(self.window)

    def test_a_failed_conversion_is_reported_as_on_linux(self):
        arguments = self.created_set("Set Not Converted")
        self.assert_script_argument(arguments, "badgepress.py")
        lines = [line for line in self.stdout_path.read_text(encoding="utf-8").splitlines()
                 if line.startswith("Error running")]
        self.assertEqual(len(lines), 1, lines)
        self.assertRegex(lines[0], r"^Error running badgepress\.py: Command '\['python', '.*"
                                   r"badgepress\.py'\]' returned non-zero exit status 1\.$")
        self.close_and_expect_clean_end(self.window)

    def test_a_picture_that_cannot_be_decoded_shows_its_message_on_the_canvas(self):
        broken = self.temp / "broken.png"
        broken.write_text("this is no picture")
        design = self.temp / "design.json"
        design.write_text(json.dumps({"use_bg_image": True, "bg_image_path": "broken.png"}))
        self.window_key(self.window, "ctrl+o")
        self.answer_file_dialog("Open Design", design)
        self.answer_box("Opening a Design Failed", "Return")
        self.wait_for_title("design.json - ZEV creator")
        wait_for("the message on the canvas", self.shows_message)
        self.assertIn("broken.png", self.stderr_path.read_text(errors="replace"))

        write_png(broken, 8, 8, (30, 140, 200, 255))
        self.focus_and_press("Home")
        repaired = self.temp / "repaired.json"
        repaired.write_text(json.dumps({"use_bg_image": True, "bg_image_path": "broken.png",
                                        "stripe_height": 0}))
        self.wait_for_previews(self.window, repaired,
                               "the previews once the picture can be decoded")
        self.focus_and_press("End")  # the design as its file holds it: closing asks nothing
        self.wait_for_title("design.json - ZEV creator")
        self.close_and_expect_clean_end_after_reported_failures()


def pixel_digest(picture):
    """FNV-1a (64 bits) of the width, the height and every pixel's bytes, as render-digests
    prints it."""
    digest = 0xCBF29CE484222325
    for byte in struct.pack("<II", picture.width, picture.height) + bytes(picture.rgba):
        digest = ((digest ^ byte) * 0x100000001B3) & 0xFFFFFFFFFFFFFFFF
    return f"{digest:016x}"


class ConformanceTest(unittest.TestCase):
    """zev-render.exe renders the conformance designs, written as design files with their
    pictures beside them, to this machine's digests."""

    def test_zev_render_exe_gives_this_machines_digests(self):
        folder = Path(tempfile.mkdtemp(prefix="zev-conformance-"))
        self.addCleanup(shutil.rmtree, folder, ignore_errors=True)
        subprocess.run([str(LINUX_BUILD / "tests" / "conformance-files"), str(folder)],
                       check=True, timeout=300)
        expected = subprocess.run([str(LINUX_BUILD / "render-digests")], check=True,
                                  capture_output=True, timeout=300).stdout.decode().splitlines()
        designs = [line.split(" ", 1) for line in
                   (folder / "designs.txt").read_text(encoding="utf-8").splitlines()]
        out = folder / "out"
        out.mkdir()
        env = wine_environment(Path(WINDOWS_BUILD) / "wine")

        def render(number):
            return subprocess.run([WINE, str(Path(WINDOWS_BUILD) / "zev-render.exe"),
                                   windows_path(folder / f"design-{number}.json"),
                                   "--set", f"design-{number}"],
                                  cwd=out, env=env, capture_output=True, timeout=300)

        with concurrent.futures.ThreadPoolExecutor(max_workers=6) as pool:
            results = list(pool.map(render, [number for number, _ in designs]))
        got = []
        for (number, name), result in zip(designs, results):
            self.assertEqual(result.returncode, 0, f"{name}: {result.stderr.decode()}")
            for columns in (1, 2, 3):
                picture = test_window.read_png(out / f"design-{number}_{columns}.png")
                got.append(f"{name}/{columns} {pixel_digest(picture)}")
        self.assertEqual(len(got), len(expected))
        self.assertEqual(got, expected)


def main():
    global WINDOWS_BUILD, LINUX_BUILD
    parser = argparse.ArgumentParser()
    parser.add_argument("--linux-build", required=True)
    parser.add_argument("--windows-build", required=True)
    arguments, rest = parser.parse_known_args()
    WINDOWS_BUILD = Path(arguments.windows_build).resolve()
    LINUX_BUILD = Path(arguments.linux_build).resolve()
    test_window.RENDER = Path(arguments.linux_build).resolve() / "zev-render"
    test_window.CREATOR = WINDOWS_BUILD / "zev-creator.exe"
    needed = ["xdotool", "import"] + ([] if test_window.XServer.display_holds_the_window()
                                      else ["Xvfb"])
    missing = [tool for tool in needed if not shutil.which(tool)]
    if not os.access(WINE, os.X_OK):
        missing.append(WINE)
    if missing:
        sys.exit(f"test_windows_program: cannot run the Windows tests: {', '.join(missing)} "
                 "not installed")
    signal.signal(signal.SIGALRM, lambda *_: sys.exit(
        f"test_windows_program: the tests did not end within {RUN_LIMIT} s"))
    signal.alarm(RUN_LIMIT)
    unittest.main(argv=[sys.argv[0]] + rest,
                  defaultTest=["ConformanceTest", "WindowsProgramTest"])


if __name__ == "__main__":
    main()
