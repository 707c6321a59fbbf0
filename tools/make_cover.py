#!/usr/bin/env python3
"""Paints the cover artwork of the launcher's main dialog.

The picture is a night scene: the fortress of Ashkeld on its crag under a pale moon, mountain
ridges fading into the dusk, a sword planted in the rock in the foreground and the title
"TALVORN: ASHKELD" in gold. It is written as a Windows bitmap of 210 x 250 pixels, 8 bits per
pixel, uncompressed, with a 256-entry colour table chosen for the picture (median cut) and an
ordered dither over it.

Everything is computed from fixed numbers and a seeded generator, so the same script always
writes the same bytes.

    make_cover.py OUTPUT.bmp          write the bitmap
    make_cover.py --check FILE.bmp    exit 1 unless FILE.bmp is exactly what the script writes
"""

import math
import random
import struct
import sys

WIDTH = 210
HEIGHT = 250
COLOURS = 256
SEED = 1999

# ----------------------------------------------------------------------------------------------
# Small helpers


def clamp(value, low=0.0, high=1.0):
    return low if value < low else high if value > high else value


def mix(a, b, t):
    return tuple(x + (y - x) * t for x, y in zip(a, b))


def smooth(edge0, edge1, x):
    t = clamp((x - edge0) / (edge1 - edge0))
    return t * t * (3 - 2 * t)


def ramp(stops, t):
    """Colour at t along a list of (position, colour) stops."""
    if t <= stops[0][0]:
        return stops[0][1]
    for (p0, c0), (p1, c1) in zip(stops, stops[1:]):
        if t <= p1:
            return mix(c0, c1, (t - p0) / (p1 - p0))
    return stops[-1][1]


class Canvas:
    """RGB floats in 0..255, row 0 at the top."""

    def __init__(self, width, height):
        self.width = width
        self.height = height
        self.pixels = [[(0.0, 0.0, 0.0)] * width for _ in range(height)]

    def get(self, x, y):
        return self.pixels[y][x]

    def blend(self, x, y, colour, alpha):
        if 0 <= x < self.width and 0 <= y < self.height and alpha > 0:
            self.pixels[y][x] = mix(self.pixels[y][x], colour, clamp(alpha))


# ----------------------------------------------------------------------------------------------
# The scene

SKY = [
    (0.00, (10, 8, 32)),
    (0.35, (34, 22, 78)),
    (0.60, (92, 44, 110)),
    (0.78, (196, 92, 84)),
    (0.90, (240, 168, 96)),
    (1.00, (252, 214, 150)),
]
HORIZON = 182
MOON = (152, 78, 19)


def paint_sky(canvas):
    for y in range(canvas.height):
        colour = ramp(SKY, clamp(y / HORIZON))
        for x in range(canvas.width):
            canvas.pixels[y][x] = colour


def paint_moon(canvas):
    mx, my, radius = MOON
    for y in range(canvas.height):
        for x in range(canvas.width):
            d = math.hypot(x - mx, y - my)
            glow = math.exp(-max(0.0, d - radius) / 26.0) * 0.55
            canvas.blend(x, y, (255, 236, 200), glow * (1 - y / HORIZON * 0.4))
            if d <= radius + 0.5:
                shade = 0.82 + 0.18 * (1 - d / radius)
                canvas.blend(x, y, (246 * shade, 240 * shade, 220 * shade), clamp(radius + 0.5 - d))
    for cx, cy, r in ((-7, -5, 5), (6, 4, 4), (-2, 9, 3), (9, -8, 2.5)):
        for y in range(int(my + cy - r - 1), int(my + cy + r + 2)):
            for x in range(int(mx + cx - r - 1), int(mx + cx + r + 2)):
                d = math.hypot(x - mx - cx, y - my - cy)
                if d < r:
                    canvas.blend(x, y, (196, 188, 176), 0.55 * (1 - d / r))


def paint_stars(canvas, rng):
    mx, my, radius = MOON
    for _ in range(150):
        x = rng.randrange(canvas.width)
        y = int(rng.random() ** 1.6 * 140)
        if math.hypot(x - mx, y - my) < radius + 14:
            continue
        brightness = rng.uniform(0.35, 1.0) * (1 - y / 150)
        canvas.blend(x, y, (255, 250, 235), brightness)
        if brightness > 0.8:
            for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)):
                canvas.blend(x + dx, y + dy, (255, 250, 235), brightness * 0.35)


def ridge(rng, base, roughness, octaves):
    """Height of a mountain ridge for every column: a sum of seeded waves."""
    waves = [(rng.uniform(0.01, 0.03) * (2 ** k), rng.uniform(0, math.tau), roughness / (1.7 ** k))
             for k in range(octaves)]
    return [base - sum(a * math.sin(f * x + p) for f, p, a in waves) for x in range(WIDTH)]


