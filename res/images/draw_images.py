#!/usr/bin/env python3
"""Draws the program's bitmaps and icons into this folder as PNG files.

Every picture is our own. The pictures of commands, task actions and links
are vector drawings (pictures.py, painted by vector.py) written with alpha:
each named picture at 16, 24 and 32 pixels as pic_<name>_<size>.png, the
28 link pictures as the strips bitmap_212.png (16 pixels) and bitmap_248.png
(32 pixels), and the Favourite Sites tree's and the link filter's pictures
as bitmap_144.png and bitmap_194.png. The remaining strips (bitmap_<id>.png) are simple shapes with
magenta (0xFF00FF) as the transparent colour, as the image lists expect.
Run it again after changing a drawing; the images.qrc file lists the results.
`draw_images.py --sheet FILE` also writes a contact sheet of every picture
(enlarged three times) to look at.
"""
import colorsys
import math
import os
import sys
import struct
import zlib

sys.dont_write_bytecode = True  # keep the folder to the pictures
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pictures import FAVOURITE_PICTURES, LINK_PICTURES, LIST_PICTURES, PICTURES  # noqa: E402
from vector import Canvas  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
MAGENTA = (255, 0, 255)
GEAR = (236, 238, 244)

# id: (cell width, cell height, cells, glyph)
BITMAPS = {
    174: (16, 16, 1, "dot"),
    182: (16, 16, 1, "up"),
    183: (16, 16, 1, "down"),
    184: (16, 16, 1, "dot"),
    192: (32, 32, 1, "square"),
    195: (96, 160, 1, "wizard"),   # the task wizard's picture
    226: (40, 40, 1, "gear"),      # the Settings banner's emblem
    239: (16, 16, 1, "cross"),
    240: (30, 16, 6, "groups"),  # link-group rows: tree lines and check boxes
    247: (16, 16, 1, "square"),
    2080: (16, 16, 2, "check"),  # a list row's check box: empty, ticked
}
PICTURE_SIZES = (16, 24, 32)
# Strips of vector pictures, with alpha: id: (cell size, pictures).
PICTURE_STRIPS = {
    144: (16, FAVOURITE_PICTURES),
    194: (16, LIST_PICTURES),
    212: (16, LINK_PICTURES),
    248: (32, LINK_PICTURES),
}


def png(path, width, height, pixels, alpha):
    rows = b""
    for y in range(height):
        rows += b"\0" + b"".join(bytes(p) for p in pixels[y * width:(y + 1) * width])
    kind = 6 if alpha else 2

    def chunk(tag, data):
        return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)

    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n")
        out.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, kind, 0, 0, 0)))
        out.write(chunk(b"IDAT", zlib.compress(rows, 9)))
        out.write(chunk(b"IEND", b""))


def colour(index, count):
    r, g, b = colorsys.hsv_to_rgb((index * 0.618) % 1.0, 0.65, 0.85 if count > 1 else 0.7)
    return int(r * 255), int(g * 255), int(b * 255)


