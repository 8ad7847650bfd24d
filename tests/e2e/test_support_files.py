#!/usr/bin/env python3
"""Where zev-creator finds its support files (the two sibling scripts and the arrows).

A build-tree program has copies beside its executable. The packaged program is one
file: copied alone into another folder and started from a third, it unpacks the
files into a new private directory under $TMPDIR, from which it runs the scripts, and
which goes when the program ends, also when SIGTERM, SIGINT or SIGHUP ends it.
Run by CTest with --creator (the program under test) and --render (unused).
"""

import argparse
import os
import signal
import shutil
import stat
import subprocess
import sys
import tempfile
import time
import unittest
from pathlib import Path

SUPPORT = Path(__file__).resolve().parents[2] / "support"
SUPPORT_FILES = ["badgeboard.py", "badgepress.py", "images/gui/left-arrow.png",
                 "images/gui/right-arrow.png"]
CREATOR = None


def beside_the_program(creator):
    return all((creator.parent / name).is_file() for name in SUPPORT_FILES)


class SupportFilesTest(unittest.TestCase):
    def assert_same_as_the_sources(self, folder):
        for name in SUPPORT_FILES:
            with self.subTest(file=name):
                self.assertEqual((folder / name).read_bytes(), (SUPPORT / name).read_bytes())

    def test_a_build_tree_program_has_them_beside_it(self):
        if not beside_the_program(CREATOR):
            self.skipTest("packaged program")
        self.assert_same_as_the_sources(CREATOR.parent)

    def test_the_packaged_program_unpacks_them_into_a_private_directory(self):
        if beside_the_program(CREATOR):
            self.skipTest("build-tree program")
        with tempfile.TemporaryDirectory(prefix="zev-packaged-") as temp:
            temp = Path(temp)
            release = temp / "release folder" / "zev-creator"
            release.parent.mkdir()
            shutil.copy2(CREATOR, release)
            tmpdir, work = temp / "tmp", temp / "work"
            tmpdir.mkdir()
            work.mkdir()
            env = dict(os.environ, TMPDIR=str(tmpdir), QT_QPA_PLATFORM="offscreen")
            program = subprocess.Popen([str(release)], cwd=work, env=env,
                                       stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
            try:
                unpacked = self.wait_for_unpacked(tmpdir, work, program)
                self.assertEqual(stat.S_IMODE(unpacked.stat().st_mode), 0o700)
                self.assert_same_as_the_sources(unpacked)
                self.assertIsNone(program.poll(), "the program ended by itself")
            finally:
                program.send_signal(signal.SIGKILL)
                program.wait()

    def test_ending_signals_close_the_program_and_remove_the_unpacked_files(self):
        if beside_the_program(CREATOR):
            self.skipTest("build-tree program")
        for ending in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            with self.subTest(signal=ending.name), \
                    tempfile.TemporaryDirectory(prefix="zev-signal-") as temp:
                tmpdir, work = Path(temp) / "tmp", Path(temp) / "work"
                tmpdir.mkdir()
                work.mkdir()
                env = dict(os.environ, TMPDIR=str(tmpdir), QT_QPA_PLATFORM="offscreen")
                program = subprocess.Popen([str(CREATOR)], cwd=work, env=env,
                                           stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
                try:
                    self.wait_for_unpacked(tmpdir, work, program)
                    program.send_signal(ending)
                    status = program.wait(timeout=60)
                finally:
                    if program.poll() is None:
                        program.kill()
                        program.wait()
                self.assertEqual(status, 0, program.stderr.read().decode(errors="replace"))
                self.assertEqual(list(tmpdir.glob("zev-creator-*")), [])

    def wait_for_unpacked(self, tmpdir, work, program):
        """The unpacked directory, once the window has made the game resource folder,
        which it does after unpacking."""
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline:
            if (work / "res/gui/maps/vehicles/decals/insignia").is_dir():
                found = list(tmpdir.glob("zev-creator-*"))
                self.assertEqual(len(found), 1, found)
                return found[0]
            if program.poll() is not None:
                self.fail(f"the program ended with {program.returncode}: "
                          f"{program.stderr.read().decode(errors='replace')}")
            time.sleep(0.1)
        self.fail("no support files were unpacked")


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--creator", required=True)
    parser.add_argument("--render")
    arguments, rest = parser.parse_known_args()
    CREATOR = Path(arguments.creator).resolve()
    unittest.main(argv=[sys.argv[0]] + rest)
