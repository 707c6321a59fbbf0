#!/usr/bin/env python3
"""Builds install.iff from its readable source, dumps an install.iff back to that form, and
checks that every string the launcher uses has a fitting text.

Source form: one entry per line, NUMBER "TEXT", in any order; lines that are empty or start
with '#' are comments. TEXT takes the escapes \\\\ \\" \\r \\n \\t and \\xHH; other characters are
written in the Windows ANSI code page (cp1252). Numbers without an entry below the highest one
are empty strings.

install.iff: FORM "DATA" holding FORM "LANG" holding chunk "TEXT", whose data is every string
followed by a NUL, in number order. Lengths are big-endian, FORM lengths count the type and the
children, and an odd chunk is followed by one pad byte.

    iffstrings.py build SOURCE OUTPUT     check, then write OUTPUT (exit 1 on a failed check)
    iffstrings.py dump IFF [OUTPUT]       write the source form of IFF (stdout without OUTPUT)
    iffstrings.py check SOURCE            only check
    iffstrings.py required OUTPUT         write the strings the launcher uses as C++ table rows
"""

import re
import struct
import sys

CODEPAGE = "cp1252"

# Every string the launcher shows, with the use it is shown for. None of them is used as a
# format with arguments (23 and 61 are formats without any), so no text may hold a '%'.
ROLES = {
    0: "start of every insert-disc prompt; a blank and the prompt (13 or 55) follow",
    1: "caption of the Yes/No box confirming the directory typed in the directory chooser",
    2: "invalid-directory message, first line (the typed path follows on its own line)",
    3: "invalid-directory message, third line",
    4: "invalid-directory message, fourth line",
    5: "caption of the message naming a drive root that cannot be selected (directory chooser)",
    6: "caption of the invalid-directory message",
    7: "unreadable free space: text before the drive root (a full stop follows)",
    8: "unreadable free space: second line",
    9: "caption of the unreadable-free-space message",
    10: "game name: caption of the disc prompts, the missing-list and the game-did-not-start "
        "messages, description of the desktop shortcut, quoted name in the removed-install message",
    11: "description of the Start-menu shortcut to the launcher",
    12: "title of the progress window while files are copied",
    13: "disc prompt for the install lists (after string 0)",
    14: "directory-not-created message, first line (the directory follows)",
    15: "directory-not-created message, last line",
    16: "disk-space message: before the drive root",
    17: "disk-space message: before the free bytes",
    18: "disk-space message: before the required bytes",
    19: "disk-space message: closing line",
    20: "caption of the disk-space message",
    21: "caption of the directory-not-created message",
    22: "caption of the installation-cancelled message",
    23: "text of the installation-cancelled message (a format without arguments)",
    24: "game-did-not-start message: text before the path of the game program",
    25: "caption of the removed-install message",
    26: "removed-install message: shown as the first line, then again before the quoted game name",
    33: "message when the install list of the chosen size is not on the disc",
    39: "unit written right after each of the three installation sizes (starts with a blank)",
    40: "caption of the message naming an install drive that cannot be used (options dialog)",
    41: "caption of the Yes/No question whether a directory that does not exist is to be used",
    51: "main dialog, first button while the game is not installed",
    52: "main dialog, first button while the game is installed",
    53: "reserved button label (no use yet)",
    54: "caption of the DirectX setup disc prompt and of its not-found message",
    55: "disc prompt for the read-me file and the DirectX setup (after string 0)",
    56: "text of the notice that the game program is missing",
    57: "caption of the notice that the game program is missing",
    58: "caption of the no-renderer notice after an installation",
    59: "no-renderer notice, first line",
    60: "no-renderer notice, second line",
    61: "text of the DirectX-setup-not-found message (a format without arguments)",
    70: "main dialog caption",
    71: "main dialog, first button before the install state is known",
    72: "main dialog, Uninstall button",
    73: "main dialog, View ReadMe File button",
    74: "main dialog, Calibrate Joystick button",
    75: "main dialog, OpenGL setup button",
    76: "reserved button label (no use yet)",
    77: "main dialog, Select Video Card button",
    78: "main dialog, Quit button",
    79: "directory chooser caption",
    80: "directory chooser OK button",
    81: "directory chooser Cancel button",
    82: "install options caption",
    83: "install options, Minimum radio button",
    84: "install options, Medium radio button",
    85: "install options, Full radio button",
    86: "install options, label before the install directory",
    87: "install options, label before the required bytes",
    88: "install options, label before the available bytes",
    89: "install options, desktop icon check box",
    90: "install options, Install button",
    91: "install options, Change Directory button",
    92: "install options, Cancel button",
    93: "video card selection caption",
    94: "video card selection, label above the list",
    95: "video card selection OK button",
    96: "video card selection Cancel button",
    97: "caption of the progress window when it opens",
    123: "caption of the video card notice",
    124: "video card notice, first sentence of the first line",
    125: "video card notice, second sentence of the first line",
    126: "video card notice, third sentence of the first line",
    127: "video card notice, fourth sentence of the first line",
    128: "video card notice, second line",
    129: "text of the message that the OpenGL setup program could not be started",
    130: "caption of the message that the OpenGL setup program could not be started",
    134: "folder of the Start menu's program groups below the Windows directory",
    135: "default install directory (its drive letter is replaced by the Windows drive)",
    136: "caption of the read-me disc prompt",
    140: "caption of the copy-failed message",
    141: "copy-failed message (the source path follows in parentheses)",
    142: "progress window heading",
    143: "progress window, first paragraph",
    144: "progress window, second paragraph",
    145: "progress window, third paragraph",
    146: "install options, description of the Minimum size",
    147: "install options, description of the Medium size",
    148: "install options, description of the Full size",
    160: "desktop folder below the Windows directory",
    161: "progress window, fourth paragraph",
    162: "message after an installation left incomplete by failed copies",
    163: "progress window, Cancel button below the bar",
    164: "question after Cancel in the progress window",
    165: "message after a cancelled installation",
    170: "caption of the uninstaller's confirmation, report and messages",
    171: "uninstaller confirmation, first line (the game folder follows)",
    172: "uninstaller confirmation, last line (Yes removes, No changes nothing)",
    173: "uninstaller report when everything was removed",
    174: "uninstaller report with items left, first line (the list of items follows)",
    175: "uninstaller report: after a file left because another program uses it",
    176: "uninstaller report: after a folder left because it still holds files",
    177: "uninstaller report: after an item left for another reason",
    178: "uninstaller report: last line when the list is too long to show whole",
    179: "uninstaller message for a missing install log, first line (the folder follows)",
    180: "uninstaller message for a damaged install log, first line (the folder follows)",
    181: "uninstaller messages for a missing or damaged install log, last line",
    182: "uninstaller progress window title",
    183: "uninstaller progress window heading",
    184: "uninstaller progress window, first paragraph",
    185: "uninstaller progress window, second paragraph",
    186: "uninstaller progress window, third paragraph",
    187: "uninstaller progress window, fourth paragraph",
    188: "uninstaller report: after an item left because it lies outside the game's folders",
    189: "message when the player did not give administrator rights for an action that needs them",
    190: "caption of the message when administrator rights were not given",
    191: "directory chooser, label of the directory field",
    192: "directory chooser, label of the list of folders and drives",
    193: "message when the chosen install folder holds a link where the install would write, first line (the link's path follows on its own line, then 23)",
}