def paint_ridge(canvas, heights, top_colour, bottom_colour, haze):
    for x in range(canvas.width):
        top = heights[x]
        for y in range(max(0, int(top)), canvas.height):
            depth = clamp((y - top) / 60.0)
            colour = mix(top_colour, bottom_colour, depth)
            sky = canvas.get(x, min(y, canvas.height - 1))
            colour = mix(colour, sky, haze * (1 - depth))
            canvas.blend(x, y, colour, clamp(y + 1 - top))


def paint_mountains(canvas, rng):
    paint_ridge(canvas, ridge(rng, 150, 16, 5), (112, 72, 128), (70, 46, 96), 0.45)
    paint_ridge(canvas, ridge(rng, 170, 14, 5), (66, 40, 86), (38, 24, 58), 0.25)


# Fortress: rectangles (left, top, right, bottom) and roofs (centre, base, half width, height).
KEEP_WALLS = [
    (40, 132, 100, 178),
    (28, 112, 44, 178),
    (96, 104, 112, 178),
    (58, 96, 78, 134),
    (64, 78, 72, 98),
]
KEEP_ROOFS = [(36, 112, 10, 18), (104, 104, 10, 22), (68, 78, 7, 20)]
WINDOWS = [(34, 124), (35, 140), (101, 118), (105, 134), (66, 106), (70, 120), (52, 150), (86, 146),
           (68, 88)]


def inside_roof(x, y, roof):
    """Coverage of pixel x, y by a pointed roof that narrows from its base to its tip."""
    cx, base, half, height = roof
    if y > base or y < base - height:
        return 0.0
    half_here = half * (1 - (base - y) / height)
    return clamp(half_here - abs(x - cx) + 0.5)


def paint_crag(canvas, rng):
    heights = []
    for x in range(canvas.width):
        shoulder = 176 - 14 * math.exp(-((x - 70) / 46.0) ** 2)
        heights.append(shoulder + 2.5 * math.sin(x * 0.31) + rng.uniform(-1, 1))
    paint_ridge(canvas, heights, (30, 20, 40), (14, 10, 22), 0.0)


def paint_fortress(canvas):
    dark = (18, 12, 28)
    rim = (120, 70, 90)
    for left, top, right, bottom in KEEP_WALLS:
        for y in range(top, bottom):
            for x in range(left, right):
                canvas.blend(x, y, rim if x == right - 1 else dark, 1.0)
        for x in range(left, right, 4):  # battlements
            for y in range(top - 3, top):
                for dx in range(2):
                    canvas.blend(x + dx, y, dark, 1.0)
    for roof in KEEP_ROOFS:
        cx, base, half, height = roof
        for y in range(base - height, base + 1):
            for x in range(cx - half - 1, cx + half + 2):
                coverage = inside_roof(x, y, roof)
                canvas.blend(x, y, (26, 16, 34) if x < cx else (70, 40, 64), coverage)
    for wx, wy in WINDOWS:
        for dy in range(3):
            canvas.blend(wx, wy + dy, (255, 196, 90), 1.0)
        for y in range(wy - 3, wy + 6):
            for x in range(wx - 3, wx + 4):
                d = math.hypot(x - wx, y - wy - 1)
                if d > 0.8:
                    canvas.blend(x, y, (255, 150, 60), 0.25 * math.exp(-d / 1.5))


def paint_foreground(canvas, rng):
    for y in range(196, canvas.height):
        for x in range(canvas.width):
            edge = 196 + 6 * math.sin(x * 0.045 + 1.2) + 3 * math.sin(x * 0.17)
            if y >= edge:
                t = clamp((y - edge) / 50.0)
                canvas.blend(x, y, mix((44, 30, 40), (10, 8, 14), t), clamp(y + 1 - edge))
    for _ in range(60):  # pebbles and cracks catching the moonlight
        x = rng.randrange(canvas.width)
        y = rng.randrange(206, canvas.height)
        canvas.blend(x, y, (92, 74, 96), rng.uniform(0.3, 0.7))


