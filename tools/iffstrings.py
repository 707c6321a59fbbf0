#!/usr/bin/env python3
"""Builds install.iff from its readable source, dumps an install.iff back to that form, checks
that every string the launcher uses has a fitting text, and writes the C++ header that names
the strings.

Source form: one entry per line, NUMBER NAME "TEXT", in any order; lines that are empty or start
with '#' are comments, and the comment lines right above an entry are its description. NAME is
a lowerCamelCase C++ identifier, unique in the source. TEXT takes the escapes \\\\ \\" \\r \\n \\t
and \\xHH; other characters are written in the source's ANSI code page (cp1252 unless it says
another). Numbers without an entry below the highest one are empty strings. Every entry is a
string the launcher uses: its text must not be empty. A line LANGUAGE 0xLANGID CODEPAGE, before
the entries, names the Windows language of the texts and the code page they are written in.

install.iff: FORM "DATA" holding one FORM "LANG" per source, in the order given, the first one
(English) the one a reader of one language takes. A LANG form holds the chunk "LCID" when its
source names its language (LANGID, then code page, two big-endian bytes each), then the chunk
"TEXT", whose data is every string followed by a NUL, in number order. Lengths are big-endian,
FORM lengths count the type and the children, and an odd chunk is followed by one pad byte.
Every source after the first is a translation of the first: it names its language, holds the
same numbers with the same names, and each of its strings has the same printf conversions as
the first source's.

    iffstrings.py build SOURCE... OUTPUT     check, then write OUTPUT (exit 1 on a failed check)
    iffstrings.py dump IFF [OUTPUT [NAMES]]  write the source form of IFF (stdout without OUTPUT
                                             or with "-"), its names and descriptions taken
                                             from the source NAMES (default: the shipped one);
                                             a string NAMES does not name is called textN
    iffstrings.py check SOURCE...            only check
    iffstrings.py required OUTPUT [SOURCE]   write the strings the launcher uses as C++ table rows
    iffstrings.py header SOURCE OUTPUT       write the C++ header of the names: Str::NAME = NUMBER
                                             (OUTPUT is left untouched when it already says that)
"""

import codecs
import collections
import os
import re
import struct
import sys

CODEPAGE = 1252
SHIPPED_SOURCE = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "data",
                              "install-strings.txt")

# One entry of the source: its number, name, text (bytes) and description ("" without one).
Entry = collections.namedtuple("Entry", "number name text description")
# A whole source: its Windows language id (None when it names none), code page and entries.
Table = collections.namedtuple("Table", "language codepage entries")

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
                        ("optionsCancelLabel",), ("optionsLanguageLabel",)],
    "video card selection": [("videoCardListLabel",), ("videoCardOkLabel",), ("videoCardCancelLabel",)],
    "progress window": [("progressCancelLabel",)],
}

HEADER = """\
# Texts of install.iff: NUMBER NAME "TEXT", one string per entry. Escapes: \\\\ \\" \\r \\n \\t \\xHH.
# NAME is how the code asks for the text (Str::NAME, from the generated header StrNames.h): a
# lowerCamelCase C++ identifier, unique in the file, saying what the text is for rather than
# what it says, so that another language's file keeps the same numbers and names.
# Numbers without an entry are empty strings. The comment above an entry names its use.
# LANGUAGE gives the Windows language id of the texts and the code page they are written in.
# Build with tools/iffstrings.py build; dump a file back with tools/iffstrings.py dump.
# An "&" in the text of a button, check box or label marks its access key (Alt and the letter
# after it; "&&" shows one "&"). Two controls of one window need different letters, and a text
# shown in a message box or a caption must not hold one; the build checks both.
"""

