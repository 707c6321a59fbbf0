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

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SHIPPED = os.path.join(ROOT, "data", "install-strings.txt")
CERTS = os.path.join(ROOT, "certs")
TEST_ROOT = os.path.join(CERTS, "ashkeld-test-root.pem")
TEST_SIGNER = 'signed by "Ashkeld TEST Code Signing (not trusted, for tests only)", ' \
              'issued by "Ashkeld TEST Root (not trusted, for tests only)"'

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


def german_strings():
    return iffstrings.parse_source(iffstrings.read_text(SHIPPED.replace(".txt", "-de.txt")))


def two_languages(german, language=0x0407):
    """install.iff of the English table and GERMAN under LANGUAGE (None: no chunk LCID)."""
    return iffstrings.build_tables([(0x0409, 1252, shipped_strings()), (language, 1252, german)])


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
     ["install.iff: string 194 (optionsLanguageLabel: install options, label of the list of the disc's languages "
      "(shown when the disc has several)) is missing"]),
    ("strings file not an IFF file", lambda d: write(d, "install.iff", b"RIFF\0\0\0\4WAVE"),
     ["install.iff: root != FORM"]),
    ("strings file without its text chunk",
     lambda d: write(d, "install.iff", iffstrings.form(b"DATA", [iffstrings.form(b"LANG", [])])),
     ["install.iff: seekChunk('TEXT') end of data region"]),
    ("translation missing a string", lambda d: write(d, "install.iff", two_languages(german_strings()[:-1])),
     ["install.iff: table 2 (language 0407): string 194 (optionsLanguageLabel: install options, label of the list "
      "of the disc's languages (shown when the disc has several)) is missing"]),
    ("translation with an empty string",
     lambda d: write(d, "install.iff", two_languages(german_strings()[:72] + [b""] + german_strings()[73:])),
     ["install.iff: table 2 (language 0407): string 72 (mainUninstallLabel: main dialog, Uninstall button) "
      "is empty"]),
    ("two tables of one language", lambda d: write(d, "install.iff", two_languages(german_strings(), 0x0409)),
     ["install.iff: language 0409 has two tables"]),
    ("translation naming no language", lambda d: write(d, "install.iff", two_languages(german_strings(), None)),
     ["install.iff: table 2 names no language (chunk LCID)"]),
    ("language chunk of another size",
     lambda d: write(d, "install.iff", iffstrings.form(b"DATA", [iffstrings.form(b"LANG", [
         iffstrings.chunk(b"LCID", b"\x04\x09\x04"), iffstrings.chunk(b"TEXT", b"\0".join(shipped_strings()) + b"\0")])])),
     ["install.iff: readStrings 'LCID' of 3 bytes, not 4"]),
    ("language list naming a file not on the disc",
     lambda d: (write(d, "install.iff", two_languages(german_strings())),
                write(d, "install/0407/medium.cfg", b"install\\0407\\Liesmich.txt \"\"\r\n")),
     ["install\\0407\\medium.cfg line 1: install\\0407\\Liesmich.txt is not on the disc"]),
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

    def test_language_folders_and_a_table_of_several_languages_pass(self):
        write(self.disc, "install/0407/maximum.cfg", b"install\\0407\\Liesmich.txt \"\"\r\n")
        write(self.disc, "install/0407/Liesmich.txt", "Hinweise zur deutschen Fassung".encode("cp1252"))
        write(self.disc, "install/0415/maximum.cfg", b"nothing\\here.txt \"\"\r\n")  # no table of this language
        write(self.disc, "install.iff", two_languages(german_strings()))
        result = run_checker(self.disc)
        self.assertEqual(result.returncode, 0, result.stdout)
        lines = result.stdout.splitlines()
        start = lines.index(f"install.iff: {len(shipped_strings())} strings")
        self.assertEqual(lines[start + 1:start + 3], [
            "install.iff: 2 languages (0409, 0407)",
            "Full, language 0407 (install\\0407\\maximum.cfg): 1 file, 30 bytes"])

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


def sign(path, *credentials):
    """Signs a program in place as the build does: SHA-256, a fixed signing time, by default
    with the committed test certificate."""
    if not credentials:
        credentials = ("-pkcs12", os.path.join(CERTS, "ashkeld-test-signing.p12"),
                       "-readpass", os.path.join(CERTS, "ashkeld-test-signing.pass"))
    subprocess.run(["osslsigncode", "sign", *credentials, "-h", "sha256", "-time", "946684800",
                    "-in", path, "-out", path + ".signed"], capture_output=True, check=True)
    os.replace(path + ".signed", path)


def self_signed(folder, name, usage):
    """A self-signed certificate with its key, for the given extended key usage."""
    key, cert = os.path.join(folder, name + ".key"), os.path.join(folder, name + ".pem")
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert,
                    "-days", "30", "-subj", "/CN=" + name, "-addext", "extendedKeyUsage=" + usage],
                   capture_output=True, check=True)
    return cert, key


def credentials(cert, key):
    return ("-certs", cert, "-key", key)


