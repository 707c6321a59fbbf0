"""The disc image: made by scripts/make-iso.sh from a checked disc folder, it reads back with the
same tool holding every file of the folder under its Joliet name, the volume label and the
AUTORUN.INF that starts the launcher. A folder that fails the disc checker gets no image.
Run: python3 tools/test_disc_image.py PATH_TO_DISCCHECK DISC_DIR"""

import os
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
MAKE_ISO = os.path.join(ROOT, "scripts", "make-iso.sh")
CHECKER = DISC = None  # set from the command line


def make_iso(disc, iso):
    return subprocess.run(["bash", MAKE_ISO, disc, iso], capture_output=True, text=True,
                          env={**os.environ, "DISC_CHECK": CHECKER})


def xorriso(iso, *commands):
    """stdout of xorriso reading the image's Joliet tree."""
    result = subprocess.run(["xorriso", "-read_fs", "norock", "-indev", iso, *commands],
                            capture_output=True, text=True, check=True)
    return result.stdout


def folder_files(disc):
    files = set()
    for folder, _, names in os.walk(disc):
        for name in names:
            files.add("/" + os.path.relpath(os.path.join(folder, name), disc).replace(os.sep, "/"))
    return files


class DiscImageTest(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.TemporaryDirectory(prefix="disc-image-")
        self.iso = os.path.join(self.work.name, "Ashkeld.iso")

    def tearDown(self):
        self.work.cleanup()

    def test_image_holds_the_disc_with_its_label_and_autorun(self):
        result = make_iso(DISC, self.iso)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        listed = {line.strip("'") for line in xorriso(self.iso, "-find", "/", "-type", "f").splitlines()
                  if line.startswith("'/")}
        self.assertEqual(listed, folder_files(DISC))  # long names, blanks and letter case kept
        self.assertIn("Volume Id    : ASHKELD_1", xorriso(self.iso, "-pvd_info"))
        extracted = os.path.join(self.work.name, "AUTORUN.INF")
        xorriso(self.iso, "-osirrox", "on", "-extract", "/AUTORUN.INF", extracted)
        with open(extracted, "rb") as autorun:
            self.assertEqual(autorun.read(), b"[autorun]\r\nopen=Launcher.exe\r\nicon=Launcher.exe,0\r\n"
                                             b"label=Talvorn: Ashkeld\r\n")

    def test_disc_that_fails_the_checker_gets_no_image(self):
        empty = os.path.join(self.work.name, "empty")
        os.mkdir(empty)
        result = make_iso(empty, self.iso)
        self.assertEqual(result.returncode, 1)
        self.assertIn("error: Launcher.exe is not on the disc", result.stdout)
        self.assertFalse(os.path.exists(self.iso))


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit("usage: test_disc_image.py PATH_TO_DISCCHECK DISC_DIR")
    CHECKER, DISC = sys.argv.pop(1), sys.argv.pop(1)
    unittest.main()