ENTRY = re.compile(r'^(\d+)\s+(?:([^\s"]+)\s+)?"((?:[^"\\]|\\.)*)"\s*$')
LANGUAGE = re.compile(r"^LANGUAGE\s+0x([0-9A-Fa-f]{4})\s+(\d+)\s*$")
# A printf conversion as the C run-time reads it: flags, width, precision, size, type ("%%" is
# an escaped percent sign and converts nothing).
CONVERSION = re.compile(rb"%(?:%|[-+ #0]*(?:\*|\d+)?(?:\.(?:\*|\d+)?)?(?:hh|h|ll|l|L|I64|I32|I|j|z|t|w)?"
                        rb"([diouxXeEfgGaAcCsSpn]))")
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


def codec_of(codepage):
    """The Python codec of a Windows code page."""
    try:
        return codecs.lookup(f"cp{codepage}").name
    except LookupError:
        raise SourceError(f"code page {codepage} is not known") from None


def unescape(text, where, codec=codec_of(CODEPAGE)):
    out = bytearray()
    position = 0
    for match in ESCAPE.finditer(text):
        out += text[position:match.start()].encode(codec)
        code = match.group(1)
        if code.startswith("x") and len(code) == 3:
            out.append(int(code[1:], 16))
        elif code in SIMPLE_ESCAPES:
            out += SIMPLE_ESCAPES[code]
        else:
            raise SourceError(f"{where}: unknown escape \\{code}")
        position = match.end()
    out += text[position:].encode(codec)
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


def parse_table(text, name="<source>"):
    """The language, code page and entries (in number order) of a source."""
    entries = {}
    numbers = {}
    description = []
    language, codepage = None, CODEPAGE
    codec = codec_of(codepage)
    for line_number, line in enumerate(text.splitlines(), 1):
        stripped = line.strip()
        if not stripped:
            description = []
            continue
        if stripped.startswith("#"):
            description.append(stripped[1:].strip())
            continue
        where = f"{name}:{line_number}"
        declared = LANGUAGE.match(stripped)
        if declared:
            if language is not None or entries:
                raise SourceError(f"{where}: LANGUAGE must come once, before the strings")
            language, codepage = int(declared.group(1), 16), int(declared.group(2))
            codec = codec_of(codepage)
            if not language or codepage > 0xFFFF:
                raise SourceError(f"{where}: LANGUAGE needs a language id and a code page of 16 bits")
            description = []
            continue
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
            data = unescape(match.group(3), where, codec)
        except UnicodeEncodeError as error:
            raise SourceError(f"{where}: not in the code page {codepage}: {error.object[error.start:error.end]!r}")
        entries[number] = Entry(number, string_name, data, " ".join(part for part in description if part))
        description = []
    if not entries:
        raise SourceError(f"{name}: no strings")
    return Table(language, codepage, [entries[number] for number in sorted(entries)])


def parse_entries(text, name="<source>"):
    """The entries of a source, in number order."""
    return parse_table(text, name).entries


def strings_of(entries):
    """The strings as a list of bytes, index = number."""
    texts = {entry.number: entry.text for entry in entries}
    return [texts.get(number, b"") for number in range(max(texts) + 1)]


def parse_source(text, name="<source>"):
    """Returns the strings as a list of bytes, index = number."""
    return strings_of(parse_entries(text, name))


def escape(data, codepage=CODEPAGE):
    """Source form of a text: printable characters of the code page as they are, escapes for the rest."""
    out = []
    codec = codec_of(codepage)
    for byte in data:
        char = chr(byte)
        if byte >= 0x80:
            try:
                char = bytes([byte]).decode(codec)
            except UnicodeDecodeError:
                char = "\0"
        if byte >= 0x80 and char.isprintable():
            out.append(char)
            continue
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


