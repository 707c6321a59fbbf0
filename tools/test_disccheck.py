"""Tests of the disc checker on small discs made here: a sound one, and one broken in each way
the checker must report. Run: python3 tools/test_disccheck.py PATH_TO_DISCCHECK"""

import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import iffstrings  # noqa: E402

SHIPPED = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "data", "install-strings.txt")
CHECKER = None  # set from the command line

MACHINE_I386 = 0x14C
MACHINE_AMD64 = 0x8664


def pe_image(library=False, machine=MACHINE_I386, magic=0x10B, subsystem=2, exports=()):
    """A minimal PE image: headers, one section holding the export table when there is one."""
    names = [name.encode("ascii") + b"\0" for name in exports]
    section_rva, section_offset = 0x1000, 0x200
    table = bytearray(40)
    name_array = 40
    strings = name_array + 4 * len(names)
    pointers, text = b"", b""
    for name in names:
        pointers += struct.pack("<I", section_rva + strings + len(text))
        text += name
    struct.pack_into("<II", table, 24, len(names), len(names))
    struct.pack_into("<I", table, 32, section_rva + name_array)
    section = bytes(table) + pointers + text
    optional = bytearray(224)
    struct.pack_into("<H", optional, 0, magic)
    struct.pack_into("<H", optional, 68, subsystem)
    struct.pack_into("<I", optional, 92, 16)
    if names:
        struct.pack_into("<II", optional, 96, section_rva, len(section))
    characteristics = 0x0102 | (0x2000 if library else 0)
    coff = struct.pack("<HHIIIHH", machine, 1, 0, 0, 0, len(optional), characteristics)
    header = struct.pack("<8sIIIIIIHHI", b".edata", len(section), section_rva, len(section), section_offset,
                         0, 0, 0, 0, 0x40000040)
    dos = bytearray(64)
    dos[0:2] = b"MZ"
    struct.pack_into("<I", dos, 0x3C, 64)
    image = bytes(dos) + b"PE\0\0" + coff + bytes(optional) + header
    return image + bytes(section_offset - len(image)) + section


RENDERER = pe_image(library=True, exports=("CreateGl", "DestroyGl", "InitGl"))

# The sound disc: path -> content.
LISTS = {
    "install/minimum.cfg": b"// smallest\r\nLauncher.exe \"\"\r\ndata\\a.dat data\r\n",
    "install/medium.cfg": b"Launcher.exe \"\"\ndata\\a.dat data\ndata\\b.dat data\n",
    "install/maximum.cfg": b"Launcher.exe \"\"\ndata\\a.dat data\ndata\\b.dat data\n\"data\\big map.dat\" data\n"
                           b"renderers\\GL_1.DLL \"\"\n",
    "install/programs.cfg": b"install\\readme.txt \"\"\n",
}
FILES = {
    "Launcher.exe": pe_image(),
    "Setup.exe": pe_image(subsystem=3),
    "data/a.dat": b"a" * 1000,
    "data/b.dat": b"b" * 2000,
    "data/big map.dat": b"c" * 3000,
    "renderers/gl_1.dll": RENDERER,
    "install/readme.txt": b"hello",
}


def shipped_strings():
    return iffstrings.parse_source(iffstrings.read_text(SHIPPED), SHIPPED)


def write(root, path, content):
    full = os.path.join(root, path)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, "wb") as out:
        out.write(content)


def strings_with(number, text):
    strings = shipped_strings()
    strings[number] = text
    return iffstrings.build_iff(strings)


def sparse(root, path, size):
    write(root, path, b"")
    os.truncate(os.path.join(root, path), size)


