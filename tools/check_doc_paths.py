#!/usr/bin/env python3
"""Checks that every repository path the documents name exists.

Reads README.md and docs/*.md and takes as a path each text in backticks that starts with a
top-level folder of the repository (`Common/Core/Iff.h`, `tests/unit/Engine/`, `./Common/...`) or
names a file at the root (`./CMakeLists.txt`), and each relative link target of a document.
A path may name a module without its extension (`Common/Win/AdminAcl`: its .h or .cpp), may hold
`*` and placeholders in angle brackets (`tests/unit/<layer>/`), and may end in `...`. Build outputs
(`build/...`) and Windows paths (`C:\\...`, `game\\`) are not the repository's. Fences are skipped:
their commands name paths in passing. Usage: check_doc_paths.py [REPOSITORY_ROOT]; exit code 1
with one line per path that does not exist.
"""
import re
import sys
from pathlib import Path

SPAN = re.compile(r"`([^`\n]+)`")
LINK = re.compile(r"\]\(([^)\s]+)\)")
FENCE = re.compile(r"^\s*```.*?^\s*```", re.MULTILINE | re.DOTALL)
PLACEHOLDER = re.compile(r"<[^<>/]+>")
NOT_OURS = {"build", ".git"}


def documents(root):
    return [root / "README.md"] + sorted((root / "docs").glob("*.md"))


def top_level(root):
    return {entry.name for entry in root.iterdir() if entry.name not in NOT_OURS}


def path_of(text, tops):
    """The repository path a backticked text names, or None when it names none."""
    text = text.strip()
    if not text or any(c.isspace() for c in text) or "\\" in text or ":" in text:
        return None
    if text.endswith("..."):
        text = text[:-3]
    if text.startswith("./"):
        return text[2:]  # below the root, as a leak report names a source file
    first, slash, _ = text.partition("/")
    return text if slash and first in tops else None


def exists(root, path):
    pattern = PLACEHOLDER.sub("*", path.rstrip("/"))
    if not pattern:
        return True
    if any(root.glob(pattern)):
        return True
    if "*" not in pattern and not pattern.endswith("/") and not Path(pattern).suffix:
        return any(root.glob(pattern + ".*"))  # a module: its header or its source
    return False


def named_paths(document, root):
    """(line, path) for every path the document names: backticked ones and link targets."""
    text = FENCE.sub(lambda fence: "\n" * fence.group(0).count("\n"), document.read_text(encoding="utf-8"))
    tops = top_level(root)
    found = []
    for number, line in enumerate(text.splitlines(), 1):
        for span in SPAN.findall(line):
            path = path_of(span, tops)
            if path is not None:
                found.append((number, path))
        for target in LINK.findall(line):
            if "://" in target or target.startswith(("#", "mailto:")):
                continue
            linked = (document.parent / target.split("#")[0]).resolve()
            if root.resolve() in linked.parents:
                found.append((number, linked.relative_to(root.resolve()).as_posix()))
    return found


def faults(root):
    result = []
    for document in documents(root):
        for number, path in named_paths(document, root):
            if not exists(root, path):
                result.append(f"{document.relative_to(root)}:{number}: `{path}` does not exist")
    return result


def main():
    root = Path(sys.argv[1] if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent)
    found = faults(root)
    for line in found:
        print(line)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