def paint_sword(canvas):
    cx = 158
    tip = 222
    guard = 150
    # Blade: a steel ridge lit from the moon side, narrowing to the point in the rock.
    for y in range(guard + 4, tip):
        half = 4.0 if y < tip - 14 else 4.0 * (tip - y) / 14.0
        for x in range(int(cx - half) - 1, int(cx + half) + 2):
            coverage = clamp(half - abs(x + 0.5 - cx) + 0.5)
            light = 0.95 if x >= cx else 0.55
            shine = 1.0 - 0.35 * (y - guard) / (tip - guard)
            canvas.blend(x, y, (200 * light * shine + 30, 210 * light * shine + 30, 230 * light * shine + 25),
                         coverage)
    for y in range(guard + 6, tip - 16):
        canvas.blend(cx, y, (255, 255, 255), 0.35)
    # Cross-guard, grip and pommel in gold.
    for y in range(guard, guard + 5):
        for x in range(cx - 17, cx + 18):
            t = (y - guard) / 4.0
            canvas.blend(x, y, ramp(GOLD, t), clamp(17.5 - abs(x - cx)))
    for y in range(guard - 20, guard):
        for x in range(cx - 2, cx + 3):
            canvas.blend(x, y, (90, 44, 30) if y % 3 == 0 else (130, 66, 40), 1.0)
    for y in range(guard - 27, guard - 19):
        for x in range(cx - 4, cx + 5):
            d = math.hypot(x - cx, y - (guard - 23))
            canvas.blend(x, y, ramp(GOLD, clamp(d / 4.5)), clamp(4.5 - d))
    # Glow where the blade meets the stone.
    for y in range(tip - 10, tip + 8):
        for x in range(cx - 24, cx + 25):
            d = math.hypot((x - cx) / 2.2, y - tip)
            canvas.blend(x, y, (255, 180, 90), 0.35 * math.exp(-d / 3.0))


# ----------------------------------------------------------------------------------------------
# Title lettering: glyphs as strokes on a 4 x 6 grid, drawn as thick anti-aliased lines.

GLYPHS = {
    "T": [[(0, 0), (4, 0)], [(2, 0), (2, 6)]],
    "A": [[(0, 6), (2, 0), (4, 6)], [(0.8, 3.8), (3.2, 3.8)]],
    "L": [[(0, 0), (0, 6), (4, 6)]],
    "V": [[(0, 0), (2, 6), (4, 0)]],
    "O": [[(1, 0), (3, 0), (4, 1), (4, 5), (3, 6), (1, 6), (0, 5), (0, 1), (1, 0)]],
    "R": [[(0, 6), (0, 0), (3, 0), (4, 1), (4, 2), (3, 3), (0, 3)], [(2, 3), (4, 6)]],
    "N": [[(0, 6), (0, 0), (4, 6), (4, 0)]],
    "S": [[(4, 1), (3, 0), (1, 0), (0, 1), (0, 2), (1, 3), (3, 3), (4, 4), (4, 5), (3, 6), (1, 6), (0, 5)]],
    "H": [[(0, 0), (0, 6)], [(4, 0), (4, 6)], [(0, 3), (4, 3)]],
    "K": [[(0, 0), (0, 6)], [(4, 0), (0, 3.5)], [(1.4, 2.6), (4, 6)]],
    "E": [[(4, 0), (0, 0), (0, 6), (4, 6)], [(0, 3), (3, 3)]],
    "D": [[(0, 0), (0, 6), (2.5, 6), (4, 4.5), (4, 1.5), (2.5, 0), (0, 0)]],
    ":": [[(2, 1.6), (2, 1.7)], [(2, 4.6), (2, 4.7)]],
}
GOLD = [(0.0, (255, 244, 180)), (0.45, (240, 190, 70)), (0.75, (190, 120, 30)), (1.0, (120, 64, 16))]