# The windows whose controls show strings of the table, each control with the strings it may
# show (the main dialog's first button shows 71, then 51 or 52). A "&" in such a text marks the
# control's access key; the controls of one window need different ones. Every other string is
# shown as plain text (message boxes, captions, paragraphs) and must hold no "&".
CONTROL_TEXTS = {
    "main dialog": [(51, 52, 71), (72,), (73,), (74,), (75,), (77,), (78,)],
    "directory chooser": [(191,), (192,), (80,), (81,)],
    "install options": [(83,), (84,), (85,), (86,), (87,), (88,), (89,), (90,), (91,), (92,)],
    "video card selection": [(94,), (95,), (96,)],
    "progress window": [(163,)],
}

HEADER = """\
# Texts of install.iff: NUMBER "TEXT", one string per entry. Escapes: \\\\ \\" \\r \\n \\t \\xHH.
# Numbers without an entry are empty strings. The comment above an entry names its use.
# Build with tools/iffstrings.py build; dump a file back with tools/iffstrings.py dump.
# An "&" in the text of a button, check box or label marks its access key (Alt and the letter
# after it; "&&" shows one "&"). Two controls of one window need different letters, and a text
# shown in a message box or a caption must not hold one; the build checks both.
"""

ENTRY = re.compile(r'^(\d+)\s+"((?:[^"\\]|\\.)*)"\s*$')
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