# Each broken disc: what is changed on the sound disc, and the report's error lines.
BROKEN = [
    ("entry without a destination", lambda d: write(d, "install/minimum.cfg", b"Launcher.exe \"\"\ndata\\a.dat"),
     ["install\\minimum.cfg: (CFGP (2)) ConfigParser::load !getnextsrcdestfile (line 2)"]),
    ("lone slash", lambda d: write(d, "install/medium.cfg", b"Launcher.exe \"\"\n/ data\n"),
     ["install\\medium.cfg: (CFGP (1)) ConfigParser::load file 'install\\medium.cfg' found bad token '/ data\\n'"]),
    ("comment without a final line feed", lambda d: write(d, "install/programs.cfg", b"// the group"),
     ["install\\programs.cfg: (CFGP (1)) ConfigParser::load file 'install\\programs.cfg' found bad token '(null)'"]),
    ("destination leaving the install folder",
     lambda d: write(d, "install/maximum.cfg", b"Launcher.exe \"\"\ndata\\a.dat ..\n"),
     ["install\\maximum.cfg: (CFGP (3)) ConfigParser::load !bad destination path '..' (line 2)"]),
    ("source on another drive", lambda d: write(d, "install/minimum.cfg", b"C:\\Windows\\win.ini \"\"\n"),
     ["install\\minimum.cfg: (CFGP (3)) ConfigParser::load !bad source path 'C:\\Windows\\win.ini' (line 1)"]),
    ("listed files missing", lambda d: (os.remove(os.path.join(d, "data/b.dat")),
                                        os.remove(os.path.join(d, "data/big map.dat"))),
     ["install\\medium.cfg line 3: data\\b.dat is not on the disc",
      "install\\maximum.cfg line 3: data\\b.dat is not on the disc",
      "install\\maximum.cfg line 4: data\\big map.dat is not on the disc"]),
    ("listed folder", lambda d: write(d, "install/programs.cfg", b"install \"\"\n"),
     ["install\\programs.cfg line 1: install is not a file"]),
    ("list missing", lambda d: os.remove(os.path.join(d, "install/medium.cfg")),
     ["install\\medium.cfg is not on the disc"]),
    ("empty string", lambda d: write(d, "install.iff", strings_with(51, b"")),
     ["install.iff: string 51 (mainInstallLabel: main dialog, first button while the game is not installed) "
      "is empty"]),
    ("missing string", lambda d: write(d, "install.iff", iffstrings.build_iff(shipped_strings()[:-1])),
     ["install.iff: string 193 (linkInTheWayText: message when the chosen install folder holds a link where the "
      "install would write, first line (the link's path follows on its own line, then installCancelledText)) "
      "is missing"]),
    ("strings file not an IFF file", lambda d: write(d, "install.iff", b"RIFF\0\0\0\4WAVE"),
     ["install.iff: root != FORM"]),
    ("strings file without its text chunk",
     lambda d: write(d, "install.iff", iffstrings.form(b"DATA", [iffstrings.form(b"LANG", [])])),
     ["install.iff: seekChunk('TEXT') end of data region"]),
    ("strings file missing", lambda d: os.remove(os.path.join(d, "install.iff")),
     ["install.iff is not on the disc"]),
    ("renderer without a card number", lambda d: os.rename(os.path.join(d, "renderers/gl_1.dll"),
                                                           os.path.join(d, "renderers/GL_x.dll")),
     ["install\\maximum.cfg line 5: renderers\\GL_1.DLL is not on the disc",
      "renderers\\GL_x.dll: no usable card number in the name"]),
    ("renderer without two entry points",
     lambda d: write(d, "renderers/gl_1.dll", pe_image(library=True, exports=("CreateGl", "InitGlx"))),
     ["renderers\\gl_1.dll: no entry point DestroyGl", "renderers\\gl_1.dll: no entry point InitGl"]),
    ("renderer that is a program", lambda d: write(d, "renderers/gl_1.dll", pe_image()),
     ["renderers\\gl_1.dll: a program, not a library"]),
    ("64-bit program", lambda d: write(d, "Setup.exe", pe_image(machine=MACHINE_AMD64)),
     ["Setup.exe: not a 32-bit x86 program"]),
    ("PE32+ program", lambda d: write(d, "Setup.exe", pe_image(magic=0x20B)),
     ["Setup.exe: not a 32-bit program (no PE32 optional header)"]),
    ("text named like a program", lambda d: write(d, "readme.exe", b"MZ, then text" + b" " * 100),
     ["readme.exe: not a Windows program (no PE header)"]),
    ("library named like a program", lambda d: write(d, "tools.exe", RENDERER),
     ["tools.exe: a library, not a program"]),
    ("native program", lambda d: write(d, "Setup.exe", pe_image(subsystem=1)),
     ["Setup.exe: not a Windows GUI or console program"]),
    ("launcher missing", lambda d: os.remove(os.path.join(d, "Launcher.exe")),
     ["Launcher.exe is not on the disc", "install\\minimum.cfg line 2: Launcher.exe is not on the disc",
      "install\\medium.cfg line 1: Launcher.exe is not on the disc",
      "install\\maximum.cfg line 1: Launcher.exe is not on the disc"]),
    ("too large for any CD", lambda d: sparse(d, "movies/long.avi", 360000 * 2048),
     ["the disc does not fit on a 700 MB CD (360,000 sectors)"]),
]


