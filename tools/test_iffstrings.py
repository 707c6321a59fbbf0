"""Tests of iffstrings.py: the file layout, the round trip source -> install.iff -> source, and
the check that stops the build. Run: python3 tools/test_iffstrings.py"""

import os
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import iffstrings  # noqa: E402

TOOL = os.path.join(os.path.dirname(os.path.abspath(__file__)), "iffstrings.py")
SHIPPED = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "data", "install-strings.txt")


def shipped_strings():
    return iffstrings.parse_source(iffstrings.read_text(SHIPPED), SHIPPED)


def run_tool(*arguments):
    return subprocess.run([sys.executable, TOOL, *arguments], capture_output=True, text=True)


class LayoutTest(unittest.TestCase):
    def test_two_strings_give_the_38_byte_file(self):
        expected = (b"FORM\x00\x00\x00\x1eDATA" b"FORM\x00\x00\x00\x12LANG" b"TEXT\x00\x00\x00\x05" b"A\x00BC\x00" b"\x00")
        self.assertEqual(iffstrings.build_iff([b"A", b"BC"]), expected)

    def test_missing_numbers_are_empty_strings(self):
        strings = iffstrings.parse_source('# comment\n2 "B"\n0 "A"\n')
        self.assertEqual(strings, [b"A", b"", b"B"])

    def test_escapes_and_code_page(self):
        strings = iffstrings.parse_source('0 "C:\\\\Games\\\\ \\"x\\"\\r\\n\\t\\xE9\u00fc"\n')
        self.assertEqual(strings, [b'C:\\Games\\ "x"\r\n\t\xe9\xfc'])

    def test_malformed_sources_are_refused(self):
        cases = {
            "unknown escape": '0 "C:\\Games"\n',
            "twice": '1 "a"\n1 "b"\n',
            "NUMBER": "1 unquoted\n",
            "NUL": '0 "a\\x00b"\n',
            "code page": '0 "\u20ac\u4e2d"\n',
            "no strings": "# only a comment\n",
        }
        for fragment, source in cases.items():
            with self.subTest(fragment), self.assertRaises(iffstrings.SourceError) as caught:
                iffstrings.parse_source(source)
            self.assertIn(fragment, str(caught.exception))


class RoundTripTest(unittest.TestCase):
    def test_shipped_source_survives_build_and_dump(self):
        strings = shipped_strings()
        data = iffstrings.build_iff(strings)
        dumped = iffstrings.format_source(iffstrings.read_iff(data))
        self.assertEqual(iffstrings.parse_source(dumped), strings)
        self.assertEqual(iffstrings.build_iff(iffstrings.parse_source(dumped)), data)

    def test_every_byte_value_survives(self):
        strings = [bytes(range(1, 256)), b"", b"\\\"", b""]
        data = iffstrings.build_iff(strings)
        self.assertEqual(iffstrings.read_iff(data), strings)
        self.assertEqual(iffstrings.parse_source(iffstrings.format_source(strings)), strings)

    def test_command_line_round_trip(self):
        with tempfile.TemporaryDirectory() as folder:
            first, source, second = (os.path.join(folder, name) for name in ("a.iff", "b.txt", "b.iff"))
            self.assertEqual(run_tool("build", SHIPPED, first).returncode, 0)
            self.assertEqual(run_tool("dump", first, source).returncode, 0)
            self.assertEqual(run_tool("build", source, second).returncode, 0)
            with open(first, "rb") as a, open(second, "rb") as b:
                self.assertEqual(a.read(), b.read())

    def test_dump_reads_a_lang_form_after_other_chunks(self):
        text = iffstrings.chunk(b"TEXT", b"A\x00BC\x00")
        lang = iffstrings.form(b"LANG", [iffstrings.chunk(b"NOTE", b"xyz"), text])
        data = iffstrings.form(b"DATA", [iffstrings.chunk(b"VERS", b"\x01"), lang])
        self.assertEqual(iffstrings.read_iff(data), [b"A", b"BC"])

    def test_dump_refuses_broken_files(self):
        good = iffstrings.build_iff([b"A", b"BC"])
        cases = {
            "not a FORM": b"LIST" + good[4:],
            "no FORM \"LANG\"": iffstrings.form(b"DATA", [iffstrings.chunk(b"TEXT", b"A\x00")]),
            "does not end": iffstrings.form(b"DATA", [iffstrings.form(b"LANG", [iffstrings.chunk(b"TEXT", b"AB")])]),
            "runs past": good[:-3],
        }
        for fragment, data in cases.items():
            with self.subTest(fragment), self.assertRaises(iffstrings.IffError) as caught:
                iffstrings.read_iff(data)
            self.assertIn(fragment, str(caught.exception))


