"""Tests of iffstrings.py: the file layout, the names, the round trip source -> install.iff ->
source, the check that stops the build and the header of the names.
Run: python3 tools/test_iffstrings.py"""

import os
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import iffstrings  # noqa: E402

TOOL = os.path.join(os.path.dirname(os.path.abspath(__file__)), "iffstrings.py")
DATA = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "data")
SHIPPED = os.path.join(DATA, "install-strings.txt")
# The shipped translations, in the order of install.iff after the English table, with their
# language ids.
TRANSLATIONS = [(os.path.join(DATA, f"install-strings-{code}.txt"), langid)
                for code, langid in (("de", 0x0407), ("fr", 0x040C), ("es", 0x0C0A), ("it", 0x0410))]


def shipped_entries():
    return iffstrings.parse_entries(iffstrings.read_text(SHIPPED), SHIPPED)


def shipped_strings():
    return iffstrings.strings_of(shipped_entries())


def shipped_check(strings):
    return iffstrings.check(strings, shipped_entries())


def run_tool(*arguments):
    return subprocess.run([sys.executable, TOOL, *arguments], capture_output=True, text=True)


class LayoutTest(unittest.TestCase):
    def test_two_strings_give_the_38_byte_file(self):
        expected = (b"FORM\x00\x00\x00\x1eDATA" b"FORM\x00\x00\x00\x12LANG" b"TEXT\x00\x00\x00\x05" b"A\x00BC\x00" b"\x00")
        self.assertEqual(iffstrings.build_iff([b"A", b"BC"]), expected)

    def test_missing_numbers_are_empty_strings(self):
        strings = iffstrings.parse_source('# comment\n2 second "B"\n0 first "A"\n')
        self.assertEqual(strings, [b"A", b"", b"B"])

    def test_escapes_and_code_page(self):
        strings = iffstrings.parse_source('0 path "C:\\\\Games\\\\ \\"x\\"\\r\\n\\t\\xE9\u00fc"\n')
        self.assertEqual(strings, [b'C:\\Games\\ "x"\r\n\t\xe9\xfc'])

    def test_names_and_descriptions(self):
        source = ("# the file's own notes\n\n# caption of the box,\n#  on two lines\n4 boxCaption \"B\"\n"
                  "0 gameName2 \"A\"\n\n#\n# after an empty comment line\n7 x \"\"\n")
        self.assertEqual(iffstrings.parse_entries(source), [
            iffstrings.Entry(0, "gameName2", b"A", ""),
            iffstrings.Entry(4, "boxCaption", b"B", "caption of the box, on two lines"),
            iffstrings.Entry(7, "x", b"", "after an empty comment line"),
        ])

    def test_malformed_sources_are_refused(self):
        cases = {
            "unknown escape": '0 path "C:\\Games"\n',
            "string 1 is given twice": '1 a "a"\n1 b "b"\n',
            "NUMBER NAME": "1 name unquoted\n",
            "NUL": '0 text "a\\x00b"\n',
            "code page": '0 text "\u20ac\u4e2d"\n',
            "no strings": "# only a comment\n",
            "string 3 has no name": '2 first "a"\n3 "b"\n',
            "the name gameName is given twice (strings 2 and 5)": '2 gameName "a"\n5 gameName "b"\n',
            "'GameName' is not a lowerCamelCase": '1 GameName "a"\n',
            "'game_name' is not a lowerCamelCase": '1 game_name "a"\n',
            "'2ndLine' is not a lowerCamelCase": '1 2ndLine "a"\n',
            "'caption\u00e9' is not a lowerCamelCase": '1 caption\u00e9 "a"\n',
            "'delete' is a word of C++": '1 delete "a"\n',
            "'small' is a word of C++ or a macro": '1 small "a"\n',
            "expected NUMBER NAME": '1 two words "a"\n',
        }
        for fragment, source in cases.items():
            with self.subTest(fragment), self.assertRaises(iffstrings.SourceError) as caught:
                iffstrings.parse_source(source)
            self.assertIn(fragment, str(caught.exception))