def parse_source(text, name="<source>"):
    """Returns the strings as a list of bytes, index = number."""
    entries = {}
    for line_number, line in enumerate(text.splitlines(), 1):
        stripped = line.strip()
        if not stripped or stripped.startswith("#"):
            continue
        where = f"{name}:{line_number}"
        match = ENTRY.match(stripped)
        if not match:
            raise SourceError(f'{where}: expected NUMBER "TEXT"')
        number = int(match.group(1))
        if number in entries:
            raise SourceError(f"{where}: string {number} is given twice")
        try:
            entries[number] = unescape(match.group(2), where)
        except UnicodeEncodeError as error:
            raise SourceError(f"{where}: not in the {CODEPAGE} code page: {error.object[error.start:error.end]!r}")
    if not entries:
        raise SourceError(f"{name}: no strings")
    return [entries.get(number, b"") for number in range(max(entries) + 1)]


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


def format_source(strings):
    """Source form: every non-empty string and the last one, each under a comment naming its use."""
    lines = [HEADER]
    last = len(strings) - 1
    for number, data in enumerate(strings):
        if not data and number != last:
            continue
        if number in ROLES:
            lines.append(f"# {ROLES[number]}")
        lines.append(f'{number} "{escape(data)}"')
        lines.append("")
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


def check(strings):
    """Problems of a string list, as text lines; empty when it is fit to ship."""
    problems = []
    for number in sorted(ROLES):
        if number >= len(strings) or not strings[number]:
            problems.append(f"string {number} ({ROLES[number]}) is empty")
    for number, data in enumerate(strings):
        if b"%" in data:
            problems.append(f"string {number} holds a '%', which the launcher would take as a format directive")
    return problems + access_key_problems(strings)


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


def access_key_problems(strings):
    problems = []
    control_strings = {number for controls in CONTROL_TEXTS.values() for texts in controls for number in texts}
    for number, data in enumerate(strings):
        if number not in control_strings and b"&" in data:
            problems.append(f"string {number} is shown as plain text and must not hold an '&'")
    for window, controls in CONTROL_TEXTS.items():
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


def command_build(source_path, output_path):
    strings = parse_source(read_text(source_path), source_path)
    problems = check(strings)
    if problems:
        for problem in problems:
            print(f"{source_path}: {problem}", file=sys.stderr)
        return 1
    with open(output_path, "wb") as output:
        output.write(build_iff(strings))
    return 0


def command_dump(iff_path, output_path=None):
    with open(iff_path, "rb") as iff:
        text = format_source(read_iff(iff.read()))
    if output_path:
        with open(output_path, "w", encoding="utf-8", newline="\n") as output:
            output.write(text)
    else:
        sys.stdout.write(text)
    return 0


def command_check(source_path):
    problems = check(parse_source(read_text(source_path), source_path))
    for problem in problems:
        print(f"{source_path}: {problem}", file=sys.stderr)
    return 1 if problems else 0


def command_required(output_path):
    """Rows {NUMBER, "USE"}, one a line, for a C++ table of the strings that must not be empty."""
    rows = [f'{{{number}, "{escape(ROLES[number].encode("ascii"))}"}},' for number in sorted(ROLES)]
    with open(output_path, "w", encoding="ascii", newline="\n") as output:
        output.write("\n".join(rows) + "\n")
    return 0


def main(arguments):
    commands = {"build": (command_build, 2, 2), "dump": (command_dump, 1, 2), "check": (command_check, 1, 1),
                "required": (command_required, 1, 1)}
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
