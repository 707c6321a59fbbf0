#!/usr/bin/env python3
"""Builds install.iff from its readable source, dumps an install.iff back to that form, checks
that every string the launcher uses has a fitting text, and writes the C++ header that names
the strings.

Source form: one entry per line, NUMBER NAME "TEXT", in any order; lines that are empty or start
with '#' are comments, and the comment lines right above an entry are its description. NAME is
a lowerCamelCase C++ identifier, unique in the source. TEXT takes the escapes \\\\ \\" \\r \\n \\t
and \\xHH; other characters are written in the Windows ANSI code page (cp1252). Numbers without an
entry below the highest one are empty strings. Every entry is a string the launcher uses: its
text must not be empty.

install.iff: FORM "DATA" holding FORM "LANG" holding chunk "TEXT", whose data is every string
followed by a NUL, in number order. Lengths are big-endian, FORM lengths count the type and the
children, and an odd chunk is followed by one pad byte.

    iffstrings.py build SOURCE OUTPUT        check, then write OUTPUT (exit 1 on a failed check)
    iffstrings.py dump IFF [OUTPUT [NAMES]]  write the source form of IFF (stdout without OUTPUT
                                             or with "-"), its names and descriptions taken
                                             from the source NAMES (default: the shipped one);
                                             a string NAMES does not name is called textN
    iffstrings.py check SOURCE               only check
    iffstrings.py required OUTPUT [SOURCE]   write the strings the launcher uses as C++ table rows
    iffstrings.py header SOURCE OUTPUT       write the C++ header of the names: Str::NAME = NUMBER
                                             (OUTPUT is left untouched when it already says that)
"""

import collections
import os
import re
import struct
import sys

CODEPAGE = "cp1252"
SHIPPED_SOURCE = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "data",
                              "install-strings.txt")

# One entry of the source: its number, name, text (bytes) and description ("" without one).
Entry = collections.namedtuple("Entry", "number name text description")

# The windows whose controls show strings of the table, each control with the names of the
# strings it may show (the main dialog's first button shows mainInitialInstallLabel, then
# mainInstallLabel or mainPlayLabel). A "&" in such a text marks the control's access key; the
# controls of one window need different ones. Every other string is shown as plain text (message
# boxes, captions, paragraphs) and must hold no "&".
CONTROL_TEXTS = {
    "main dialog": [("mainInstallLabel", "mainPlayLabel", "mainInitialInstallLabel"), ("mainUninstallLabel",),
                    ("mainReadmeLabel",), ("mainJoystickLabel",), ("mainOpenGLLabel",), ("mainVideoCardLabel",),
                    ("mainQuitLabel",)],
    "directory chooser": [("chooserDirectoryLabel",), ("chooserFoldersLabel",), ("chooserOkLabel",),
                          ("chooserCancelLabel",)],
    "install options": [("optionsMinimumLabel",), ("optionsMediumLabel",), ("optionsFullLabel",),
                        ("optionsInstallToLabel",), ("optionsRequiredLabel",), ("optionsAvailableLabel",),
                        ("optionsDesktopIconLabel",), ("optionsInstallLabel",), ("optionsChangeDirectoryLabel",),
                        ("optionsCancelLabel",)],
    "video card selection": [("videoCardListLabel",), ("videoCardOkLabel",), ("videoCardCancelLabel",)],
    "progress window": [("progressCancelLabel",)],
}

HEADER = """\
# Texts of install.iff: NUMBER NAME "TEXT", one string per entry. Escapes: \\\\ \\" \\r \\n \\t \\xHH.
# NAME is how the code asks for the text (Str::NAME, from the generated header StrNames.h): a
# lowerCamelCase C++ identifier, unique in the file, saying what the text is for rather than
# what it says, so that another language's file keeps the same numbers and names.
# Numbers without an entry are empty strings. The comment above an entry names its use.
# Build with tools/iffstrings.py build; dump a file back with tools/iffstrings.py dump.
# An "&" in the text of a button, check box or label marks its access key (Alt and the letter
# after it; "&&" shows one "&"). Two controls of one window need different letters, and a text
# shown in a message box or a caption must not hold one; the build checks both.
"""