class RoundTripTest(unittest.TestCase):
    def test_shipped_sources_survive_build_and_dump(self):
        for path in [SHIPPED] + [path for path, _ in TRANSLATIONS]:
            table = iffstrings.parse_table(iffstrings.read_text(path), path)
            data = iffstrings.build_iff(iffstrings.strings_of(table.entries), (table.language, table.codepage))
            language, strings = iffstrings.lang_forms(data)[0]
            with self.subTest(os.path.basename(path)):  # numbers, names, language, texts and comments
                self.assertEqual(iffstrings.format_source(strings, shipped_entries(), language),
                                 iffstrings.read_text(path))

    def test_every_byte_value_survives(self):
        strings = [bytes(range(1, 256)), b"", b"\\\"", b""]
        data = iffstrings.build_iff(strings)
        self.assertEqual(iffstrings.read_iff(data), strings)
        self.assertEqual(iffstrings.parse_source(iffstrings.format_source(strings, [])), strings)

    def test_dump_names_what_the_names_source_does_not(self):
        names = iffstrings.parse_entries('# the caption\n1 caption "x"\n\n2 unused "y"\n')
        dumped = iffstrings.format_source([b"A", b"B", b"", b"", b"E", b""], names)
        self.assertIn('# the caption\n1 caption "B"\n', dumped)
        self.assertEqual([(e.number, e.name, e.text) for e in iffstrings.parse_entries(dumped)],
                         [(0, "text0", b"A"), (1, "caption", b"B"), (2, "unused", b""), (4, "text4", b"E"),
                          (5, "text5", b"")])  # named or not empty, and the last one, which sets the count

    def test_command_line_round_trip(self):
        with tempfile.TemporaryDirectory() as folder:
            first, source, second = (os.path.join(folder, name) for name in ("a.iff", "b.txt", "b.iff"))
            self.assertEqual(run_tool("build", SHIPPED, first).returncode, 0)
            self.assertEqual(run_tool("dump", first, source).returncode, 0)
            with open(SHIPPED, "rb") as shipped, open(source, "rb") as dumped:
                self.assertEqual(dumped.read(), shipped.read())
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
        self.assertEqual(shipped_check(strings), [])
        self.assertEqual(strings[134], b"Start Menu\\Programs")
        self.assertTrue(strings[135].startswith(b"C:\\"))

    def test_empty_or_missing_required_string_is_reported(self):
        strings = shipped_strings()
        strings[23] = b""
        problems = shipped_check(strings[:150])
        self.assertIn("string 23 (installCancelledText: text of the installation-cancelled message (a format "
                      "without arguments)) is empty", problems)
        self.assertTrue(any(p.startswith("string 160 (desktopFolder: ") for p in problems))

    def test_percent_sign_is_reported(self):
        strings = shipped_strings()
        strings[61] = b"Setup.exe not found (%s)"
        self.assertEqual(len(shipped_check(strings)), 1)
        self.assertIn("string 61", shipped_check(strings)[0])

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
            problems = shipped_check(strings)
            with self.subTest(name):
                self.assertEqual(len(problems), len(expected), problems)
                for problem, start in zip(problems, expected):
                    self.assertTrue(problem.startswith(start), problem)

    def test_access_keys_that_may_repeat(self):
        strings = shipped_strings()
        strings[52] = b"&Install"  # one button's texts: Install, then Install or Play
        strings[95] = b"&Quit"  # the same letter in another window
        strings[73] = b"View R&&D &File"  # "&&" shows an "&" and marks nothing
        self.assertEqual(shipped_check(strings), [])

    def test_a_control_text_the_source_does_not_name_is_reported(self):
        entries = [e._replace(name="quitLabel") if e.name == "mainQuitLabel" else e for e in shipped_entries()]
        self.assertEqual(iffstrings.check(iffstrings.strings_of(entries), entries),
                         ["no string is named mainQuitLabel, the text of a control",
                          "string 78 is shown as plain text and must not hold an '&'"])

    def test_build_fails_and_writes_nothing_on_an_empty_required_string(self):
        with tempfile.TemporaryDirectory() as folder:
            source, output = os.path.join(folder, "s.txt"), os.path.join(folder, "install.iff")
            with open(SHIPPED, encoding="utf-8") as shipped, open(source, "w", encoding="utf-8") as broken:
                broken.write(shipped.read().replace('\n70 mainCaption "Talvorn: Ashkeld"', '\n70 mainCaption ""'))
            result = run_tool("build", source, output)
            self.assertEqual(result.returncode, 1)
            self.assertIn("string 70 (mainCaption: main dialog caption) is empty", result.stderr)
            self.assertFalse(os.path.exists(output))