def run_checker(disc, *options):
    return subprocess.run([CHECKER, *options, disc], capture_output=True, text=True)


def errors(report):
    return [line[len("error: "):] for line in report.splitlines() if line.startswith("error: ")]


class DiscCheckTest(unittest.TestCase):
    def setUp(self):
        self.disc = tempfile.mkdtemp(prefix="disccheck-")
        for path, content in {**LISTS, **FILES}.items():
            write(self.disc, path, content)
        write(self.disc, "install.iff", iffstrings.build_iff(shipped_strings()))

    def tearDown(self):
        shutil.rmtree(self.disc)

    def test_sound_disc_passes_with_sizes_per_install_type(self):
        result = run_checker(self.disc)
        self.assertEqual(result.returncode, 0, result.stdout)
        lines = result.stdout.splitlines()
        # Names on the disc match the lists whatever their letter case (GL_1.DLL is gl_1.dll).
        renderer = len(RENDERER)
        self.assertEqual(lines[:5], [
            f"Minimum (install\\minimum.cfg): 2 files, {len(FILES['Launcher.exe']) + 1000:,} bytes",
            f"Medium (install\\medium.cfg): 3 files, {len(FILES['Launcher.exe']) + 3000:,} bytes",
            f"Full (install\\maximum.cfg): 5 files, {len(FILES['Launcher.exe']) + 6000 + renderer:,} bytes",
            "Start menu group (install\\programs.cfg): 1 file, 5 bytes",
            f"install.iff: {len(shipped_strings())} strings",
        ])
        self.assertIn("fits on a 650 MB CD (333,000 sectors) and a 700 MB CD (360,000 sectors)", lines)
        self.assertEqual(lines[-1], f"disccheck: {self.disc}: 0 errors, 0 warnings")

    def test_each_broken_disc_fails_with_its_report(self):
        for name, breaks, expected in BROKEN:
            with self.subTest(name):
                self.tearDown()
                self.setUp()
                breaks(self.disc)
                result = run_checker(self.disc)
                self.assertEqual(result.returncode, 1, result.stdout)
                self.assertEqual(errors(result.stdout), expected, result.stdout)
                self.assertEqual(result.stdout.splitlines()[-1],
                                 f"disccheck: {self.disc}: {len(expected)} error{'s' if len(expected) > 1 else ''}, "
                                 "0 warnings")

    def test_between_650_and_700_mb_is_a_warning(self):
        sparse(self.disc, "movies/long.avi", 340000 * 2048)
        result = run_checker(self.disc, "--quiet")
        self.assertEqual(result.returncode, 0, result.stdout)
        self.assertEqual(result.stdout.splitlines(), [
            "warning: the disc fits on a 700 MB CD but not on a 650 MB CD (333,000 sectors)",
            f"disccheck: {self.disc}: 0 errors, 1 warning"])

    def test_wrong_command_line(self):
        self.assertEqual(run_checker(os.path.join(self.disc, "Launcher.exe")).returncode, 2)
        self.assertEqual(subprocess.run([CHECKER], capture_output=True).returncode, 2)


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit("usage: test_disccheck.py PATH_TO_DISCCHECK")
    CHECKER = sys.argv.pop(1)
    unittest.main()