ENTRY = re.compile(r'^(\d+)\s+(?:([^\s"]+)\s+)?"((?:[^"\\]|\\.)*)"\s*$')
NAME = re.compile(r"^[a-z][A-Za-z0-9]*$")
# Words a name cannot be: C++ keywords, and macros of the Windows headers that would replace it.
RESERVED_NAMES = set("""
    alignas alignof and asm auto bitand bitor bool break case catch char class compl concept const
    consteval constexpr constinit continue decltype default delete do double else enum explicit
    export extern false float for friend goto if inline int long mutable namespace new noexcept not
    nullptr operator or private protected public register requires return short signed sizeof
    static struct switch template this throw true try typedef typeid typename union unsigned using
    virtual void volatile while xor
    cdecl far interface max min near pascal small
""".split())
ESCAPE = re.compile(r'\\(x[0-9A-Fa-f]{2}|.)')
SIMPLE_ESCAPES = {"\\": b"\\", '"': b'"', "r": b"\r", "n": b"\n", "t": b"\t"}


class SourceError(Exception):
    pass


def unescape(text, where):
    out = bytearray()
    position = 0
    for match in ESCAPE.finditer(text):
        out += text[position:match.start()].encode(CODEPAGE)
        code = match.group(1)
        if code.startswith("x") and len(code) == 3:
            out.append(int(code[1:], 16))
        elif code in SIMPLE_ESCAPES:
            out += SIMPLE_ESCAPES[code]
        else:
            raise SourceError(f"{where}: unknown escape \\{code}")
        position = match.end()
    out += text[position:].encode(CODEPAGE)
    if 0 in out:
        raise SourceError(f"{where}: a string cannot hold a NUL byte")
    return bytes(out)


def name_problem(name):
    """Why NAME cannot name a string, or None when it can."""
    if not NAME.match(name):
        return f"'{name}' is not a lowerCamelCase C++ identifier (a lower-case letter, then letters and digits)"
    if name in RESERVED_NAMES:
        return f"'{name}' is a word of C++ or a macro of the Windows headers"
    return None


def parse_entries(text, name="<source>"):
    """The entries of a source, in number order."""
    entries = {}
    numbers = {}
    description = []
    for line_number, line in enumerate(text.splitlines(), 1):
        stripped = line.strip()
        if not stripped:
            description = []
            continue
        if stripped.startswith("#"):
            description.append(stripped[1:].strip())
            continue
        where = f"{name}:{line_number}"
        match = ENTRY.match(stripped)
        if not match:
            raise SourceError(f'{where}: expected NUMBER NAME "TEXT"')
        number, string_name = int(match.group(1)), match.group(2)
        if number in entries:
            raise SourceError(f"{where}: string {number} is given twice")
        if string_name is None:
            raise SourceError(f"{where}: string {number} has no name")
        problem = name_problem(string_name)
        if problem:
            raise SourceError(f"{where}: string {number}: {problem}")
        if string_name in numbers:
            raise SourceError(f"{where}: the name {string_name} is given twice (strings {numbers[string_name]} "
                              f"and {number})")
        numbers[string_name] = number
        try:
            data = unescape(match.group(3), where)
        except UnicodeEncodeError as error:
            raise SourceError(f"{where}: not in the {CODEPAGE} code page: {error.object[error.start:error.end]!r}")
        entries[number] = Entry(number, string_name, data, " ".join(part for part in description if part))
        description = []
    if not entries:
        raise SourceError(f"{name}: no strings")
    return [entries[number] for number in sorted(entries)]


def strings_of(entries):
    """The strings as a list of bytes, index = number."""
    texts = {entry.number: entry.text for entry in entries}
    return [texts.get(number, b"") for number in range(max(texts) + 1)]


def parse_source(text, name="<source>"):
    """Returns the strings as a list of bytes, index = number."""
    return strings_of(parse_entries(text, name))


def escape(data):
    out = []
    for byte in data:
        char = chr(byte)
        if char == "\\":
            out.append("\\\\")
        elif char == '"':
            out.append('\\"')
        elif char == "\r":
            out.append("\\r")
        elif char == "\n":
            out.append("\\n")
        elif char == "\t":
            out.append("\\t")
        elif 0x20 <= byte < 0x7F:
            out.append(char)
        else:
            out.append(f"\\x{byte:02X}")
    return "".join(out)