def table(source, name="<source>"):
    return iffstrings.parse_table(source, name)


class LanguagesTest(unittest.TestCase):
    """Several tables in one install.iff: the layout, and the checks a translation must pass."""

    def test_each_table_gets_its_lcid_chunk_before_its_text(self):
        data = iffstrings.build_tables([(0x0409, 1252, [b"A"]), (0x0407, 1252, [b"B"]), (None, 1252, [b"C"])])
        self.assertEqual(data, b"FORM\x00\x00\x00\x5eDATA"
                         b"FORM\x00\x00\x00\x1aLANG" b"LCID\x00\x00\x00\x04\x04\x09\x04\xe4" b"TEXT\x00\x00\x00\x02A\x00"
                         b"FORM\x00\x00\x00\x1aLANG" b"LCID\x00\x00\x00\x04\x04\x07\x04\xe4" b"TEXT\x00\x00\x00\x02B\x00"
                         b"FORM\x00\x00\x00\x0eLANG" b"TEXT\x00\x00\x00\x02C\x00")
        self.assertEqual(iffstrings.lang_forms(data), [((0x0409, 1252), [b"A"]), ((0x0407, 1252), [b"B"]),
                                                       (None, [b"C"])])
        self.assertEqual(iffstrings.read_iff(data), [b"A"])  # a reader of one language takes the first

    def test_shipped_tables_build_english_first_with_their_languages(self):
        with tempfile.TemporaryDirectory() as folder:
            output = os.path.join(folder, "install.iff")
            result = run_tool("build", SHIPPED, *[path for path, _ in TRANSLATIONS], output)
            self.assertEqual(result.returncode, 0, result.stderr)
            with open(output, "rb") as built:
                forms = iffstrings.lang_forms(built.read())
        self.assertEqual([language for language, _ in forms],
                         [(0x0409, 1252)] + [(langid, 1252) for _, langid in TRANSLATIONS])
        self.assertEqual(forms[0][1], shipped_strings())  # the English texts as they were
        german = forms[1][1]
        self.assertEqual((german[10], german[134]), (b"Talvorn: Ashkeld", b"Startmen\xfc\\Programme"))

    def test_a_broken_translation_is_reported(self):
        english = iffstrings.read_text(SHIPPED)
        german = iffstrings.read_text(TRANSLATIONS[0][0])
        cases = {
            "string missing": (german.replace('\n23 installCancelledText "', '\n# 23 "'),
                               ["string 23 (installCancelledText) is missing"]),
            "string named otherwise": (german.replace("\n176 itemLeftFolderNotEmpty ", "\n176 folderNotEmpty "),
                                       ["string 176 is named folderNotEmpty, not itemLeftFolderNotEmpty"]),
            "string the English lacks": (german + '\n195 spareText "Ersatz"\n',
                                         ["string 195 (spareText) is not in the original"]),
            "printf conversion added": (german.replace('"Talvorn: Ashkeld wurde nicht installiert."', '"%s wurde nicht installiert."'),
                                        ["string 23 has the printf conversions %s where the original has none"]),
            "lone percent sign": (german.replace('Caption "Speicherplatz"', 'Caption "Speicherplatz 100%"'),
                                  ["string 9 has the printf conversions % where the original has none"]),
            "access keys shared in one window": (german.replace('"&Verzeichnis \xe4ndern"', '"&Abbruch"'),
                                                 ["install options: strings 91 and 92 share the access key 'A'"]),
            "undefined byte of the code page": (german.replace('"Kopierfehler"', '"Kopierfehler\\x81"'),
                                                ["string 140 holds the byte 0x81, which code page 1252 does not define"]),
            "no language named": (german.replace("LANGUAGE 0x0407 1252\n", ""),
                                  ["a translation must name its language (LANGUAGE 0xLANGID CODEPAGE)"]),
            "language of another table": (german.replace("LANGUAGE 0x0407", "LANGUAGE 0x0409"),
                                          ["the language 0x0409 is also the one of en"]),
        }
        for name, (source, expected) in cases.items():
            with self.subTest(name):
                problems = iffstrings.table_problems([("en", table(english)), ("de", table(source))])
                self.assertEqual(problems, [f"de: {problem}" for problem in expected])

    def test_conversions_must_match_in_kind_count_and_order(self):
        original = b"%d files in %s"
        cases = {
            b"%d Dateien in %s": [],
            b"100%% fertig: %d Dateien in %s": [],
            b"%s: %d Dateien": ["string 0 has the printf conversions %s, %d where the original has %d, %s"],
            b"%d Dateien in %s von %s": ["string 0 has the printf conversions %d, %s, %s where the original has %d, %s"],
            b"%ld Dateien in %s": ["string 0 has the printf conversions %ld, %s where the original has %d, %s"],
            b"Dateien in %s": ["string 0 has the printf conversions %s where the original has %d, %s"],
        }
        for text, expected in cases.items():
            with self.subTest(text):
                self.assertEqual(iffstrings.conversion_problems(0, text, original), expected)

    def test_text_outside_its_declared_code_page_is_refused(self):
        polish = 'LANGUAGE 0x0415 1250\n0 caption "Zak\u0142\u00f3cenie"\n'
        self.assertEqual(table(polish).entries[0].text, b"Zak\xb3\xf3cenie")
        for name, source, fragment in [
                ("letter of another code page", polish.replace("1250", "1252"), "not in the code page 1252: '\u0142'"),
                ("code page that does not exist", polish.replace("1250", "9999"), "code page 9999 is not known"),
                ("language given twice", "LANGUAGE 0x0407 1252\n" + polish, "LANGUAGE must come once"),
                ("language after the strings", '0 a "b"\nLANGUAGE 0x0407 1252\n', "LANGUAGE must come once")]:
            with self.subTest(name), self.assertRaises(iffstrings.SourceError) as caught:
                table(source)
            self.assertIn(fragment, str(caught.exception))

    def test_build_of_several_tables_fails_and_writes_nothing_on_a_broken_translation(self):
        with tempfile.TemporaryDirectory() as folder:
            source, output = os.path.join(folder, "de.txt"), os.path.join(folder, "install.iff")
            with open(source, "w", encoding="utf-8") as broken:
                broken.write(iffstrings.read_text(TRANSLATIONS[0][0]).replace('"&Beenden"', '"&Spiel beenden"'))
            result = run_tool("build", SHIPPED, source, output)
            self.assertEqual(result.returncode, 1)
            self.assertIn(f"{source}: main dialog: strings 51 and 78 share the access key 'S'", result.stderr)
            self.assertFalse(os.path.exists(output))


