#!/usr/bin/env python3
"""Checks the export and import tables of renderer libraries with objdump -p.

Usage: check_renderer_exports.py OBJDUMP LIBRARY=NAME,NAME... [LIBRARY=...]

Each LIBRARY must export exactly the names listed (undecorated, no "_" or "@N" forms) and import
only system libraries, never a compiler run-time DLL. Exits 1 with a line per fault.
"""
import re
import subprocess
import sys

RUNTIME_DLLS = re.compile(r"^(libgcc|libstdc\+\+|libwinpthread|libssp)", re.IGNORECASE)


def tables(objdump: str, library: str):
    text = subprocess.run([objdump, "-p", library], check=True, capture_output=True, text=True).stdout
    exports = set()
    in_names = False
    for line in text.splitlines():
        if line.strip().startswith("[Ordinal/Name Pointer] Table"):
            in_names = True
            continue
        if in_names:
            match = re.match(r"^\s*\[\s*\d+\]\s+(\S+)\s*$", line)
            if not match:
                in_names = False
                continue
            exports.add(match.group(1))
    imports = re.findall(r"^\s*DLL Name:\s*(\S+)", text, re.MULTILINE)
    return exports, imports


def main():
    objdump = sys.argv[1]
    faults = []
    for argument in sys.argv[2:]:
        library, _, names = argument.partition("=")
        expected = {name for name in names.split(",") if name}
        exports, imports = tables(objdump, library)
        if exports != expected:
            faults.append(f"{library}: exports {sorted(exports)}, expected {sorted(expected)}")
        for dll in imports:
            if RUNTIME_DLLS.match(dll):
                faults.append(f"{library}: imports the run-time library {dll}")
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