def format_source(strings, names):
    """Source form: every non-empty string, every one NAMES (entries) names and the last one, each
    under the description NAMES gives it. A string without an entry there is called textN."""
    known = {entry.number: entry for entry in names}
    lines = [HEADER]
    last = len(strings) - 1
    for number, data in enumerate(strings):
        if not data and number != last and number not in known:
            continue
        entry = known.get(number)
        if entry and entry.description:
            lines.append(f"# {entry.description}")
        lines.append(f'{number} {entry.name if entry else f"text{number}"} "{escape(data)}"')
        lines.append("")
    return "\n".join(lines)


def comment_text(description):
    """A description as the inside of a C++ block comment."""
    return description.replace("*/", "* /")


def format_header(entries, source_name):
    lines = [f"// The names of the strings of install.iff, written by tools/iffstrings.py from {source_name}:",
             "// getText(Str::NAME). Change the strings file, not this one.",
             "#pragma once",
             "",
             "namespace Str {",
             "enum : int {"]
    for entry in entries:
        if entry.description:
            lines.append(f"    /** {comment_text(entry.description)} */")
        lines.append(f"    {entry.name} = {entry.number},")
    lines += ["};", "} // namespace Str", ""]
    return "\n".join(lines)


def chunk(tag, data):
    pad = b"\0" if len(data) % 2 else b""
    return tag + struct.pack(">I", len(data)) + data + pad


def form(form_type, children):
    body = form_type + b"".join(children)
    return b"FORM" + struct.pack(">I", len(body)) + body


def build_iff(strings):
    text = b"".join(data + b"\0" for data in strings)
    return form(b"DATA", [form(b"LANG", [chunk(b"TEXT", text)])])


class IffError(Exception):
    pass


def children(data, start, end):
    """(id, type or None, offset of the body, length) of each node between start and end."""
    position = start
    while position + 8 <= end:
        tag, length = data[position:position + 4], struct.unpack(">I", data[position + 4:position + 8])[0]
        if tag == b"FORM":
            if position + 12 > end:
                raise IffError(f"truncated FORM header at offset {position}")
            yield tag, data[position + 8:position + 12], position + 12, length - 4
            position += 8 + length
        else:
            if position + 8 + length > len(data):
                raise IffError(f"chunk {tag!r} at offset {position} runs past the end of the file")
            yield tag, None, position + 8, length
            position += 8 + length + length % 2


def text_chunk(data):
    if data[:4] != b"FORM" or len(data) < 12 or data[8:12] != b"DATA":
        raise IffError('the file is not a FORM "DATA"')
    data_end = min(len(data), 8 + struct.unpack(">I", data[4:8])[0])
    for tag, kind, body, length in children(data, 12, data_end):
        if tag == b"FORM" and kind == b"LANG":
            for inner, _, text, text_length in children(data, body, min(data_end, body + length)):
                if inner == b"TEXT":
                    return data[text:text + text_length]
            raise IffError('FORM "LANG" holds no chunk "TEXT"')
    raise IffError('FORM "DATA" holds no FORM "LANG"')


def read_iff(data):
    text = text_chunk(data)
    if not text or not text.endswith(b"\0"):
        raise IffError('chunk "TEXT" does not end with a NUL byte')
    return text[:-1].split(b"\0")


def describe(entry):
    return f"{entry.name}: {entry.description}" if entry.description else entry.name


def check(strings, entries):
    """Problems of a string list whose uses ENTRIES give, as text lines; empty when it is fit to ship."""
    problems = []
    for entry in entries:
        if entry.number >= len(strings) or not strings[entry.number]:
            problems.append(f"string {entry.number} ({describe(entry)}) is empty")
    for number, data in enumerate(strings):
        if b"%" in data:
            problems.append(f"string {number} holds a '%', which the launcher would take as a format directive")
    return problems + access_key_problems(strings, {entry.name: entry.number for entry in entries})


