#!/usr/bin/env python3
"""Paints the three pictures of the insert-disc prompt.

The prompt opens before the launcher has any of its texts, so its pictures carry its words:

    InsertCd.bmp        210 x 250  the first disc, with "PLEASE INSERT / DISC 1" above it and
                                   "INTO YOUR / CD-ROM DRIVE / AND PRESS OK" below it
    InsertCdOk.bmp      107 x 70   the OK button
    InsertCdCancel.bmp  103 x 71   the Cancel button

Each is a Windows bitmap of 8 bits per pixel, uncompressed, with a 256-entry colour table. The
letters come from a 5 x 7 pixel font kept below as fixed data, scaled up with their coverage
worked out per pixel. Everything is computed from fixed numbers, so the same script always writes
the same bytes.

    make_insert_cd.py FOLDER            write the three bitmaps into FOLDER
    make_insert_cd.py --check FOLDER    exit 1 unless FOLDER holds exactly what the script writes
"""

import math
import os
import sys

from make_cover import COLOURS, Canvas, bitmap_bytes, clamp, median_cut, mix, nearest, ramp, to_bytes

# ----------------------------------------------------------------------------------------------
# The font: 5 x 7 cells, "#" for ink, rows from the top.

FONT = {
    "A": [".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"],
    "C": [".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."],
    "D": ["####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."],
    "E": ["#####", "#....", "#....", "####.", "#....", "#....", "#####"],
    "H": ["#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"],
    "I": [".###.", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."],
    "K": ["#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"],
    "L": ["#....", "#....", "#....", "#....", "#....", "#....", "#####"],
    "M": ["#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"],
    "N": ["#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#", "#...#"],
    "O": [".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."],
    "P": ["####.", "#...#", "#...#", "####.", "#....", "#....", "#...."],
    "R": ["####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"],
    "S": [".####", "#....", "#....", ".###.", "....#", "....#", "####."],
    "T": ["#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."],
    "U": ["#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."],
    "V": ["#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."],
    "W": ["#...#", "#...#", "#...#", "#.#.#", "#.#.#", "##.##", "#...#"],
    "Y": ["#...#", "#...#", ".#.#.", "..#..", "..#..", "..#..", "..#.."],
    "1": ["..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."],
    "-": [".....", ".....", ".....", ".###.", ".....", ".....", "....."],
    ":": [".....", "..#..", "..#..", ".....", "..#..", "..#..", "....."],
    " ": [".....", ".....", ".....", ".....", ".....", ".....", "....."],
}
GLYPH_WIDTH = 5
GLYPH_HEIGHT = 7
ADVANCE = 6  # cells from one letter to the next: one blank column between letters


def text_width(text, scale_x):
    return (len(text) * ADVANCE - 1) * scale_x


def ink_cells(text, left, top, scale_x, scale_y):
    """Rectangles (x0, y0, x1, y1) of every inked cell of the text, in pixels."""
    cells = []
    for index, char in enumerate(text):
        for row, line in enumerate(FONT[char]):
            for column, mark in enumerate(line):
                if mark == "#":
                    x0 = left + (index * ADVANCE + column) * scale_x
                    y0 = top + row * scale_y
                    cells.append((x0, y0, x0 + scale_x, y0 + scale_y))
    return cells


def coverage(cells, width, height):
    """How much of each pixel the cells cover, 0 to 1; cells may lie at fractional places."""
    cover = [[0.0] * width for _ in range(height)]
    for x0, y0, x1, y1 in cells:
        for y in range(max(0, int(math.floor(y0))), min(height, int(math.ceil(y1)))):
            dy = min(y1, y + 1) - max(y0, y)
            for x in range(max(0, int(math.floor(x0))), min(width, int(math.ceil(x1)))):
                dx = min(x1, x + 1) - max(x0, x)
                cover[y][x] = min(1.0, cover[y][x] + dx * dy)
    return cover


SHADOW = (6, 4, 14)


def paint_text(canvas, text, top, scale_x, scale_y, fill):
    """Centred letters with a drop shadow down and to the right; fill is a colour ramp from the
    top of the letters to their foot."""
    left = (canvas.width - text_width(text, scale_x)) / 2
    height = GLYPH_HEIGHT * scale_y
    cells = ink_cells(text, left, top, scale_x, scale_y)
    offset = max(1.0, scale_x / 2)
    shade = coverage([(x0 + offset, y0 + offset, x1 + offset, y1 + offset) for x0, y0, x1, y1 in cells],
                     canvas.width, canvas.height)
    ink = coverage(cells, canvas.width, canvas.height)
    for y in range(canvas.height):
        for x in range(canvas.width):
            if shade[y][x]:
                canvas.blend(x, y, SHADOW, 0.85 * shade[y][x])
            if ink[y][x]:
                canvas.blend(x, y, ramp(fill, clamp((y + 0.5 - top) / height)), ink[y][x])


GOLD = [(0.0, (255, 246, 190)), (0.5, (246, 196, 80)), (1.0, (196, 124, 36))]
SILVER = [(0.0, (255, 255, 255)), (1.0, (214, 222, 236))]

# ----------------------------------------------------------------------------------------------
# The disc picture

DISC_WIDTH, DISC_HEIGHT = 210, 250
DISC_CENTRE = (105, 121)
DISC_RADIUS = 58
HOLE_RADIUS = 8
DUSK = [(0.0, (16, 12, 44)), (0.55, (44, 26, 88)), (1.0, (84, 40, 100))]


def paint_background(canvas):
    for y in range(canvas.height):
        colour = ramp(DUSK, y / (canvas.height - 1))
        for x in range(canvas.width):
            glow = math.exp(-math.hypot(x - DISC_CENTRE[0], y - DISC_CENTRE[1]) / 70.0) * 0.35
            canvas.pixels[y][x] = mix(colour, (120, 96, 170), glow)


def rainbow(angle):
    """The sheen of the data side: a soft spectrum that turns with the angle."""
    return tuple(150 + 80 * math.cos(2 * angle + phase) for phase in (0.0, 2.1, 4.2))


def paint_disc(canvas):
    cx, cy = DISC_CENTRE
    for y in range(cy - DISC_RADIUS - 2, cy + DISC_RADIUS + 3):
        for x in range(cx - DISC_RADIUS - 2, cx + DISC_RADIUS + 3):
            d = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
            edge = clamp(DISC_RADIUS + 0.5 - d)
            if edge <= 0:
                continue
            angle = math.atan2(y + 0.5 - cy, x + 0.5 - cx)
            silver = mix((196, 204, 220), (248, 250, 255), 0.5 + 0.5 * math.cos(angle - 0.8))
            colour = mix(silver, rainbow(angle), 0.45 * smooth_band(d))
            if d > DISC_RADIUS - 2.5:
                colour = (150, 156, 176)  # the rim
            elif d < 23:
                colour = (232, 236, 244) if d > 14 else (170, 176, 192)  # clear hub and clamp ring
            canvas.blend(x, y, colour, edge)
            hole = clamp(HOLE_RADIUS + 0.5 - d)
            if hole > 0:
                canvas.blend(x, y, ramp(DUSK, y / (canvas.height - 1)), hole)


def smooth_band(d):
    """The rainbow shows on the data area only, fading in from the hub."""
    return clamp((d - 24) / 8.0) * clamp((DISC_RADIUS - 3 - d) / 4.0)


def paint_label(canvas):
    """The printed title on two bands across the disc, above and below the hub."""
    cx, cy = DISC_CENTRE
    for top, word in ((cy - 41, "TALVORN"), (cy + 25, "ASHKELD")):
        for y in range(top, top + 16):
            for x in range(cx - DISC_RADIUS, cx + DISC_RADIUS + 1):
                d = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
                canvas.blend(x, y, (36, 24, 72), clamp(DISC_RADIUS - 2.5 - d))
        paint_text(canvas, word, top + 1, 1.5, 2, GOLD)


def insert_cd_canvas():
    canvas = Canvas(DISC_WIDTH, DISC_HEIGHT)
    paint_background(canvas)
    paint_text(canvas, "PLEASE INSERT", 7, 2, 2, SILVER)
    paint_text(canvas, "DISC 1", 26, 5, 4, GOLD)
    paint_disc(canvas)
    paint_label(canvas)
    paint_text(canvas, "INTO YOUR", 186, 2, 2, SILVER)
    paint_text(canvas, "CD-ROM DRIVE", 204, 2, 2, SILVER)
    paint_text(canvas, "AND PRESS OK", 227, 2, 2, GOLD)
    return canvas


# ----------------------------------------------------------------------------------------------
# The buttons: a raised face with a bevel, the word in the middle.


def button_canvas(width, height, word, face, scale_x, scale_y):
    canvas = Canvas(width, height)
    top_face, foot_face = face
    for y in range(height):
        colour = mix(top_face, foot_face, y / (height - 1))
        for x in range(width):
            canvas.pixels[y][x] = colour
    bevel = 4
    for y in range(height):
        for x in range(width):
            inner = min(x, y, width - 1 - x, height - 1 - y)
            if inner == 0:
                canvas.pixels[y][x] = (8, 6, 16)  # outline
            elif inner < bevel:
                lit = x < width - 1 - inner and y < height - 1 - inner and (x == inner or y == inner)
                canvas.blend(x, y, (255, 255, 255) if lit else (0, 0, 0), 0.55 if lit else 0.5)
    top = (height - GLYPH_HEIGHT * scale_y) / 2
    paint_text(canvas, word, top, scale_x, scale_y, GOLD)
    return canvas


def ok_canvas():
    return button_canvas(107, 70, "OK", ((46, 120, 70), (16, 60, 34)), 6, 6)


def cancel_canvas():
    return button_canvas(103, 71, "CANCEL", ((150, 44, 44), (72, 16, 24)), 2.4, 4)


# ----------------------------------------------------------------------------------------------
# 256 colours without dithering, so letters and edges stay clean.


def indexed(canvas):
    rgb = [[to_bytes(canvas.get(x, y)) for x in range(canvas.width)] for y in range(canvas.height)]
    distinct = sorted({c for row in rgb for c in row})
    if len(distinct) <= COLOURS:
        palette = distinct + [(0, 0, 0)] * (COLOURS - len(distinct))
    else:
        palette = median_cut([c for row in rgb for c in row], COLOURS)
    cache = {}
    return palette, [[nearest(palette, c, cache) for c in row] for row in rgb]


PICTURES = [
    ("InsertCd.bmp", insert_cd_canvas),
    ("InsertCdOk.bmp", ok_canvas),
    ("InsertCdCancel.bmp", cancel_canvas),
]


def picture_bytes(paint):
    return bitmap_bytes(*indexed(paint()))


def main(argv):
    check = len(argv) == 3 and argv[1] == "--check"
    if len(argv) != 2 and not check:
        print(__doc__.strip().splitlines()[-2].strip(), file=sys.stderr)
        return 2
    folder = argv[-1]
    status = 0
    for name, paint in PICTURES:
        path = os.path.join(folder, name)
        if check:
            with open(path, "rb") as existing:
                same = existing.read() == picture_bytes(paint)
            print("make_insert_cd: %s %s" % (path, "is up to date" if same else "differs from the script's output"))
            status |= 0 if same else 1
        else:
            with open(path, "wb") as out:
                out.write(picture_bytes(paint))
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv))
