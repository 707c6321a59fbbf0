#!/usr/bin/env python3
"""Lays out the game's files and install lists on the demo disc.

Usage: make_demo_disc.py DISC_DIR COMPANIONS_DIR UNINSTALLER

Writes the four install lists into DISC_DIR/install and the game's files into DISC_DIR/game:
the game stand-in and the renderer libraries from COMPANIONS_DIR, the uninstaller program
UNINSTALLER, and data files of believable sizes for a CD-ROM game (filled with repeatable noise,
rewritten only when their size changed). Each language of install.iff has a folder
install\LANGID (four hexadecimal digits) with lists of the same names as the common ones, which
add that language's files: its speech to a Full installation, and a short read-me in the
player's language to every size (English has none: the common lists carry readme.txt).
"""
import random
import shutil
import sys
from pathlib import Path

MB = 1024 * 1024

# Data files: path on the disc below game\, size in bytes, the smallest installation they belong to.
DATA_FILES = [
    ("data\\core.pak", 12 * MB + 345_678, "minimum"),
    ("data\\maps\\tutorial.map", 1 * MB + 120_003, "minimum"),
    ("data\\maps\\ashkeld.map", 2 * MB + 7_771, "minimum"),
    ("data\\maps\\thornwood.map", 1 * MB + 901_337, "medium"),
    ("data\\maps\\greyhold.map", 2 * MB + 455_120, "medium"),
    ("data\\maps\\sunken keep.map", 1 * MB + 604_999, "medium"),
    ("data\\textures.pak", 24 * MB + 88_001, "medium"),
    ("sound\\music1.wav", 5 * MB + 41_211, "medium"),
    ("sound\\music2.wav", 4 * MB + 998_101, "medium"),
    ("sound\\music3.wav", 5 * MB + 512_000, "medium"),
    ("sound\\speech.pak", 18 * MB + 3_333, "maximum"),
    ("movies\\intro.avi", 30 * MB + 777_777, "maximum"),
    ("movies\\ending.avi", 22 * MB + 123_457, "maximum"),
]
SIZES = ["minimum", "medium", "maximum"]

# The disc's languages: LANGID, the suffix of the speech file, the read-me's name and its text
# (None for English, whose read-me is the common one).
LANGUAGES = [
    ("0409", "en", None, None),
    ("0407", "de", "Liesmich.txt",
     "TALVORN: ASHKELD - DEUTSCHE VERSION\n\nDiese Datei enth\u00e4lt die Hinweise zur deutschen Fassung. "
     "Die ausf\u00fchrlichen Hinweise zum Spiel finden Sie in der Datei readme.txt auf der CD-ROM.\n"),
    ("040C", "fr", "Lisez-moi.txt",
     "TALVORN: ASHKELD - VERSION FRAN\u00c7AISE\n\nCe fichier contient les notes de la version fran\u00e7aise. "
     "Les notes compl\u00e8tes sur le jeu se trouvent dans le fichier readme.txt du CD-ROM.\n"),
    ("0C0A", "es", "Leame.txt",
     "TALVORN: ASHKELD - VERSI\u00d3N EN ESPA\u00d1OL\n\nEste archivo contiene las notas de la versi\u00f3n "
     "en espa\u00f1ol. Las notas completas sobre el juego est\u00e1n en el archivo readme.txt del CD-ROM.\n"),
    ("0410", "it", "Leggimi.txt",
     "TALVORN: ASHKELD - VERSIONE ITALIANA\n\nQuesto file contiene le note della versione italiana. "
     "Le note complete sul gioco si trovano nel file readme.txt sul CD-ROM.\n"),
]
SPEECH_SIZE = 3 * MB + 211_123

# Program files every installation copies into the install directory itself.
PROGRAM_ENTRIES = [
    ("game\\Ashkeld.exe", '""'),
    ("Launcher.exe", '""'),
    ("install.iff", '""'),
    ("game\\uninstal.exe", '""'),
    ("readme.txt", '""'),
]

# The game's renderer libraries (OpenGL, Direct3D 9, software): every installation copies them
# into the install directory, where the launcher looks for "gl_*.dll".
RENDERERS = ["gl_2.dll", "gl_3.dll", "gl_6.dll"]
PROGRAM_ENTRIES += [(f"game\\{name}", '""') for name in RENDERERS]


def noise_block():
    return random.Random(1998).randbytes(64 * 1024)


def write_data(path: Path, size: int, block: bytes):
    if path.exists() and path.stat().st_size == size:
        return
    path.parent.mkdir(parents=True, exist_ok=True)
    with open(path, "wb") as out:
        left = size
        while left:
            piece = block[: min(left, len(block))]
            out.write(piece)
            left -= len(piece)


def field(text: str) -> str:
    return f'"{text}"' if " " in text else text


def list_text(size: str) -> str:
    title = {"minimum": "Minimum", "medium": "Medium", "maximum": "Full"}[size]
    lines = [f"// Talvorn: Ashkeld - {title} installation", "// source on the disc           destination below the install directory", ""]
    lines += [f"{source} {dest}" for source, dest in PROGRAM_ENTRIES]
    lines.append("")
    rank = SIZES.index(size)
    for name, _, smallest in DATA_FILES:
        if SIZES.index(smallest) <= rank:
            folder = name.rsplit("\\", 1)[0]
            lines.append(f"{field('game' + chr(92) + name)} {field(folder)}")
    return "\r\n".join(lines) + "\r\n"


def language_list(langid: str, code: str, readme, size: str) -> str:
    lines = [f"// Talvorn: Ashkeld - files of language {langid}, added to install\\{size}.cfg", ""]
    if readme:
        lines.append(f"{field('install' + chr(92) + langid + chr(92) + readme)} \"\"")
    if size == "maximum":
        lines.append(f"game\\sound\\speech-{code}.pak sound")
    return "\r\n".join(lines) + "\r\n"


def write_languages(disc: Path, block: bytes):
    for langid, code, readme, text in LANGUAGES:
        folder = disc / "install" / langid
        folder.mkdir(parents=True, exist_ok=True)
        for size in SIZES if readme else ["maximum"]:
            (folder / f"{size}.cfg").write_bytes(language_list(langid, code, readme, size).encode("ascii"))
        if readme:
            (folder / readme).write_bytes(text.replace("\n", "\r\n").encode("cp1252"))
        write_data(disc / "game" / "sound" / f"speech-{code}.pak", SPEECH_SIZE, block)


def main():
    disc = Path(sys.argv[1])
    companions = Path(sys.argv[2])
    install = disc / "install"
    install.mkdir(parents=True, exist_ok=True)
    for size in SIZES:
        (install / f"{size}.cfg").write_bytes(list_text(size).encode("ascii"))
    (install / "programs.cfg").write_bytes(
        b"// The Start menu's program group\r\n\"install\\Ashkeld ReadMe.txt\" \"\"\r\n")
    shutil.copyfile(disc / "readme.txt", install / "Ashkeld ReadMe.txt")
    game = disc / "game"
    game.mkdir(exist_ok=True)
    for program in ["Ashkeld.exe"] + RENDERERS:
        shutil.copyfile(companions / program, game / program)
    shutil.copyfile(sys.argv[3], game / "uninstal.exe")
    block = noise_block()
    for name, size, _ in DATA_FILES:
        write_data(game / name.replace("\\", "/"), size, block)
    write_languages(disc, block)


if __name__ == "__main__":
    main()
