"""The signatures of the programs and libraries on the demo disc, read by two programs nobody here
wrote: osslsigncode (its own Authenticode reader) and sbverify (Debian sbsigntool, the Secure
Boot signature checker, which reads Authenticode with code of its own). Both must find a valid
SHA-256 signature leading to the build's root, with the program's name and the publisher's
address that the build wrote, and both must refuse a copy with one byte altered.
Run by CTest: python3 test_signatures.py DISC_DIR ROOTS_PEM NAME URL"""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

DISC = ROOTS = NAME = URL = None  # set from the command line
# Every program and library the demo disc holds: a file the disc gains must be added here.
SIGNED = ["Launcher.exe", "OGLsetup.exe", "Setup.exe", "game/Ashkeld.exe", "game/gl_2.dll", "game/gl_3.dll",
          "game/gl_6.dll", "game/uninstal.exe"]


def osslsigncode(path):
    return subprocess.run(["osslsigncode", "verify", "-CAfile", ROOTS, "-in", path], capture_output=True,
                          text=True)


def sbverify(path):
    return subprocess.run(["sbverify", "--cert", ROOTS, path], capture_output=True, text=True)


class SignatureReadersTest(unittest.TestCase):
    def test_the_disc_holds_no_other_programs(self):
        found = sorted(os.path.relpath(os.path.join(folder, name), DISC)
                       for folder, _, names in os.walk(DISC) for name in names
                       if name.lower().endswith((".exe", ".dll")))
        self.assertEqual(found, sorted(SIGNED))

    def test_osslsigncode_verifies_each_with_name_and_address(self):
        for path in SIGNED:
            with self.subTest(path):
                result = osslsigncode(os.path.join(DISC, path))
                self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
                self.assertIn("Signature verification: ok", result.stdout)
                self.assertIn("Message digest algorithm  : SHA256", result.stdout)
                self.assertIn(f"Text description: {NAME}", result.stdout)
                self.assertIn(f"URL description: {URL}", result.stdout)
                self.assertIn("Number of verified signatures: 1", result.stdout)

    def test_sbverify_verifies_each(self):
        for path in SIGNED:
            with self.subTest(path):
                result = sbverify(os.path.join(DISC, path))
                self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
                self.assertIn("Signature verification OK", result.stdout)

    def test_both_refuse_a_copy_with_one_byte_altered(self):
        folder = tempfile.mkdtemp(prefix="signatures-")
        try:
            for path in ["Launcher.exe", "game/gl_6.dll"]:
                with self.subTest(path):
                    copy = os.path.join(folder, os.path.basename(path))
                    shutil.copyfile(os.path.join(DISC, path), copy)
                    with open(copy, "r+b") as file:
                        file.seek(0x1000)
                        byte = file.read(1)
                        file.seek(0x1000)
                        file.write(bytes([byte[0] ^ 0x01]))
                    self.assertNotEqual(osslsigncode(copy).returncode, 0)
                    self.assertNotEqual(sbverify(copy).returncode, 0)
        finally:
            shutil.rmtree(folder)


if __name__ == "__main__":
    if len(sys.argv) < 5:
        sys.exit("usage: test_signatures.py DISC_DIR ROOTS_PEM NAME URL")
    DISC, ROOTS, NAME, URL = sys.argv[1:5]
    del sys.argv[1:5]
    unittest.main()
