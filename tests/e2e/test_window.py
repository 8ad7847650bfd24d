#!/usr/bin/env python3
"""The real zev-creator in a real X server, driven from the keyboard as a person would.

The window comes up titled "ZEV creator" with the three previews of the default design
on screen, pixel for pixel what zev-render draws for the same design. Keys on the
focused "Stripe Height:" slider and on the "Use Transparent Background" check box change
the previews on screen to the renders of the changed design. Closing the window, with
nothing unsaved, ends the program with status 0, and the game resource folder is there.

Uses the X server named by DISPLAY, or starts Xvfb on a free display number and stops
it at the end. Needs xdotool and ImageMagick's import. Run by CTest with --creator and
--render.
"""

import argparse
import json
import os
import select
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import time
import unittest
import zlib
from pathlib import Path

CREATOR = None
RENDER = None

CANVAS_WIDTH, CANVAS_HEIGHT = 798, 256
CANVAS_MARGIN = 10
# A screen on which the window opens at its natural size.
SCREEN_WIDTH, SCREEN_HEIGHT = 1600, 1200
SLOT_LEFT = (0, 266, 532)
TITLE = "ZEV creator"
RESOURCE_FOLDER = "res/gui/maps/vehicles/decals/insignia"
# Tab stops from the first control ("Stripe Height:" slider) to "Use Transparent
# Background": the rest of the stripe group (6), the shape group (8), "Background Color".
TABS_TO_TRANSPARENT_BACKGROUND = 16


# A busy machine or a sanitizer build starts programs and repaints several times slower
# than an idle release build. Waiting longer costs nothing when things go well, so every
# wait allows this many times the time that an idle machine needs.
PATIENCE = 4


def wait_for(what, probe, timeout=15.0, interval=0.05):
    """Polls `probe` until it returns something true; fails after `timeout` seconds
    (times PATIENCE)."""
    timeout *= PATIENCE
    deadline = time.monotonic() + timeout
    while True:
        result = probe()
        if result:
            return result
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out after {timeout} s waiting for {what}")
        time.sleep(interval)


# ---------------------------------------------------------------- pictures

class Picture:
    """RGBA pixels, row by row."""

    def __init__(self, width, height, rgba):
        self.width, self.height, self.rgba = width, height, rgba

    def at(self, x, y):
        i = 4 * (y * self.width + x)
        return tuple(self.rgba[i:i + 4])


