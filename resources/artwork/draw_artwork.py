#!/usr/bin/env python3
"""Draws Quorvel's icon and pointer images with the standard library only.

    resources/artwork/draw_artwork.py     rewrites resources/icons/*.png and resources/cursors/*

The outputs are committed; run this again only after changing a drawing.
"""
import math
import struct
import zlib
from pathlib import Path

HERE = Path(__file__).resolve().parent
RESOURCES = HERE.parent

# ---------------------------------------------------------------- file formats


def png_bytes(width, height, rgba):
    """rgba: rows of (r, g, b, a) tuples."""
    raw = bytearray()
    for row in rgba:
        raw.append(0)
        for r, g, b, a in row:
            raw += bytes((r, g, b, a))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(raw), 9))
            + chunk(b"IEND", b""))


def icon_directory_bytes(rgba, hot_spot=None):
    """One 32-bit image in an icon file, or in a cursor file when hot_spot is given."""
    height = len(rgba)
    width = len(rgba[0])
    pixels = bytearray()
    for row in reversed(rgba):
        for r, g, b, a in row:
            pixels += bytes((b, g, r, a))
    mask_stride = ((width + 31) // 32) * 4
    mask = bytearray()
    for row in reversed(rgba):
        line = bytearray(mask_stride)
        for x, (_, _, _, a) in enumerate(row):
            if a == 0:
                line[x // 8] |= 0x80 >> (x % 8)
        mask += line
    info = struct.pack("<IiiHHIIiiII", 40, width, height * 2, 1, 32, 0, len(pixels) + len(mask), 0, 0, 0, 0)
    image = info + pixels + mask
    kind = 2 if hot_spot else 1
    planes, bits = hot_spot if hot_spot else (1, 32)
    head = struct.pack("<HHH", 0, kind, 1)
    entry = struct.pack("<BBBBHHII", width % 256, height % 256, 0, 0, planes, bits, len(image), 6 + 16)
    return head + entry + image


# ---------------------------------------------------------------- pixel art


def from_art(art, palette):
    rows = [line for line in art.strip("\n").split("\n")]
    size = 32
    out = []
    for y in range(size):
        line = rows[y] if y < len(rows) else ""
        out.append([palette.get(line[x] if x < len(line) else ".", (0, 0, 0, 0)) for x in range(size)])
    return out


POINTER_PALETTE = {"X": (0, 0, 0, 255), "o": (255, 255, 255, 255), "b": (43, 108, 176, 255)}

# A hand pointing up; the hot spot is the tip of the finger.
HAND = r"""
.....XX.
....XooX
....XooX
....XooX
....XooX
....XooXXX
....XooXooXXX
....XooXooXooXX
.XX.XooXooXooXoX
XooXXooooooooXooX
XoooXoooooooooooX
.XooXoooooooooooX
..XoXoooooooooooX
..XooooooooooooX
...XoooooooooooX
...XoooooooooooX
....XoooooooooX
....XoooooooooX
.....XooooooooX
.....XooooooooX
.....XXXXXXXXXX
"""
HAND_HOT_SPOT = (6, 0)

# An arrow carrying a list row, with up and down marks: the pointer for moving an entry.
DRAG = r"""
X
XX
XoX
XooX
XoooX
XooooX
XoooooX
XooooooX
XoooooooX
XooooXXXXX
XooXooX
XoX.XooX
XX..XooX
X....XooX
.....XooX
......XX
...............b
..............bbb
.............bbbbb
...............b
.........XXXXXXXXXXXXXX
.........XooooooooooooX
.........XobbbbbbbbbboX
.........XooooooooooooX
.........XXXXXXXXXXXXXX
...............b
.............bbbbb
..............bbb
...............b
"""

# ---------------------------------------------------------------- the icon


def inside_rounded_rect(x, y, left, top, right, bottom, radius):
    if x < left or x > right or y < top or y > bottom:
        return False
    cx = min(max(x, left + radius), right - radius)
    cy = min(max(y, top + radius), bottom - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2


def inside_arc(x, y, cx, cy, radius, width, start, end):
    distance = math.hypot(x - cx, y - cy)
    if abs(distance - radius) > width / 2:
        return False
    angle = math.degrees(math.atan2(cy - y, x - cx)) % 360
    return start <= angle <= end


def inside_triangle(x, y, a, b, c):
    def side(p, q):
        return (x - q[0]) * (p[1] - q[1]) - (p[0] - q[0]) * (y - q[1])

    d1, d2, d3 = side(a, b), side(b, c), side(c, a)
    negative = d1 < 0 or d2 < 0 or d3 < 0
    positive = d1 > 0 or d2 > 0 or d3 > 0
    return not (negative and positive)


BACKGROUND = (37, 99, 160)
PAPER = (250, 250, 247)
LINE = (172, 190, 210)
SWAPPED = (242, 153, 42)


def icon_colour(u, v):
    """The colour at (u, v) in a 1 x 1 square, or None outside the drawing."""
    # Arrow from the left column to the right one and back, over the top.
    if inside_arc(u, v, 0.5, 0.40, 0.27, 0.055, 20, 160):
        return SWAPPED
    if inside_triangle(u, v, (0.17, 0.47), (0.29, 0.36), (0.14, 0.33)):
        return SWAPPED
    if inside_triangle(u, v, (0.83, 0.47), (0.71, 0.36), (0.86, 0.33)):
        return SWAPPED
    for left, colour in ((0.14, SWAPPED), (0.41, PAPER), (0.68, SWAPPED)):
        if inside_rounded_rect(u, v, left, 0.50, left + 0.18, 0.88, 0.03):
            rows = (v - 0.50) / 0.38 * 5
            if colour is PAPER and 0.45 < rows % 1 < 0.6:
                return LINE
            if colour is SWAPPED and 0.45 < rows % 1 < 0.6:
                return (255, 214, 160)
            return colour
    if inside_rounded_rect(u, v, 0.04, 0.04, 0.96, 0.96, 0.16):
        return BACKGROUND
    return None


def draw_icon(size, samples=4):
    image = []
    for y in range(size):
        row = []
        for x in range(size):
            r = g = b = a = 0
            for sy in range(samples):
                for sx in range(samples):
                    colour = icon_colour((x + (sx + 0.5) / samples) / size, (y + (sy + 0.5) / samples) / size)
                    if colour:
                        r += colour[0]
                        g += colour[1]
                        b += colour[2]
                        a += 1
            n = samples * samples
            row.append((r // a, g // a, b // a, 255 * a // n) if a else (0, 0, 0, 0))
        image.append(row)
    return image


def main():
    for size in (16, 24, 32, 48, 64, 128, 256):
        (RESOURCES / "icons" / f"quorvel-{size}.png").write_bytes(png_bytes(size, size, draw_icon(size)))
    (RESOURCES / "cursors" / "HAND-M.CUR").write_bytes(
        icon_directory_bytes(from_art(HAND, POINTER_PALETTE), HAND_HOT_SPOT))
    (RESOURCES / "cursors" / "drag.ico").write_bytes(icon_directory_bytes(from_art(DRAG, POINTER_PALETTE)))


if __name__ == "__main__":
    main()