class HeaderTest(unittest.TestCase):
    SOURCE = '# the game\'s name */ in captions\n10 gameName "T"\n\n3 bare "x"\n'

    def test_header_names_every_string_with_its_description(self):
        header = iffstrings.format_header(iffstrings.parse_entries(self.SOURCE), "s.txt")
        self.assertIn("namespace Str {\nenum : int {\n    bare = 3,\n"
                      "    /** the game's name * / in captions */\n    gameName = 10,\n};\n} // namespace Str\n",
                      header)  # a "*/" in a description would end the comment early

    def test_header_command_leaves_an_unchanged_header_alone(self):
        with tempfile.TemporaryDirectory() as folder:
            source, header = os.path.join(folder, "s.txt"), os.path.join(folder, "StrNames.h")
            with open(source, "w", encoding="utf-8") as out:
                out.write(self.SOURCE)
            self.assertEqual(run_tool("header", source, header).returncode, 0)
            os.utime(header, (1000000000, 1000000000))
            self.assertEqual(run_tool("header", source, header).returncode, 0)
            self.assertEqual(os.stat(header).st_mtime, 1000000000)  # nothing that includes it compiles again
            with open(source, "a", encoding="utf-8") as out:
                out.write('4 more "y"\n')
            self.assertEqual(run_tool("header", source, header).returncode, 0)
            self.assertIn("    more = 4,\n", iffstrings.read_text(header))

    def test_header_command_refuses_a_source_with_a_bad_name(self):
        with tempfile.TemporaryDirectory() as folder:
            source, header = os.path.join(folder, "s.txt"), os.path.join(folder, "StrNames.h")
            with open(source, "w", encoding="utf-8") as out:
                out.write('1 new "a"\n')
            result = run_tool("header", source, header)
            self.assertEqual(result.returncode, 1)
            self.assertIn("s.txt:1: string 1: 'new' is a word of C++", result.stderr)
            self.assertFalse(os.path.exists(header))


if __name__ == "__main__":
    unittest.main()
