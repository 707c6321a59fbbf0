#!/usr/bin/env python3
"""Checks the direction of the includes between the layers of the launcher's code.

Common/ holds four layers, each allowed to include only its own headers and those of the layers
below it: Core < Win < Engine < Ui. The programs (Launcher/, Uninstall/) sit above all four and
never include each other. An include of a Common/ header names its layer ("Win/Registry.h"), in
every source of the repository, so each line shows its direction. Also fails on an include cycle
between two modules (a module is a header with its source file). Usage: check_layers.py
[REPOSITORY_ROOT]; exit code 1 on a fault.
"""
import re
import sys
from pathlib import Path

LAYERS = ["Common/Core", "Common/Win", "Common/Engine", "Common/Ui"]
PROGRAMS = ["Launcher", "Uninstall"]
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)


def owners(root):
    """Every header name with the folder that holds it."""
    found = {}
    for folder in LAYERS + PROGRAMS + ["Resources"]:
        for header in (root / folder).glob("*.h"):
            found[header.name] = folder
    return found


def rank(folder):
    if folder in LAYERS:
        return LAYERS.index(folder)
    return len(LAYERS)  # a program, or the resources' ids


def upward(root, headers):
    faults = []
    for folder in LAYERS + PROGRAMS:
        for source in sorted((root / folder).glob("*.[ch]*")):
            for name in INCLUDE.findall(source.read_text(encoding="latin-1")):
                owner = headers.get(Path(name).name)
                if owner is None or owner == folder or owner == "Resources":
                    continue
                if owner in PROGRAMS or rank(owner) > rank(folder):
                    faults.append(f"{source.relative_to(root)} includes {name} of {owner}")
    return faults


SOURCE_FOLDERS = ["Common", "Launcher", "Uninstall", "Companions", "tests", "tools", "fuzz"]


def unnamed(root, headers):
    """Includes of a layer's header that do not name the layer."""
    faults = []
    for top in SOURCE_FOLDERS:
        for source in sorted((root / top).rglob("*")):
            if source.suffix not in (".c", ".cpp", ".h"):
                continue
            for name in INCLUDE.findall(source.read_text(encoding="latin-1")):
                owner = headers.get(Path(name).name)
                if owner in LAYERS and name != f"{owner[len('Common/'):]}/{Path(name).name}":
                    faults.append(f"{source.relative_to(root)} includes {name} without its layer")
    return faults


def cycles(root, headers):
    """Two modules that include each other, directly."""
    uses = {}
    for folder in LAYERS + PROGRAMS:
        for source in (root / folder).glob("*.[ch]*"):
            module = source.stem
            for name in INCLUDE.findall(source.read_text(encoding="latin-1")):
                other = Path(name).stem
                if Path(name).name in headers and other != module:
                    uses.setdefault(module, set()).add(other)
    pairs = sorted({tuple(sorted((a, b))) for a in uses for b in uses[a] if a in uses.get(b, ())})
    return [f"{a} and {b} include each other" for a, b in pairs]


def main():
    root = Path(sys.argv[1] if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent)
    headers = owners(root)
    faults = upward(root, headers) + unnamed(root, headers) + cycles(root, headers)
    for fault in faults:
        print(f"error: {fault}")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