def access_keys(data):
    """The letters marked by a single "&" in a control text, in lower case ("&&" shows an "&")."""
    keys = []
    index = 0
    while (index := data.find(b"&", index)) >= 0:
        marked = data[index + 1:index + 2]
        if marked != b"&":
            keys.append(marked.lower())
        index += 2
    return keys


def control_numbers(numbers):
    """CONTROL_TEXTS with numbers for names, and the names the source lacks."""
    windows, unknown = {}, []
    for window, controls in CONTROL_TEXTS.items():
        windows[window] = []
        for names in controls:
            unknown += [name for name in names if name not in numbers]
            windows[window].append(tuple(numbers[name] for name in names if name in numbers))
    return windows, unknown


def access_key_problems(strings, numbers):
    windows, unknown = control_numbers(numbers)
    problems = [f"no string is named {name}, the text of a control" for name in unknown]
    control_strings = {number for controls in windows.values() for texts in controls for number in texts}
    for number, data in enumerate(strings):
        if number not in control_strings and b"&" in data:
            problems.append(f"string {number} is shown as plain text and must not hold an '&'")
    for window, controls in windows.items():
        owners = {}
        for texts in controls:
            for number in texts:
                keys = access_keys(strings[number]) if number < len(strings) else []
                if len(keys) > 1 or (keys and not keys[0].strip()):
                    problems.append(f"string {number} needs one '&' before a letter, not {len(keys)} or at its end")
                    continue
                for key in keys:
                    other = owners.setdefault(key, texts)
                    if other is not texts:
                        problems.append(f"{window}: strings {other[0]} and {number} share the access key "
                                        f"'{key.decode(CODEPAGE).upper()}'")
    return problems


def read_text(path):
    with open(path, encoding="utf-8") as source:
        return source.read()


def read_entries(source_path):
    return parse_entries(read_text(source_path), source_path)


def write_text(path, text, encoding="utf-8"):
    with open(path, "w", encoding=encoding, newline="\n") as output:
        output.write(text)


def report(source_path, problems):
    for problem in problems:
        print(f"{source_path}: {problem}", file=sys.stderr)
    return 1 if problems else 0


def command_build(source_path, output_path):
    entries = read_entries(source_path)
    strings = strings_of(entries)
    if report(source_path, check(strings, entries)):
        return 1
    with open(output_path, "wb") as output:
        output.write(build_iff(strings))
    return 0


def command_dump(iff_path, output_path="-", names_path=SHIPPED_SOURCE):
    names = read_entries(names_path)
    with open(iff_path, "rb") as iff:
        text = format_source(read_iff(iff.read()), names)
    if output_path == "-":
        sys.stdout.write(text)
    else:
        write_text(output_path, text)
    return 0


def command_check(source_path):
    entries = read_entries(source_path)
    return report(source_path, check(strings_of(entries), entries))


def command_required(output_path, source_path=SHIPPED_SOURCE):
    """Rows {NUMBER, "USE"}, one a line, for a C++ table of the strings that must not be empty."""
    rows = [f'{{{entry.number}, "{escape(describe(entry).encode("ascii", "replace"))}"}},'
            for entry in read_entries(source_path)]
    write_text(output_path, "\n".join(rows) + "\n", "ascii")
    return 0


def command_header(source_path, output_path):
    """The header of the names; an unchanged header keeps its time, so nothing that includes it
    is compiled again for a change of texts alone."""
    text = format_header(read_entries(source_path), os.path.basename(source_path))
    try:
        if read_text(output_path) == text:
            return 0
    except FileNotFoundError:
        pass
    write_text(output_path, text)
    return 0


def main(arguments):
    commands = {"build": (command_build, 2, 2), "dump": (command_dump, 1, 3), "check": (command_check, 1, 1),
                "required": (command_required, 1, 2), "header": (command_header, 2, 2)}
    if not arguments or arguments[0] not in commands:
        print(__doc__, file=sys.stderr)
        return 2
    function, least, most = commands[arguments[0]]
    if not least <= len(arguments) - 1 <= most:
        print(__doc__, file=sys.stderr)
        return 2
    try:
        return function(*arguments[1:])
    except (SourceError, IffError, OSError) as error:
        print(f"iffstrings: {error}", file=sys.stderr)
        return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