def format_source(strings, names, language=None):
    """Source form: every non-empty string, every one NAMES (entries) names and the last one, each
    under the description NAMES gives it. A string without an entry there is called textN.
    LANGUAGE (language id, code page) is written before the strings when given."""
    known = {entry.number: entry for entry in names}
    codepage = language[1] if language else CODEPAGE
    lines = [HEADER]
    if language:
        lines += [f"LANGUAGE 0x{language[0]:04X} {language[1]}", ""]
    last = len(strings) - 1
    for number, data in enumerate(strings):
        if not data and number != last and number not in known:
            continue
        entry = known.get(number)
        if entry and entry.description:
            lines.append(f"# {entry.description}")
        lines.append(f'{number} {entry.name if entry else f"text{number}"} "{escape(data, codepage)}"')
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


def lang_form(strings, language=None):
    """FORM "LANG" of one table; LANGUAGE (language id, code page) gives it the chunk "LCID"."""
    lcid = [chunk(b"LCID", struct.pack(">HH", *language))] if language else []
    return form(b"LANG", lcid + [chunk(b"TEXT", b"".join(data + b"\0" for data in strings))])


def build_iff(strings, language=None):
    return form(b"DATA", [lang_form(strings, language)])


def build_tables(tables):
    """install.iff of several tables, each (language id, code page, strings), in their order."""
    return form(b"DATA", [lang_form(strings, (language, codepage) if language else None)
                          for language, codepage, strings in tables])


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


def lang_forms(data):
    """(language, strings) of each FORM "LANG", in file order: language is (language id, code
    page) from its chunk "LCID", or None without one."""
    if data[:4] != b"FORM" or len(data) < 12 or data[8:12] != b"DATA":
        raise IffError('the file is not a FORM "DATA"')
    data_end = min(len(data), 8 + struct.unpack(">I", data[4:8])[0])
    tables = []
    for tag, kind, body, length in children(data, 12, data_end):
        if tag == b"FORM" and kind == b"LANG":
            tables.append(lang_body(data, body, min(data_end, body + length)))
    if not tables:
        raise IffError('FORM "DATA" holds no FORM "LANG"')
    return tables


def lang_body(data, start, end):
    language = None
    for inner, _, body, length in children(data, start, end):
        if inner == b"LCID":
            if length != 4:
                raise IffError(f'chunk "LCID" at offset {body - 8} holds {length} bytes, not 4')
            language = struct.unpack(">HH", data[body:body + 4])
        elif inner == b"TEXT":
            text = data[body:body + length]
            if not text or not text.endswith(b"\0"):
                raise IffError('chunk "TEXT" does not end with a NUL byte')
            return language, text[:-1].split(b"\0")
    raise IffError('FORM "LANG" holds no chunk "TEXT"')


def read_iff(data):
    """The strings of the first FORM "LANG", the one a reader of one language takes."""
    return lang_forms(data)[0][1]


def describe(entry):
    return f"{entry.name}: {entry.description}" if entry.description else entry.name


def check(strings, entries, codepage=CODEPAGE, reference=None):
    """Problems of a string list whose uses ENTRIES give, as text lines; empty when it is fit to ship.
    REFERENCE is the strings of the table it translates: then each string needs the printf
    conversions of its original, where a table of its own may hold no '%' at all."""
    problems = []
    for entry in entries:
        if entry.number >= len(strings) or not strings[entry.number]:
            problems.append(f"string {entry.number} ({describe(entry)}) is empty")
    for number, data in enumerate(strings):
        if reference is None and b"%" in data:
            problems.append(f"string {number} holds a '%', which the launcher would take as a format directive")
        elif reference is not None and number < len(reference):
            problems += conversion_problems(number, data, reference[number])
        try:
            data.decode(codec_of(codepage))
        except UnicodeDecodeError as error:
            problems.append(f"string {number} holds the byte 0x{data[error.start]:02X}, which code page "
                            f"{codepage} does not define")
    return problems + access_key_problems(strings, {entry.name: entry.number for entry in entries}, codepage)


