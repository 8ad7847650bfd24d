#!/usr/bin/env python3
"""A request to end zev-creator (SIGTERM, SIGINT, SIGHUP) while a sibling tool runs.

The tool is asked to end, and forced to when it has not within a few seconds; then the
editor ends as closing its window does: status 0, the unpacked support folder
(zev-creator-XXXXXX under $TMPDIR) of the packaged program removed. The tool's own files stay as it left them.
A stand-in "python" first on the search path plays the set widget: it writes a file of
its own and sleeps, ending when asked or, in one case, ignoring the request.

Uses the X server and helpers of test_window.py. Run by CTest with --creator and
--render (unused).
"""

import argparse
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import test_window  # noqa: E402
from test_window import PATIENCE, TITLE, wait_for  # noqa: E402

STAND_IN_PYTHON = """#!/bin/sh
case "$1" in
  *badgeboard.py)
    {ignoring}
    echo "written by the tool" > "{work}/tool-file.txt"
    echo $$ > "{pid_file}.part" && mv "{pid_file}.part" "{pid_file}"
    exec sleep 600 ;;
esac
exit 0
"""

# What the editor allows a tool that was asked to end, before forcing it.
GRACE_SECONDS = 2.5


class EndingSignalsTest(unittest.TestCase):
    def setUp(self):
        self.temp = Path(tempfile.mkdtemp(prefix="zev-ending-"))
        self.addCleanup(shutil.rmtree, self.temp, ignore_errors=True)
        self.x = test_window.XServer()
        self.addCleanup(self.x.stop)

    def run_case(self, ending, ignoring):
        case = self.temp / f"{ending.name}-{'ignoring' if ignoring else 'ending'}"
        work, tmpdir, bin_folder = case / "work", case / "tmp", case / "bin"
        for folder in (work, tmpdir, bin_folder):
            folder.mkdir(parents=True)
        pid_file = case / "tool.pid"
        python = bin_folder / "python"
        python.write_text(STAND_IN_PYTHON.format(
            ignoring="trap '' TERM INT HUP" if ignoring else "", work=work,
            pid_file=pid_file))
        python.chmod(0o755)
        env = dict(self.x.env(), TMPDIR=str(tmpdir), PATH=f"{bin_folder}:{os.environ['PATH']}")
        with open(case / "stderr.txt", "wb") as err:
            program = subprocess.Popen([str(test_window.CREATOR)], cwd=work, env=env,
                                       stdout=subprocess.DEVNULL, stderr=err)
        tool = None
        try:
            window = wait_for("the window", lambda: self.x.xdotool(
                "search", "--onlyvisible", "--name", f"^{TITLE}$"), timeout=20).split()[0]
            packaged = not (test_window.CREATOR.parent / "badgeboard.py").is_file()
            if packaged:
                unpacked = list(tmpdir.glob("zev-creator-*"))
                self.assertEqual(len(unpacked), 1, unpacked)

            # "ZEV Set Widget" is the last control in the tab chain.
            def start_widget():
                self.x.xdotool("windowfocus", "--sync", window)
                self.x.xdotool("key", "--delay", "20", "shift+Tab", "space")
                return wait_for_quietly(pid_file.exists, 2)
            wait_for("the set widget to start", start_widget)
            tool = int(pid_file.read_text())

            program.send_signal(ending)
            asked = time.monotonic()
            status = program.wait(timeout=GRACE_SECONDS + 10 * PATIENCE)
            took = time.monotonic() - asked
            stderr = (case / "stderr.txt").read_text(errors="replace")
            self.assertEqual(status, 0, stderr)
            self.assertFalse(process_lives(tool), "the tool still runs")
            if ignoring:
                self.assertGreaterEqual(took, GRACE_SECONDS, "forced before the grace period")
            if packaged:
                self.assertEqual(list(tmpdir.glob("zev-creator-*")), [], stderr)
            self.assertEqual((work / "tool-file.txt").read_text(), "written by the tool\n")
        finally:
            if program.poll() is None:
                program.kill()
                program.wait()
            if tool is not None and process_lives(tool):
                os.kill(tool, signal.SIGKILL)

    def test_a_request_to_end_ends_the_tool_then_the_editor_as_closing_does(self):
        for ending in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            with self.subTest(signal=ending.name):
                self.run_case(ending, ignoring=False)

    def test_a_tool_that_ignores_the_request_is_forced_to_end_after_a_grace_period(self):
        self.run_case(signal.SIGTERM, ignoring=True)


def wait_for_quietly(probe, seconds):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if probe():
            return True
        time.sleep(0.05)
    return False


def process_lives(pid):
    """Whether `pid` runs; a zombie that waits for its parent no longer does."""
    try:
        state = Path(f"/proc/{pid}/stat").read_text().rpartition(")")[2].split()[0]
    except (FileNotFoundError, ProcessLookupError, IndexError):
        return False
    return state != "Z"


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--creator", required=True)
    parser.add_argument("--render")
    arguments, rest = parser.parse_known_args()
    test_window.CREATOR = Path(arguments.creator).resolve()
    for tool in ("xdotool",) + (() if os.environ.get("DISPLAY") else ("Xvfb",)):
        if not shutil.which(tool):
            sys.exit(f"test_ending_signals: {tool} is not installed")
    unittest.main(argv=[sys.argv[0]] + rest)