def inside(glyph, x, y, w, h, index):
    m = max(1, min(w, h) // 8)
    if glyph == "gear":
        dx, dy = x - w / 2 + 0.5, y - h / 2 + 0.5
        r = (dx * dx + dy * dy) ** 0.5
        tooth = (math.atan2(dy, dx) / (2 * math.pi) * 8 + 8.25) % 1.0 < 0.5
        return w * 0.13 <= r <= w * 0.34 or (w * 0.34 < r <= w * 0.47 and tooth)
    if glyph == "dot":
        return (x - w / 2 + 0.5) ** 2 + (y - h / 2 + 0.5) ** 2 <= (w / 3) ** 2
    if glyph == "up":
        return y >= h / 4 and abs(x - w / 2 + 0.5) <= (y - h / 4) / 1.5 and y < 3 * h / 4
    if glyph == "down":
        return y < 3 * h / 4 and abs(x - w / 2 + 0.5) <= (3 * h / 4 - y) / 1.5 and y >= h / 4
    if glyph == "cross":
        return abs(x - y) <= 1 or abs(x - (w - 1 - y)) <= 1
    return m <= x < w - m and m <= y < h - m


# The link-group list's row images: 0 and 1 a value row (branch, box empty
# or ticked), 2 and 3 a group header (collapsed "+", expanded "-"), 4 and 5
# the last value row of a group (corner, box empty or ticked).
LINE = (128, 128, 128)
BOX = (64, 64, 64)
TICK = (0, 128, 0)


def group_pixel(x, y, cell):
    if cell in (2, 3):
        left, top, size = 2, 3, 11
        if not (left <= x < left + size and top <= y < top + size):
            return MAGENTA
        if x in (left, left + size - 1) or y in (top, top + size - 1):
            return BOX
        middle = top + size // 2
        centre = left + size // 2
        if (y == middle and left + 2 <= x <= left + size - 3) or (
                cell == 2 and x == centre and top + 2 <= y <= top + size - 3):
            return BOX
        return (255, 255, 255)
    last = cell >= 4
    ticked = cell % 2 == 1
    if x == 7 and (y <= 8 if last else True):
        return LINE
    if y == 8 and 7 <= x <= 13:
        return LINE
    return check_box_pixel(x - 15, y - 2, ticked)


def check_box_pixel(dx, dy, ticked):
    """A 12-pixel check box with its top left corner at (0, 0): a dark edge,
    white inside and, when ticked, a green tick."""
    size = 12
    if not (0 <= dx < size and 0 <= dy < size):
        return MAGENTA
    if dx in (0, size - 1) or dy in (0, size - 1):
        return BOX
    # A tick: down from the left to a low point, then up to the right.
    if ticked and ((3 <= dx <= 5 and abs(dy - (dx + 3)) <= 0) or
                   (5 <= dx <= 9 and abs(dy - (13 - dx)) <= 0) or
                   (3 <= dx <= 5 and abs(dy - (dx + 4)) <= 0) or
                   (5 <= dx <= 9 and abs(dy - (12 - dx)) <= 0)):
        return TICK
    return (255, 255, 255)


def wizard_pixel(x, y, w, h):
    """A blue band darkening upwards with two linked rings, the checker's
    emblem, and a tick below them."""
    t = y / (h - 1)
    top, bottom = (20, 52, 110), (74, 136, 206)
    pixel = tuple(int(a + (b - a) * t) for a, b in zip(top, bottom))
    for cx in (w * 0.38, w * 0.62):
        r = ((x - cx + 0.5) ** 2 + (y - h * 0.36 + 0.5) ** 2) ** 0.5
        if w * 0.13 <= r <= w * 0.2:
            pixel = (236, 240, 248)
    tx, ty = x - w * 0.5, y - h * 0.68
    if (-w * 0.16 <= tx <= 0 and abs(ty - tx * 0.8) <= 2.2) or (0 <= tx <= w * 0.22 and abs(ty + tx * 1.3) <= 2.2):
        pixel = (120, 220, 120)
    return pixel


def draw_strip(ident, cw, ch, cells, glyph):
    width = cw * cells
    pixels = []
    for y in range(ch):
        for x in range(width):
            cell, cx = divmod(x, cw)
            if glyph == "groups":
                pixels.append(group_pixel(cx, y, cell))
            elif glyph == "wizard":
                pixels.append(wizard_pixel(cx, y, cw, ch))
            elif glyph == "check":
                pixels.append(check_box_pixel(cx - 2, y - 2, cell == 1))
            elif glyph == "gear":
                pixels.append(GEAR if inside(glyph, cx, y, cw, ch, cell) else MAGENTA)
            elif inside(glyph, cx, y, cw, ch, cell):
                pixels.append(colour(cell, cells))
            else:
                pixels.append(MAGENTA)
    png(os.path.join(HERE, "bitmap_%d.png" % ident), width, ch, pixels, False)


def draw_picture(draw, size):
    canvas = Canvas(size)
    draw(canvas)
    return canvas.pixels()


def draw_picture_strip(ident, size, draws):
    cells = [draw_picture(draw, size) for draw in draws]
    pixels = []
    for y in range(size):
        for cell in cells:
            pixels.extend(cell[y * size:(y + 1) * size])
    png(os.path.join(HERE, "bitmap_%d.png" % ident), size * len(cells), size, pixels, True)


def picture_name(name, size):
    return "pic_%s_%d.png" % (name, size)


def write_sheet(path):
    """Every picture at each size, four pictures a row in the table's order,
    then the link pictures in index order, enlarged three times on a light
    background."""
    zoom, gap = 3, 6
    rows = []
    draws = list(PICTURES.values())
    for first in range(0, len(draws), 4):
        rows.append([(draw_picture(draw, size), size) for draw in draws[first:first + 4] for size in PICTURE_SIZES])
    for size in (16, 32):
        rows.append([(draw_picture(draw, size), size) for draw in LINK_PICTURES[:14]])
        rows.append([(draw_picture(draw, size), size) for draw in LINK_PICTURES[14:]])
    rows.append([(draw_picture(draw, 16), 16) for draw in FAVOURITE_PICTURES + LIST_PICTURES])
    width = max(sum(size * zoom + gap for _, size in row) for row in rows) + gap
    height = sum(max(size for _, size in row) * zoom + gap for row in rows) + gap
    sheet = [(235, 235, 235)] * (width * height)
    top = gap
    for row in rows:
        left = gap
        for pixels, size in row:
            for y in range(size * zoom):
                for x in range(size * zoom):
                    r, g, b, a = pixels[(y // zoom) * size + x // zoom]
                    under = sheet[(top + y) * width + left + x]
                    sheet[(top + y) * width + left + x] = tuple(
                        (c * a + u * (255 - a)) // 255 for c, u in zip((r, g, b), under))
            left += size * zoom + gap
        top += max(size for _, size in row) * zoom + gap
    png(path, width, height, sheet, False)


def main():
    for ident, (cw, ch, cells, glyph) in BITMAPS.items():
        draw_strip(ident, cw, ch, cells, glyph)
    for ident, (size, draws) in PICTURE_STRIPS.items():
        draw_picture_strip(ident, size, draws)
    pictures = []
    for name, draw in PICTURES.items():
        for size in PICTURE_SIZES:
            pictures.append(picture_name(name, size))
            png(os.path.join(HERE, pictures[-1]), size, size, draw_picture(draw, size), True)
    names = ["bitmap_%d.png" % i for i in sorted(list(BITMAPS) + list(PICTURE_STRIPS))] + pictures
    with open(os.path.join(HERE, "..", "images.qrc"), "w") as qrc:
        qrc.write('<!DOCTYPE RCC>\n<RCC version="1.0">\n  <qresource prefix="/res">\n')
        for name in names:
            qrc.write("    <file>images/%s</file>\n" % name)
        qrc.write("  </qresource>\n</RCC>\n")
    if len(sys.argv) == 3 and sys.argv[1] == "--sheet":
        write_sheet(sys.argv[2])


if __name__ == "__main__":
    main()
