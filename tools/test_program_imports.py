"""Tests of check_program_imports.py: what counts as a library that cannot be planted.
Run: python3 tools/test_program_imports.py"""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_program_imports as check  # noqa: E402


class ImportsTest(unittest.TestCase):
    def test_todays_imports_pass_in_any_letter_case(self):
        names = ["ADVAPI32.dll", "COMCTL32.dll", "GDI32.dll", "KERNEL32.dll", "USER32.dll", "msvcrt.dll"]
        self.assertEqual(check.faults("Launcher.exe", names), [])

    def test_a_library_loaded_when_needed_must_not_be_imported(self):
        for name in ["SHELL32.dll", "ole32.dll"]:
            with self.subTest(name=name):
                self.assertEqual(check.faults("Launcher.exe", ["KERNEL32.dll", name]),
                                 [f"Launcher.exe: imports {name}, which start-up would wait for; "
                                  "call it through LateCalls"])

    def test_a_library_searched_beside_the_program_is_a_fault(self):
        # version.dll and the compiler's run-time are looked for in the program's folder first
        for name in ["VERSION.dll", "libgcc_s_dw2-1.dll", "gl_2.dll"]:
            with self.subTest(name=name):
                self.assertEqual(check.faults("uninstal.exe", ["KERNEL32.dll", name]),
                                 [f"uninstal.exe: imports {name}, which could be planted beside it"])


if __name__ == "__main__":
    unittest.main()
