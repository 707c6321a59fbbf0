"""Tests of check_doc_paths.py: which texts count as repository paths, and which are reported.
Run: python3 tools/test_doc_paths.py"""

import os
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_doc_paths as check  # noqa: E402

TOPS = {"Common", "scripts", "tests", "data", "tools", "README.md", "CMakeLists.txt"}


class PathOfTest(unittest.TestCase):
    def test_which_texts_name_repository_paths(self):
        cases = [
            ("Common/Core/Iff.h", "Common/Core/Iff.h"),
            ("scripts/run.sh", "scripts/run.sh"),
            ("tests/unit/Engine/", "tests/unit/Engine/"),
            ("data/...", "data/"),
            ("./Common/Core/FileIo.cpp", "Common/Core/FileIo.cpp"),
            ("./CMakeLists.txt", "CMakeLists.txt"),
            ("Common/Win/AdminAcl", "Common/Win/AdminAcl"),
            # not ours, or not paths at all
            ("build/disc", None),
            ("build/fuzz/<target>/corpus", None),
            ("C:\\Games\\Ashkeld OEM", None),
            ("game\\", None),
            ("bash scripts/run.sh", None),
            ("Win", None),
            ("gl_*.dll", None),
            ("unit/", None),
            ("tests/CMakeLists.txt:12", None),
            ("unit_tests:Suite", None),
        ]
        for text, expected in cases:
            with self.subTest(text=text):
                self.assertEqual(check.path_of(text, TOPS), expected)


class FaultsTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.root = Path(self.folder.name)
        for name in ["Common/Core/Iff.h", "Common/Win/AdminAcl.cpp", "tests/unit/Engine/ATest.cpp",
                     "scripts/run.sh", "CMakeLists.txt"]:
            (self.root / name).parent.mkdir(parents=True, exist_ok=True)
            (self.root / name).write_text("")
        (self.root / "docs").mkdir()
        (self.root / "build").mkdir()

    def tearDown(self):
        self.folder.cleanup()

    def write(self, name, text):
        (self.root / name).write_text(text, encoding="utf-8")

    def test_existing_paths_in_every_form_pass(self):
        self.write("README.md", "\n".join([
            "`Common/Core/Iff.h`, the module `Common/Win/AdminAcl`, `tests/unit/Engine/`,",
            "`tests/unit/<layer>/ATest.cpp`, `Common/*/Iff.h`, `scripts/...`, `./CMakeLists.txt`,",
            "`build/not-made-yet`, `C:\\Games`, [the page](docs/page.md), [web](https://example.org)",
        ]))
        self.write("docs/page.md", "Back to the [map](../README.md#layout).\n")
        self.assertEqual(check.faults(self.root), [])

    def test_each_missing_path_is_named_with_its_document_and_line(self):
        self.write("README.md", "\n".join([
            "The old place: `Common/GlApi.h`.",
            "```bash",
            "bash scripts/gone.sh   `Common/NotAPathInAFence.h`",
            "```",
            "A module gone: `Common/Engine/InstLog`, a test moved: `tests/unit/ATest.cpp`.",
            "[missing page](docs/gone.md)",
        ]))
        self.write("docs/page.md", "Renamed: `scripts/old.sh`, kept: `scripts/run.sh`.\n")
        self.assertEqual(check.faults(self.root), [
            "README.md:1: `Common/GlApi.h` does not exist",
            "README.md:5: `Common/Engine/InstLog` does not exist",
            "README.md:5: `tests/unit/ATest.cpp` does not exist",
            "README.md:6: `docs/gone.md` does not exist",
            "docs/page.md:1: `scripts/old.sh` does not exist",
        ])

    def test_the_exit_code_tells_the_outcome(self):
        script = Path(check.__file__)
        self.write("README.md", "`scripts/run.sh`\n")
        clean = subprocess.run([sys.executable, script, self.root], capture_output=True, text=True)
        self.assertEqual((clean.returncode, clean.stdout), (0, ""))
        self.write("README.md", "`scripts/gone.sh`\n")
        broken = subprocess.run([sys.executable, script, self.root], capture_output=True, text=True)
        self.assertEqual((broken.returncode, broken.stdout), (1, "README.md:1: `scripts/gone.sh` does not exist\n"))


if __name__ == "__main__":
    unittest.main()
