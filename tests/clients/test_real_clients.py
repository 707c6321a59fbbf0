"""Our output read back by programs nobody here wrote. The game installed through Launcher.exe from
a disc in CD-ROM drive m: (client_player answers the windows) is named by Wine's own list of
installed programs (`wine uninstaller --list`), and lnkinfo (Debian liblnk-utils) reads the
Start-menu and desktop shortcuts that the install log names with the target, working folder and
description the install meant. After Uninstall in the launcher the list no longer names the game,
and the shortcuts and the game folder are gone.
Run by CTest in the test prefix (WINEPREFIX set): python3 test_real_clients.py BUILD_DIR"""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tools"))
import iffstrings  # noqa: E402

BUILD = None  # set from the command line
GAME_KEY = r"HKLM\Software\Brightmoor\Talvorn Ashkeld OEM"
UNINSTALL_KEY = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Talvorn Ashkeld OEM"
LIST_LINE = "Talvorn Ashkeld OEM|||Talvorn Ashkeld OEM"  # display name|||key name
# The shell folders the install writes into, below the prefix's drive C:.
PROGRAM_GROUP = "drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Brightmoor"
DESKTOP_LINK = "drive_c/users/Public/Desktop/Ashkeld.lnk"
# The game's files on the disc, below the build folder, and its install lists.
DISC_FILES = {
    "Launcher.exe": "Launcher.exe",
    "install.iff": "install.iff",
    "game/Ashkeld.exe": "Companions/Ashkeld.exe",
    "game/uninstal.exe": "Uninstall/uninstal.exe",
    "game/gl_6.dll": "Companions/gl_6.dll",
}
GAME_LIST = b'game\\Ashkeld.exe ""\r\nLauncher.exe ""\r\ninstall.iff ""\r\ngame\\uninstal.exe ""\r\ngame\\gl_6.dll ""\r\n'
PROGRAMS_LIST = b'"install\\Ashkeld ReadMe.txt" ""\r\n'


def run(*command, timeout=120):
    """Exit code, output and error output of a program; Wine's output goes through files, never
    a pipe that Wine's background processes could keep open."""
    with tempfile.TemporaryFile("w+") as output, tempfile.TemporaryFile("w+") as errors:
        code = subprocess.run(command, stdin=subprocess.DEVNULL, stdout=output, stderr=errors, cwd=BUILD,
                              timeout=timeout).returncode
        output.seek(0)
        errors.seek(0)
        return code, output.read(), errors.read()


def installed_programs():
    return [line.strip() for line in run("wine", "uninstaller", "--list")[1].splitlines()]


def lnkinfo(path):
    """The fields of the link information and the list of what the shortcut contains."""
    code, output, errors = run("lnkinfo", path)
    if code != 0:
        raise AssertionError(f"lnkinfo failed on {path}:\n{output}{errors}")
    fields, contains = {}, set()
    for line in output.splitlines():
        if line.startswith("\tContains "):
            contains.add(line[len("\tContains "):])
        elif line.startswith("\t") and not line.startswith("\t\t") and ": " in line:
            name, value = line.strip().split(":", 1)
            fields.setdefault(name.strip(), value[1:])
    return fields, contains


def strings():
    with open(os.path.join(BUILD, "install.iff"), "rb") as iff:
        return [text.decode("cp1252") for text in iffstrings.read_iff(iff.read())]