class CheckTest(unittest.TestCase):
    def test_shipped_texts_pass(self):
        strings = shipped_strings()
        self.assertEqual(iffstrings.check(strings), [])
        self.assertEqual(strings[134], b"Start Menu\\Programs")
        self.assertTrue(strings[135].startswith(b"C:\\"))

    def test_unused_numbers_stay_empty(self):
        strings = shipped_strings()
        unused = [n for n in range(len(strings)) if n not in iffstrings.ROLES and strings[n]]
        self.assertEqual(unused, [])

    def test_empty_or_missing_required_string_is_reported(self):
        strings = shipped_strings()
        strings[23] = b""
        problems = iffstrings.check(strings[:150])
        self.assertTrue(any(p.startswith("string 23 ") for p in problems))
        self.assertTrue(any(p.startswith("string 160 ") for p in problems))

    def test_percent_sign_is_reported(self):
        strings = shipped_strings()
        strings[61] = b"Setup.exe not found (%s)"
        self.assertEqual(len(iffstrings.check(strings)), 1)
        self.assertIn("string 61", iffstrings.check(strings)[0])

    def test_access_key_faults_are_reported(self):
        cases = {
            "message text": ({61: b"The &DirectX setup program could not be found."},
                             ["string 61 is shown as plain text"]),
            "caption": ({70: b"Talvorn: &Ashkeld"}, ["string 70 is shown as plain text"]),
            "shared in one window": ({91: b"&Change Directory"},
                                     ["install options: strings 91 and 92 share the access key 'C'"]),
            "label and button": ({191: b"&Cancel to:"},
                                 ["directory chooser: strings 191 and 81 share the access key 'C'"]),
            "two keys": ({72: b"&Un&install"}, ["string 72 needs one '&'"]),
            "at the end": ({78: b"Quit&"}, ["string 78 needs one '&'"]),
        }
        for name, (changes, expected) in cases.items():
            strings = shipped_strings()
            for number, text in changes.items():
                strings[number] = text
            problems = iffstrings.check(strings)
            with self.subTest(name):
                self.assertEqual(len(problems), len(expected), problems)
                for problem, start in zip(problems, expected):
                    self.assertTrue(problem.startswith(start), problem)

    def test_access_keys_that_may_repeat(self):
        strings = shipped_strings()
        strings[52] = b"&Install"  # one button's texts: Install, then Install or Play
        strings[95] = b"&Quit"  # the same letter in another window
        strings[73] = b"View R&&D &File"  # "&&" shows an "&" and marks nothing
        self.assertEqual(iffstrings.check(strings), [])

    def test_build_fails_and_writes_nothing_on_an_empty_required_string(self):
        with tempfile.TemporaryDirectory() as folder:
            source, output = os.path.join(folder, "s.txt"), os.path.join(folder, "install.iff")
            with open(SHIPPED, encoding="utf-8") as shipped, open(source, "w", encoding="utf-8") as broken:
                broken.write(shipped.read().replace('\n70 "Talvorn: Ashkeld"', '\n70 ""'))
            result = run_tool("build", source, output)
            self.assertEqual(result.returncode, 1)
            self.assertIn("string 70 (main dialog caption) is empty", result.stderr)
            self.assertFalse(os.path.exists(output))


if __name__ == "__main__":
    unittest.main()