def read_png(path):
    """Decodes an 8-bit RGB or RGBA, non-interlaced PNG (what zev-render writes)."""
    data = Path(path).read_bytes()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", f"{path} is not a PNG file"
    pos, idat = 8, b""
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            assert depth == 8 and colour in (2, 6) and interlace == 0, f"{path}: unsupported PNG"
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    bpp = 4 if colour == 6 else 3
    raw = zlib.decompress(idat)
    stride = width * bpp
    previous = bytearray(stride)
    out = bytearray()
    for y in range(height):
        start = y * (stride + 1)
        kind, row = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            left = row[i - bpp] if i >= bpp else 0
            up = previous[i]
            up_left = previous[i - bpp] if i >= bpp else 0
            if kind == 1:
                row[i] = (row[i] + left) & 0xFF
            elif kind == 2:
                row[i] = (row[i] + up) & 0xFF
            elif kind == 3:
                row[i] = (row[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                p = left + up - up_left
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - up_left)
                predictor = left if pa <= pb and pa <= pc else up if pb <= pc else up_left
                row[i] = (row[i] + predictor) & 0xFF
        previous = row
        if bpp == 4:
            out += row
        else:
            for i in range(0, stride, 3):
                out += row[i:i + 3] + b"\xff"
    return Picture(width, height, out)


def read_ppm(data):
    """Decodes a binary PPM (P6, maxval 255) into an opaque Picture."""
    fields, pos = [], 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            pos = data.index(b"\n", pos)
            continue
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    assert fields[0] == b"P6" and fields[3] == b"255", "expected an 8-bit binary PPM"
    width, height = int(fields[1]), int(fields[2])
    rgb = data[pos + 1:pos + 1 + 3 * width * height]
    out = bytearray(4 * width * height)
    out[0::4], out[1::4], out[2::4] = rgb[0::3], rgb[1::3], rgb[2::3]
    out[3::4] = b"\xff" * (width * height)
    return Picture(width, height, out)


def over(pixel, background):
    """A straight-alpha pixel shown over an opaque background, as the canvas blends it."""
    r, g, b, a = pixel
    return tuple((c * a + bg * (255 - a) + 127) // 255 for c, bg in zip((r, g, b), background))


# ---------------------------------------------------------------- X

class XServer:
    """The X server named by DISPLAY when its screen holds the whole window, or an Xvfb
    of our own on a free display. On a smaller screen the window scrolls its content, and
    the canvas is not where the tests look for it."""

    def __init__(self):
        self.process = None
        # What the editor remembers between runs goes to a folder of this server's own,
        # so that nothing passes from one test to the next or from the user's settings.
        self.config_home = tempfile.mkdtemp(prefix="zev-settings-")
        self.display = os.environ.get("DISPLAY")
        if not self.display_holds_the_window():
            self.start_xvfb()

    @staticmethod
    def display_holds_the_window():
        """Whether DISPLAY names a screen of at least SCREEN_WIDTH x SCREEN_HEIGHT."""
        if not os.environ.get("DISPLAY") or not shutil.which("xdotool"):
            return False
        result = subprocess.run(["xdotool", "getdisplaygeometry"], capture_output=True,
                                check=False)
        size = result.stdout.decode().split()
        if result.returncode != 0 or len(size) != 2:
            return False
        return int(size[0]) >= SCREEN_WIDTH and int(size[1]) >= SCREEN_HEIGHT

    def start_xvfb(self):
        read_end, write_end = os.pipe()
        # -displayfd: Xvfb picks a free display number and writes it once it accepts clients.
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0",
             f"{SCREEN_WIDTH}x{SCREEN_HEIGHT}x24",
             "-nolisten", "tcp"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        # The number and its newline may come in two writes; closing the pipe before the
        # second one makes Xvfb give up.
        text, deadline = b"", time.monotonic() + 20
        try:
            while not text.endswith(b"\n") and time.monotonic() < deadline:
                ready, _, _ = select.select([read_end], [], [], 1)
                chunk = os.read(read_end, 64) if ready else b""
                if ready and not chunk:
                    break
                text += chunk
        finally:
            os.close(read_end)
        number = text.decode().strip() if text.endswith(b"\n") else ""
        if not number:
            self.stop()
            raise RuntimeError("Xvfb did not start")
        self.display = f":{number}"

    def stop(self):
        if self.process is not None:
            self.process.terminate()
            self.process.wait(timeout=10)
            self.process = None
        shutil.rmtree(self.config_home, ignore_errors=True)

    def env(self):
        env = dict(os.environ, DISPLAY=self.display, XDG_CONFIG_HOME=self.config_home)
        env.pop("QT_QPA_PLATFORM", None)
        return env

    def run(self, *command):
        return subprocess.run(command, env=self.env(), capture_output=True, check=False)

    def xdotool(self, *arguments):
        result = self.run("xdotool", *arguments)
        return result.stdout.decode().strip() if result.returncode == 0 else None

    def screenshot(self, window):
        result = self.run("import", "-window", window, "-depth", "8", "ppm:-")
        if result.returncode != 0:
            raise AssertionError(f"import failed: {result.stderr.decode().strip()}")
        return read_ppm(result.stdout)

    def close_window(self, window):
        """Asks the window to close, as a window manager's close button does: a
        WM_DELETE_WINDOW client message (xdotool's windowclose destroys it instead)."""
        with XConnection(self.display) as x:
            protocols = x.intern_atom("WM_PROTOCOLS")
            delete = x.intern_atom("WM_DELETE_WINDOW")
            wid = int(window)
            event = struct.pack("<BBHII5I", 33, 32, 0, wid, protocols, delete, 0, 0, 0, 0)
            x.request(struct.pack("<BBHII", 25, 0, 11, wid, 0) + event)  # SendEvent
            x.round_trip()


class XConnection:
    """Just enough of the X11 protocol to send client messages (and, in
    test_window_desktop.py, to drag a file)."""

    def __init__(self, display):
        host, _, number = display.rpartition(":")
        number = number.split(".")[0]
        if host in ("", "unix"):
            self.sock = socket.socket(socket.AF_UNIX)
            self.sock.connect(f"/tmp/.X11-unix/X{number}")
        else:
            self.sock = socket.create_connection((host, 6000 + int(number)))
        name, data = self.cookie(display)
        setup = struct.pack("<BxHHHHxx", 0x6C, 11, 0, len(name), len(data))
        self.sock.sendall(setup + self.padded(name) + self.padded(data))
        head = self.receive(8)
        if head[0] != 1:
            raise RuntimeError(f"X server refused the connection (status {head[0]})")
        self.setup = self.receive(struct.unpack("<H", head[6:8])[0] * 4)

    @staticmethod
    def cookie(display):
        if not shutil.which("xauth"):
            return b"", b""
        listed = subprocess.run(["xauth", "list", display], capture_output=True, check=False)
        for line in listed.stdout.decode().splitlines():
            parts = line.split()
            if len(parts) == 3 and parts[1] == "MIT-MAGIC-COOKIE-1":
                return parts[1].encode(), bytes.fromhex(parts[2])
        return b"", b""

    @staticmethod
    def padded(data):
        return data + b"\0" * (-len(data) % 4)

    def receive(self, size):
        data = b""
        while len(data) < size:
            chunk = self.sock.recv(size - len(data))
            if not chunk:
                raise RuntimeError("X server closed the connection")
            data += chunk
        return data

    def request(self, data):
        self.sock.sendall(data)

    def reply(self):
        data = self.receive(32)
        if data[0] == 0:
            raise RuntimeError(f"X error {data[1]}")
        return data + self.receive(struct.unpack("<I", data[4:8])[0] * 4)

    def intern_atom(self, name):
        body = self.padded(name.encode())
        self.request(struct.pack("<BBHHxx", 16, 0, 2 + len(body) // 4, len(name)) + body)
        return struct.unpack("<I", self.reply()[8:12])[0]

    def round_trip(self):
        self.request(struct.pack("<BxH", 43, 1))  # GetInputFocus
        self.reply()

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.sock.close()


# ---------------------------------------------------------------- the test

class WindowTest(unittest.TestCase):
    def setUp(self):
        self.failed = False  # keeps the temporary folder, with its screenshot, for a look
        self.temp = Path(tempfile.mkdtemp(prefix="zev-window-"))
        self.work = self.temp / "work"
        self.work.mkdir()
        self.x = XServer()
        self.addCleanup(self.x.stop)
        self.stderr_path = self.temp / "stderr.txt"
        with open(self.temp / "stdout.txt", "wb") as out, open(self.stderr_path, "wb") as err:
            self.program = subprocess.Popen([str(CREATOR)], cwd=self.work, env=self.x.env(),
                                            stdout=out, stderr=err)
        self.addCleanup(self.end_program)

    def end_program(self):
        if self.program.poll() is None:
            self.program.kill()
            self.program.wait()
        if not self.failed:
            shutil.rmtree(self.temp, ignore_errors=True)

    def render(self, design, columns):
        name = "_".join(f"{k}-{v}" for k, v in sorted(design.items())) or "default"
        design_file = self.temp / f"{name}.json"
        design_file.write_text(json.dumps(design))
        out = self.temp / f"{name}_{columns}.png"
        result = subprocess.run([str(RENDER), str(design_file), "--columns", str(columns),
                                 "--out", str(out)], capture_output=True, check=False)
        self.assertEqual(result.returncode, 0, result.stderr.decode())
        return read_png(out)

    def expected_previews(self, design):
        return [self.render(design, columns) for columns in (1, 2, 3)]

    def canvas_origin(self, shot):
        # The canvas sits centred at the bottom of the window, 10 pixels from its edge.
        return (shot.width - CANVAS_WIDTH) // 2, shot.height - CANVAS_MARGIN - CANVAS_HEIGHT

    def mismatch(self, shot, previews):
        """None when the canvas on screen shows `previews`, else the first difference."""
        left, top = self.canvas_origin(shot)
        background = shot.at(left + 256 + 5, top + 128)[:3]
        for gap in (256, 522, 788):
            for x in range(gap, gap + 10):
                for y in (0, 128, 255):
                    got = shot.at(left + x, top + y)[:3]
                    if got != background:
                        return f"gap pixel ({x}, {y}) of the canvas is {got}, not {background}"
        for slot, preview in enumerate(previews):
            for y in range(256):
                for x in range(256):
                    want = over(preview.at(x, y), background)
                    got = shot.at(left + SLOT_LEFT[slot] + x, top + y)[:3]
                    if got != want:
                        return (f"preview {slot + 1} at ({x}, {y}): screen {got}, "
                                f"render {want} (window {shot.width}x{shot.height})")
        return None

    def wait_for_previews(self, window, design, what, nudge=None):
        """Waits until the screen shows the previews of `design`; `nudge` is repeated
        every second meanwhile (an idempotent key that may be lost before focus)."""
        previews = self.expected_previews(design)
        last = {"error": None, "nudged": 0.0}

        def shows():
            if nudge and time.monotonic() - last["nudged"] > 1.0:
                nudge()
                last["nudged"] = time.monotonic()
            shot = self.x.screenshot(window)
            last["error"], last["shot"] = self.mismatch(shot, previews), shot
            return last["error"] is None

        try:
            wait_for(what, shows, timeout=15, interval=0.1)
        except AssertionError:
            saved = self.temp / "failed-screenshot.ppm"
            shot = last["shot"]
            header = f"P6 {shot.width} {shot.height} 255\n".encode()
            rgb = bytearray(3 * shot.width * shot.height)
            rgb[0::3], rgb[1::3], rgb[2::3] = shot.rgba[0::4], shot.rgba[1::4], shot.rgba[2::4]
            saved.write_bytes(header + rgb)
            self.failed = True
            self.fail(f"{what}: {last['error']} (screen saved to {saved})")

    def close_and_expect_clean_end(self, window):
        """Closes the window; the program must end at once, with status 0 and no failure."""
        self.x.close_window(window)
        try:
            status = self.program.wait(timeout=15 * PATIENCE)
        except subprocess.TimeoutExpired:
            self.failed = True
            self.fail("the program did not end after its window was closed")
        stderr = self.stderr_path.read_text()
        self.assertEqual(status, 0, stderr)
        self.assertNotIn("failed", stderr)

    def key(self, *keys):
        self.assertIsNotNone(self.x.xdotool("key", "--delay", "20", *keys))

    def test_previews_follow_the_controls_and_closing_ends_the_program(self):
        window = wait_for("the window", lambda: self.x.xdotool(
            "search", "--onlyvisible", "--name", f"^{TITLE}$"), timeout=20)
        window = window.split()[0]
        self.assertEqual(self.x.xdotool("getwindowname", window), TITLE)
        self.wait_for_previews(window, {}, "the default previews")

        # Focus starts on the first control, the "Stripe Height:" slider; Home takes it
        # to 0. The key is sent again until the window has the focus and it takes effect.
        def focus_and_press_home():
            self.x.xdotool("windowfocus", window)
            self.x.xdotool("key", "Home")

        self.wait_for_previews(window, {"stripe_height": 0}, "stripe height 0",
                               nudge=focus_and_press_home)
        self.key("End")
        self.wait_for_previews(window, {}, "stripe height back at 260")

        self.key(*["Tab"] * TABS_TO_TRANSPARENT_BACKGROUND, "space")
        self.wait_for_previews(window, {"use_transparent_bg": True},
                               "the transparent background")
        # Back to the defaults, so that nothing is unsaved and closing asks nothing.
        self.key("space")
        self.wait_for_previews(window, {}, "the defaults again")

        self.close_and_expect_clean_end(window)
        self.assertTrue((self.work / RESOURCE_FOLDER).is_dir())


def run_window_tests(name, default_test=None):
    """The main of a window test file: --creator and --render name the programs under test;
    the rest goes to unittest."""
    global CREATOR, RENDER
    parser = argparse.ArgumentParser()
    parser.add_argument("--creator", required=True)
    parser.add_argument("--render", required=True)
    arguments, rest = parser.parse_known_args()
    CREATOR = Path(arguments.creator).resolve()
    RENDER = Path(arguments.render).resolve()
    for tool in ("xdotool", "import", "Xvfb"):
        if not shutil.which(tool):
            sys.exit(f"{name}: {tool} is not installed")
    unittest.main(module="__main__", argv=[sys.argv[0]] + rest, defaultTest=default_test)


if __name__ == "__main__":
    run_window_tests("test_window")
