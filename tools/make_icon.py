#!/usr/bin/env python3
"""Paints the launcher's icon: the fortress of Ashkeld on its peak under a yellow moon, in a
round night sky with a gold rim. It is written as a Windows icon file holding a 32 x 32 and a
16 x 16 image, 4 bits per pixel in the 16 standard colours, with a transparency mask.

Everything is computed from fixed numbers, so the same script always writes the same bytes.

    make_icon.py OUTPUT.ico          write the icon
    make_icon.py --check FILE.ico    exit 1 unless FILE.ico is exactly what the script writes
"""

import struct
import sys

# The 16 standard colours (red, green, blue), in their usual order.
PALETTE = [(0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128), (0, 128, 128),
           (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0), (0, 0, 255),
           (255, 0, 255), (0, 255, 255), (255, 255, 255)]
BLACK, OLIVE, NAVY, SILVER, GREY, YELLOW, BLUE, WHITE = 0, 3, 4, 7, 8, 11, 12, 15
TRANSPARENT = None
SIZES = (32, 16)


def colour_at(u, v):
    """Palette index at the centre (u, v) of a pixel, both in 0..1 from the top left."""
    du, dv = u - 0.5, v - 0.5
    radius = (du * du + dv * dv) ** 0.5
    if radius > 0.49:
        return TRANSPARENT
    if radius > 0.42:
        return OLIVE if radius < 0.46 else YELLOW
    on_keep = 0.36 <= u <= 0.54 and 0.24 <= v <= 0.44
    merlon = 0.36 <= u <= 0.54 and 0.19 <= v < 0.24 and int((u - 0.36) / 0.045) % 2 == 0
    if on_keep or merlon:
        return BLACK if 0.43 <= u <= 0.47 and 0.32 <= v <= 0.44 else SILVER
    if v > 0.40 + 0.95 * abs(u - 0.45):
        return GREY if v < 0.62 + 0.2 * abs(u - 0.45) else BLACK
    moon_u, moon_v = u - 0.70, v - 0.30
    if moon_u * moon_u + moon_v * moon_v < 0.011:
        return YELLOW
    if (int(u * 97) * 31 + int(v * 89) * 17) % 53 == 0:
        return WHITE  # stars
    return BLUE if v < 0.2 else NAVY


def image_bytes(size):
    """One icon image: header, colour table, colour rows and mask rows, both bottom-up."""
    rows = [[colour_at((x + 0.5) / size, (y + 0.5) / size) for x in range(size)] for y in range(size)]
    colour_stride = (size * 4 + 31) // 32 * 4
    mask_stride = (size + 31) // 32 * 4
    colours, mask = bytearray(), bytearray()
    for row in reversed(rows):
        line = bytearray(colour_stride)
        bits = bytearray(mask_stride)
        for x, index in enumerate(row):
            if index is TRANSPARENT:
                bits[x // 8] |= 0x80 >> (x % 8)
                index = BLACK
            line[x // 2] |= index << (4 if x % 2 == 0 else 0)
        colours += line
        mask += bits
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 4, 0, len(colours) + len(mask), 0, 0, 16, 0)
    table = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in PALETTE)
    return header + table + bytes(colours) + bytes(mask)


def icon_bytes():
    images = [image_bytes(size) for size in SIZES]
    offset = 6 + 16 * len(images)
    directory = struct.pack("<HHH", 0, 1, len(images))
    for size, image in zip(SIZES, images):
        directory += struct.pack("<BBBBHHII", size, size, 16, 0, 1, 4, len(image), offset)
        offset += len(image)
    return directory + b"".join(images)


def main(argv):
    if len(argv) == 3 and argv[1] == "--check":
        with open(argv[2], "rb") as existing:
            same = existing.read() == icon_bytes()
        print("make_icon: %s %s" % (argv[2], "is up to date" if same else "differs from the script's output"))
        return 0 if same else 1
    if len(argv) != 2:
        print(__doc__.strip().splitlines()[-2].strip(), file=sys.stderr)
        return 2
    with open(argv[1], "wb") as out:
        out.write(icon_bytes())
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