class RealClientsTest(unittest.TestCase):
    def setUp(self):
        self.prefix = os.environ.get("WINEPREFIX")
        self.assertTrue(self.prefix, "run through scripts/test.sh, which sets WINEPREFIX")
        self.disc = os.path.realpath(os.path.join(self.prefix, "dosdevices", "m:"))
        self.work = tempfile.mkdtemp(prefix="real-clients-")
        self.game = os.path.join(self.work, "Ashkeld OEM")
        self.game_win = "Z:" + self.game.replace("/", "\\") + "\\"
        self.forget_the_game()
        self.write_disc()

    def tearDown(self):
        self.forget_the_game()
        shutil.rmtree(self.work, ignore_errors=True)

    def forget_the_game(self):
        for key in (GAME_KEY, UNINSTALL_KEY):
            run("wine", "reg", "delete", key, "/f")
        shutil.rmtree(os.path.join(self.prefix, PROGRAM_GROUP), ignore_errors=True)
        if os.path.lexists(os.path.join(self.prefix, DESKTOP_LINK)):
            os.remove(os.path.join(self.prefix, DESKTOP_LINK))
        for name in os.listdir(self.disc):
            path = os.path.join(self.disc, name)
            shutil.rmtree(path) if os.path.isdir(path) else os.remove(path)

    def write_disc(self):
        for on_disc, built in DISC_FILES.items():
            os.makedirs(os.path.dirname(os.path.join(self.disc, on_disc)), exist_ok=True)
            shutil.copyfile(os.path.join(BUILD, built), os.path.join(self.disc, on_disc))
        os.makedirs(os.path.join(self.disc, "install"), exist_ok=True)
        for size in ("minimum", "medium", "maximum"):
            with open(os.path.join(self.disc, "install", size + ".cfg"), "wb") as out:
                out.write(GAME_LIST)
        with open(os.path.join(self.disc, "install", "programs.cfg"), "wb") as out:
            out.write(PROGRAMS_LIST)
        shutil.copyfile(os.path.join(ROOT, "scripts", "disc", "readme.txt"),
                        os.path.join(self.disc, "install", "Ashkeld ReadMe.txt"))

    def player(self, *arguments):
        code, output, errors = run("wine", os.path.join(BUILD, "tests", "client_player.exe"), *arguments)
        self.assertEqual(code, 0, output + errors)

    def shortcuts(self):
        """The shortcuts the install log names, as Unix paths."""
        with open(os.path.join(self.game, "install.log"), encoding="cp1252") as log:
            named = [line[len("shortcut "):].rstrip("\r\n") for line in log if line.startswith("shortcut ")]
        return {path: run("winepath", "-u", path)[1].strip() for path in named}

    def test_install_is_seen_by_the_list_and_lnkinfo_until_uninstalled(self):
        self.player("install", "M:\\", self.game_win)
        self.assertIn(LIST_LINE, installed_programs())  # Wine's list names the game

        shortcuts = self.shortcuts()
        places = sorted("\\".join(path.split("\\")[-3:]) for path in shortcuts)
        self.assertEqual(places, ["Brightmoor\\KT Ashkeld OEM\\Talvorn Ashkeld.lnk", "Public\\Desktop\\Ashkeld.lnk"])
        text = strings()
        folder = self.game_win.rstrip("\\")
        meant = {"Talvorn Ashkeld.lnk": ("Launcher.exe", text[11]), "Ashkeld.lnk": ("Ashkeld.exe", text[10])}
        for windows_path, unix_path in shortcuts.items():
            target, description = meant[windows_path.rsplit("\\", 1)[1]]
            fields, contains = lnkinfo(unix_path)
            with self.subTest(shortcut=windows_path):
                self.assertEqual(fields.get("Local path"), self.game_win + target)
                self.assertEqual(fields.get("Working directory"), folder)  # the game folder, no backslash
                self.assertEqual(fields.get("Description"), description)
                self.assertNotIn("a command line arguments string", contains)  # nothing else set
                self.assertNotIn("an icon location string", contains)

        self.player("uninstall", self.game_win)
        self.assertNotIn(LIST_LINE, installed_programs())  # and no longer once it is removed
        for unix_path in shortcuts.values():
            self.assertFalse(os.path.lexists(unix_path), unix_path)
        self.assertFalse(os.path.exists(self.game))

    # Wine's list starts the entry's command from its own current folder, as Windows' list does:
    # uninstal.exe started without arguments finds the game folder from its own file name.
    def test_the_list_removes_the_game_with_our_uninstaller(self):
        self.player("install", "M:\\", self.game_win)
        self.player("remove", self.game_win)
        self.assertNotIn(LIST_LINE, installed_programs())


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit("usage: test_real_clients.py BUILD_DIR")
    BUILD = sys.argv.pop(1)
    unittest.main()
