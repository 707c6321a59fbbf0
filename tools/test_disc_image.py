"""The disc image: made by scripts/make-iso.sh from a checked disc folder, it reads back with the
same tool holding every file of the folder under its Joliet name, the volume label and the
AUTORUN.INF that starts the launcher, and a second ISO reader (isoinfo, from genisoimage) finds
the same names and label. The same folder gives the same bytes whenever and wherever the image is
made, every date in it the time of the commit. A folder that fails the disc checker gets no image.
Run: python3 tools/test_disc_image.py PATH_TO_DISCCHECK DISC_DIR"""

import filecmp
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
MAKE_ISO = os.path.join(ROOT, "scripts", "make-iso.sh")
CHECKER = DISC = None  # set from the command line


def make_iso(disc, iso):
    env = {key: value for key, value in os.environ.items() if key != "SOURCE_DATE_EPOCH"}
    return subprocess.run(["bash", MAKE_ISO, disc, iso], capture_output=True, text=True,
                          env={**env, "DISC_CHECK": CHECKER})


def xorriso(iso, *commands):
    """stdout of xorriso reading the image's Joliet tree."""
    result = subprocess.run(["xorriso", "-read_fs", "norock", "-indev", iso, *commands],
                            capture_output=True, text=True, check=True)
    return result.stdout


def isoinfo(iso, *options):
    return subprocess.run(["isoinfo", "-i", iso, *options], capture_output=True, text=True, check=True).stdout


def folder_files(disc, with_folders=False):
    files = set()
    for folder, folders, names in os.walk(disc):
        for name in names + (folders if with_folders else []):
            files.add("/" + os.path.relpath(os.path.join(folder, name), disc).replace(os.sep, "/"))
    return files


def copy_without_dates(source, destination):
    shutil.copyfile(source, destination)
    shutil.copymode(source, destination)


def commit_time():
    """The commit's time as the volume descriptor writes it (YYYYMMDDhhmmsscc, GMT)."""
    return subprocess.run(["git", "-C", ROOT, "log", "-1", "--format=%cd", "--date=format-local:%Y%m%d%H%M%S00"],
                          capture_output=True, text=True, check=True, env={**os.environ, "TZ": "UTC"}).stdout.strip()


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

    def test_second_reader_finds_the_same_names_and_label(self):
        self.assertEqual(make_iso(DISC, self.iso).returncode, 0)
        self.assertIn("Volume id: ASHKELD_1\n", isoinfo(self.iso, "-d"))
        for tree in ("-J", "-R"):  # the Joliet names Windows reads, the Rock Ridge names Unix reads
            listed = set(isoinfo(self.iso, tree, "-f").splitlines())
            self.assertEqual(listed, folder_files(DISC, with_folders=True), tree)

    def test_same_folder_gives_the_same_image_anywhere_and_any_time(self):
        self.assertEqual(make_iso(DISC, self.iso).returncode, 0)
        # A copy elsewhere, its files and folders made now (with their modes: Rock Ridge keeps the
        # execute bit), imaged a moment later.
        copy = os.path.join(self.work.name, "another", "place", "disc")
        shutil.copytree(DISC, copy, copy_function=copy_without_dates)
        again = os.path.join(self.work.name, "again.iso")
        self.assertEqual(make_iso(copy, again).returncode, 0)
        self.assertTrue(filecmp.cmp(self.iso, again, shallow=False))  # no date of the folder or the clock
        info = xorriso(self.iso, "-pvd_info")
        self.assertIn(f"Creation Time: {commit_time()}", info)  # the volume's dates are the commit's
        self.assertIn(f"Modif. Time  : {commit_time()}", info)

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