def segment_distance(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    length2 = dx * dx + dy * dy
    t = 0.0 if length2 == 0 else clamp(((px - ax) * dx + (py - ay) * dy) / length2)
    return math.hypot(px - ax - t * dx, py - ay - t * dy)


def text_segments(text, left, top, scale, spacing):
    segments = []
    x = left
    for char in text:
        for stroke in GLYPHS[char]:
            points = [(x + gx * scale, top + gy * scale) for gx, gy in stroke]
            segments.extend((a[0], a[1], b[0], b[1]) for a, b in zip(points, points[1:]))
        x += (4 + spacing) * scale
    return segments


def text_width(text, scale, spacing):
    return (len(text) * (4 + spacing) - spacing) * scale


def paint_title(canvas, text, top, scale, thickness, spacing):
    left = (canvas.width - text_width(text, scale, spacing)) / 2
    segments = text_segments(text, left, top, scale, spacing)
    height = 6 * scale
    y0, y1 = int(top - thickness - 4), int(top + height + thickness + 5)
    x0, x1 = int(left - thickness - 4), int(canvas.width - left + thickness + 5)
    for y in range(max(0, y0), min(canvas.height, y1)):
        for x in range(max(0, x0), min(canvas.width, x1)):
            d = min(segment_distance(x + 0.5, y + 0.5, *s) for s in segments)
            shadow = min(segment_distance(x - 1.5, y - 1.5, *s) for s in segments)
            canvas.blend(x, y, (8, 4, 16), 0.7 * clamp(thickness + 1.8 - shadow))
            canvas.blend(x, y, (40, 16, 8), clamp(thickness + 1.6 - d))
            gold = ramp(GOLD, clamp((y - top + thickness) / (height + 2 * thickness)))
            canvas.blend(x, y, gold, clamp(thickness + 0.5 - d))


def paint_vignette(canvas):
    for y in range(canvas.height):
        for x in range(canvas.width):
            dx = (x - canvas.width / 2) / (canvas.width / 2)
            dy = (y - canvas.height / 2) / (canvas.height / 2)
            canvas.blend(x, y, (0, 0, 0), 0.45 * smooth(0.75, 1.45, math.hypot(dx, dy)))


def paint_cover():
    rng = random.Random(SEED)
    canvas = Canvas(WIDTH, HEIGHT)
    paint_sky(canvas)
    paint_stars(canvas, rng)
    paint_moon(canvas)
    paint_mountains(canvas, rng)
    paint_crag(canvas, rng)
    paint_fortress(canvas)
    paint_foreground(canvas, rng)
    paint_sword(canvas)
    paint_title(canvas, "TALVORN:", 12, 2.6, 1.1, 1.6)
    paint_title(canvas, "ASHKELD", 36, 4.4, 1.9, 1.3)
    paint_vignette(canvas)
    return canvas


# ----------------------------------------------------------------------------------------------
# 256 colours: median cut over the picture, then an ordered dither onto that palette.


def to_bytes(colour):
    return tuple(int(clamp(round(c), 0, 255)) for c in colour)


def median_cut(colours, count):
    boxes = [sorted(colours)]
    while len(boxes) < count:
        boxes.sort(key=lambda box: (-box_range(box) * len(box) ** 0.5, box[0]))
        box = boxes.pop(0)
        if len(box) < 2:
            boxes.append(box)
            break
        channel = widest_channel(box)
        box.sort(key=lambda c: (c[channel], c))
        middle = len(box) // 2
        boxes += [box[:middle], box[middle:]]
    palette = sorted(average(box) for box in boxes)
    while len(palette) < count:
        palette.append((0, 0, 0))
    return palette


def box_range(box):
    return max(max(c[i] for c in box) - min(c[i] for c in box) for i in range(3))


def widest_channel(box):
    spans = [max(c[i] for c in box) - min(c[i] for c in box) for i in range(3)]
    return spans.index(max(spans))


def average(box):
    return tuple(int(round(sum(c[i] for c in box) / len(box))) for i in range(3))


BAYER = [[0, 8, 2, 10], [12, 4, 14, 6], [3, 11, 1, 9], [15, 7, 13, 5]]


def nearest(palette, colour, cache):
    if colour in cache:
        return cache[colour]
    r, g, b = colour
    best = min(range(len(palette)),
               key=lambda i: (2 * (palette[i][0] - r) ** 2 + 4 * (palette[i][1] - g) ** 2 +
                              3 * (palette[i][2] - b) ** 2, i))
    cache[colour] = best
    return best


def quantise(canvas):
    rgb = [[to_bytes(canvas.get(x, y)) for x in range(canvas.width)] for y in range(canvas.height)]
    palette = median_cut([c for row in rgb for c in row], COLOURS)
    cache = {}
    indices = []
    for y, row in enumerate(rgb):
        out = []
        for x, colour in enumerate(row):
            offset = (BAYER[y % 4][x % 4] - 7.5) * 1.6
            out.append(nearest(palette, to_bytes(c + offset for c in colour), cache))
        indices.append(out)
    return palette, indices


# ----------------------------------------------------------------------------------------------
# Windows bitmap file: BITMAPFILEHEADER, BITMAPINFOHEADER, colour table, bottom-up rows.


def bitmap_bytes(palette, indices):
    """The file of a picture given as rows of palette indices, top row first."""
    width, height = len(indices[0]), len(indices)
    stride = (width + 3) & ~3
    pixels = bytearray()
    for row in reversed(indices):
        pixels += bytes(row) + bytes(stride - width)
    table = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in palette)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 8, 0, len(pixels), 2835, 2835, COLOURS, 0)
    offset = 14 + len(info) + len(table)
    header = struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset)
    return header + info + table + bytes(pixels)


def cover_bytes():
    palette, indices = quantise(paint_cover())
    return bitmap_bytes(palette, indices)


def main(argv):
    if len(argv) == 3 and argv[1] == "--check":
        with open(argv[2], "rb") as existing:
            same = existing.read() == cover_bytes()
        print("make_cover: %s %s" % (argv[2], "is up to date" if same else "differs from the script's output"))
        return 0 if same else 1
    if len(argv) != 2:
        print(__doc__.strip().splitlines()[-2].strip(), file=sys.stderr)
        return 2
    with open(argv[1], "wb") as out:
        out.write(cover_bytes())
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
