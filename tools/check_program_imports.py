#!/usr/bin/env python3
"""Checks that programs import only libraries that cannot be planted beside them.

Usage: check_program_imports.py OBJDUMP PROGRAM...

Also that they do not import the libraries they load when first needed (LATE_LIBRARIES, through
Common/Win/LateCalls): start-up would wait for them again.

Windows looks for the libraries a program imports before its first instruction runs, so the
program's own folder is searched before anything the program can restrict. A library named in the
system's list of known DLLs always comes from the system folder; the common controls come from the
side-by-side assembly the programs' manifest names (a manifest also makes Windows ignore ".local"
redirection). Any other import could be taken from a file a normal user put beside the program, for
example in a download folder, and run with the program's rights. Exits 1 with a line per fault.
"""
import re
import subprocess
import sys

# The known DLLs of Windows (HKLM\System\CurrentControlSet\Control\Session Manager\KnownDLLs) and
# ntdll, which the loader maps itself.
KNOWN_DLLS = {
    "advapi32.dll", "clbcatq.dll", "combase.dll", "comdlg32.dll", "coml2.dll", "gdi32.dll",
    "gdiplus.dll", "imagehlp.dll", "imm32.dll", "kernel32.dll", "msctf.dll", "msvcrt.dll",
    "normaliz.dll", "nsi.dll", "ntdll.dll", "ole32.dll", "oleaut32.dll", "psapi.dll", "rpcrt4.dll",
    "sechost.dll", "setupapi.dll", "shcore.dll", "shell32.dll", "shlwapi.dll", "user32.dll",
    "wldap32.dll", "ws2_32.dll",
}
# Bound by the manifest to the system's side-by-side assembly, version 6.
MANIFEST_BOUND = {"comctl32.dll"}
# Large libraries the programs use only for shortcuts, shell folders and opening documents; they
# load them when first called, so the loader does not load them before start-up.
LATE_LIBRARIES = {"shell32.dll", "ole32.dll"}


def imports(objdump: str, program: str):
    text = subprocess.run([objdump, "-p", program], check=True, capture_output=True, text=True).stdout
    return re.findall(r"^\s*DLL Name:\s*(\S+)", text, re.MULTILINE)


def faults(program: str, names):
    allowed = KNOWN_DLLS | MANIFEST_BOUND
    found = [f"{program}: imports {name}, which could be planted beside it"
             for name in names if name.lower() not in allowed]
    return found + [f"{program}: imports {name}, which start-up would wait for; call it through LateCalls"
                    for name in names if name.lower() in LATE_LIBRARIES]


def main(arguments):
    objdump, programs = arguments[0], arguments[1:]
    found = []
    for program in programs:
        names = imports(objdump, program)
        if not names:
            found.append(f"{program}: no import table read")
        found.extend(faults(program, names))
    for fault in found:
        print(fault)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