def conversions(data):
    """The printf conversions of a text in order, as written ("%%" left out); a '%' that starts
    none is given as a lone "%", which the run-time reads in its own way."""
    found = []
    position = 0
    while (position := data.find(b"%", position)) >= 0:
        match = CONVERSION.match(data, position)
        if not match:
            found.append("%")
            position += 1
            continue
        if match.group(0) != b"%%":
            found.append(match.group(0).decode("ascii"))
        position = match.end()
    return found


def conversion_problems(number, data, original):
    """A translated string is handed the arguments of its original, so it needs the same
    conversions in the same order."""
    found, wanted = conversions(data), conversions(original)
    if found == wanted:
        return []
    return [f"string {number} has the printf conversions {', '.join(found) or 'none'} where the original has "
            f"{', '.join(wanted) or 'none'}"]


def translation_problems(table, original):
    """What keeps TABLE from being a translation of ORIGINAL: it names its language, and holds the
    same numbers with the same names."""
    problems = [] if table.language else ["a translation must name its language (LANGUAGE 0xLANGID CODEPAGE)"]
    names = {entry.number: entry.name for entry in table.entries}
    for entry in original.entries:
        if entry.number not in names:
            problems.append(f"string {entry.number} ({entry.name}) is missing")
        elif names[entry.number] != entry.name:
            problems.append(f"string {entry.number} is named {names[entry.number]}, not {entry.name}")
    known = {entry.number for entry in original.entries}
    problems += [f"string {entry.number} ({entry.name}) is not in the original" for entry in table.entries
                 if entry.number not in known]
    return problems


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


def access_key_problems(strings, numbers, codepage=CODEPAGE):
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
                                        f"'{key.decode(codec_of(codepage), 'replace').upper()}'")
    return problems


def read_text(path):
    with open(path, encoding="utf-8") as source:
        return source.read()


def read_entries(source_path):
    return parse_entries(read_text(source_path), source_path)


def read_tables(source_paths):
    return [(path, parse_table(read_text(path), path)) for path in source_paths]


def table_problems(tables):
    """Problems of the tables of one install.iff, each (source path, Table), the first the original
    the others translate: as "path: problem" lines, empty when the file is fit to ship."""
    original = tables[0][1]
    reference = strings_of(original.entries)
    owners = {}
    lines = []
    for path, table in tables:
        strings = strings_of(table.entries)
        if table is original:
            problems = check(strings, table.entries, table.codepage)
            if len(tables) > 1 and not table.language:
                problems.insert(0, "a file of several languages needs each to name its language (LANGUAGE)")
        else:
            problems = (translation_problems(table, original) +
                        check(strings, table.entries, table.codepage, reference))
        if table.language and owners.setdefault(table.language, path) != path:
            problems.append(f"the language 0x{table.language:04X} is also the one of {owners[table.language]}")
        lines += [f"{path}: {problem}" for problem in problems]
    return lines


def write_text(path, text, encoding="utf-8"):
    with open(path, "w", encoding=encoding, newline="\n") as output:
        output.write(text)


def report(problems):
    for problem in problems:
        print(problem, file=sys.stderr)
    return 1 if problems else 0


def command_build(*paths):
    """build SOURCE... OUTPUT"""
    tables = read_tables(paths[:-1])
    if report(table_problems(tables)):
        return 1
    data = build_tables([(table.language, table.codepage, strings_of(table.entries)) for _, table in tables])
    with open(paths[-1], "wb") as output:
        output.write(data)
    return 0


def command_dump(iff_path, output_path="-", names_path=SHIPPED_SOURCE):
    names = read_entries(names_path)
    with open(iff_path, "rb") as iff:
        language, strings = lang_forms(iff.read())[0]
    text = format_source(strings, names, language)
    if output_path == "-":
        sys.stdout.write(text)
    else:
        write_text(output_path, text)
    return 0


def command_check(*source_paths):
    return report(table_problems(read_tables(source_paths)))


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
    commands = {"build": (command_build, 2, 99), "dump": (command_dump, 1, 3), "check": (command_check, 1, 99),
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