def flip(path, offset):
    """Changes one byte of a file; a negative offset counts from the end."""
    with open(path, "r+b") as file:
        file.seek(offset, os.SEEK_SET if offset >= 0 else os.SEEK_END)
        byte = file.read(1)
        file.seek(-1, os.SEEK_CUR)
        file.write(bytes([byte[0] ^ 0x01]))


def append(path, data):
    with open(path, "ab") as file:
        file.write(data)


PROGRAMS = ["Launcher.exe", "Setup.exe", "renderers/gl_1.dll"]

# Each broken signature: what is done to the signed sound disc, and the start of its error line.
BROKEN_SIGNATURES = [
    ("unsigned program", lambda d, t: write(d, "Setup.exe", pe_image(subsystem=3)),
     "Setup.exe: not signed"),
    ("one byte of the program altered", lambda d, t: flip(os.path.join(d, "Launcher.exe"), 0x210),
     "Launcher.exe: altered after it was signed (its digest differs from the signed one); " + TEST_SIGNER),
    ("one byte of the headers altered", lambda d, t: flip(os.path.join(d, "renderers/gl_1.dll"), 0x80),
     "renderers\\gl_1.dll: altered after it was signed (its digest differs from the signed one); " + TEST_SIGNER),
    ("the signature's own value damaged", lambda d, t: flip(os.path.join(d, "Setup.exe"), -40),
     "Setup.exe: the signature does not verify ("),
    ("data appended after the signature", lambda d, t: append(os.path.join(d, "Launcher.exe"), b"\0" * 8),
     "Launcher.exe: the certificate table does not end the file"),
    ("signed by a certificate of no trusted root",
     lambda d, t: sign(os.path.join(d, "Setup.exe"), *credentials(*self_signed(t, "Stranger", "codeSigning"))),
     'Setup.exe: the signing certificate does not lead to a trusted root (self-signed certificate); '
     'signed by "Stranger", issued by "Stranger"'),
]


class SignatureCheckTest(unittest.TestCase):
    """With --root, every program and library on the disc must be signed for that root."""

    def setUp(self):
        self.disc = tempfile.mkdtemp(prefix="disccheck-signed-")
        self.keys = tempfile.mkdtemp(prefix="disccheck-keys-")
        for path, content in {**LISTS, **FILES}.items():
            write(self.disc, path, content)
        write(self.disc, "install.iff", iffstrings.build_iff(shipped_strings()))
        for program in PROGRAMS:
            sign(os.path.join(self.disc, program))

    def tearDown(self):
        shutil.rmtree(self.disc)
        shutil.rmtree(self.keys)

    def test_signed_disc_passes_and_names_each_signer(self):
        result = run_checker(self.disc, "--root", TEST_ROOT)
        self.assertEqual(result.returncode, 0, result.stdout)
        lines = result.stdout.splitlines()
        for program in ["Launcher.exe", "Setup.exe", "renderers\\gl_1.dll"]:
            self.assertIn(f"{program}: {TEST_SIGNER} (SHA256)", lines)

    def test_each_broken_signature_is_an_error(self):
        for name, breaks, expected in BROKEN_SIGNATURES:
            with self.subTest(name):
                self.tearDown()
                self.setUp()
                breaks(self.disc, self.keys)
                result = run_checker(self.disc, "--quiet", "--root", TEST_ROOT)
                self.assertEqual(result.returncode, 1, result.stdout)
                found = errors(result.stdout)
                self.assertEqual(len(found), 1, result.stdout)
                self.assertTrue(found[0].startswith(expected), found[0])

    def test_signature_for_another_root_or_use_is_refused(self):
        # The right key for the wrong root: the test root is not the one the checker was given.
        stranger, _ = self_signed(self.keys, "Stranger", "codeSigning")
        result = run_checker(self.disc, "--quiet", "--root", stranger)
        self.assertEqual(result.returncode, 1, result.stdout)
        self.assertEqual(len(errors(result.stdout)), len(PROGRAMS), result.stdout)
        self.assertTrue(all("does not lead to a trusted root" in line for line in errors(result.stdout)))
        # A trusted certificate that is not meant for signing programs.
        server, key = self_signed(self.keys, "Web Server", "serverAuth")
        sign(os.path.join(self.disc, "Setup.exe"), *credentials(server, key))
        result = run_checker(self.disc, "--quiet", "--root", server)
        self.assertIn("Setup.exe: the signing certificate is not one for code signing; "
                      'signed by "Web Server", issued by "Web Server"', errors(result.stdout))

    def test_unreadable_roots_are_a_wrong_command_line(self):
        write(self.keys, "empty.pem", b"")
        for roots in [os.path.join(self.keys, "empty.pem"), os.path.join(self.keys, "missing.pem")]:
            with self.subTest(roots):
                self.assertEqual(run_checker(self.disc, "--root", roots).returncode, 2)
        self.assertEqual(run_checker(self.disc, "--root").returncode, 2)


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit("usage: test_disccheck.py PATH_TO_DISCCHECK")
    CHECKER = sys.argv.pop(1)
    unittest.main()
