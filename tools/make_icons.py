#!/usr/bin/python3
"""Draws the program icon and the About picture.

    /usr/bin/python3 tools/make_icons.py

resources/grinpad.ico   the "grin pad": a rounded yellow-orange tile with two eyes and a wide
                        toothy grin, drawn separately for each of the sizes 16, 20, 24, 32, 40,
                        48, 64 and 256 so that the small ones stay crisp; 32-bit with alpha
                        (64 and 256 stored as PNG, the others as DIBs with an AND mask)
resources/about.png     200 x 200 RGBA: a pale grey (223, 223, 223) rounded tile with a white
                        smile on a fully transparent background (transparent pixels white)

Shapes are drawn at several times the final size and averaged down in premultiplied alpha, so
edges are anti-aliased.  The output depends only on this script and Pillow.
"""

import io
import math
import os
import struct
import sys

from PIL import Image, ImageDraw

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
ICON_PATH = os.path.join(ROOT, "resources", "grinpad.ico")
ABOUT_PATH = os.path.join(ROOT, "resources", "about.png")

ICON_SIZES = (16, 20, 24, 32, 40, 48, 64, 256)
SUPERSAMPLE = 8

try:
    BOX = Image.Resampling.BOX
except AttributeError:  # Pillow before 9.1
    BOX = Image.BOX

TILE_TOP = (255, 221, 87)
TILE_BOTTOM = (247, 158, 36)
TILE_EDGE = (176, 92, 18)
FEATURE = (74, 38, 16)
TEETH = (255, 255, 255)

ABOUT_SIZE = 200
ABOUT_GREY = (223, 223, 223)
WHITE = (255, 255, 255)


def vertical_gradient(size, top, bottom):
    column = Image.new("RGB", (1, size))
    for y in range(size):
        t = y / max(size - 1, 1)
        column.putpixel((0, y), tuple(int(round(a + (b - a) * t)) for a, b in zip(top, bottom)))
    return column.resize((size, size))


def downscale(im, size):
    """Supersampled RGBA to size x size by averaging each block (Pillow filters RGBA in
    premultiplied alpha): exact coverage, no ringing, so edges on whole pixels stay hard."""
    small = im.resize((size, size), BOX)
    # Fully transparent pixels carry no colour of their own: store them white.
    pixels = [p if p[3] else (255, 255, 255, 0) for p in small.getdata()]
    small.putdata(pixels)
    return small


def draw_icon(size):
    """The grin pad at one size.  Every edge that is straight or a feature's extent is put on
    a whole pixel of the final size, so the small icons stay crisp."""
    px = SUPERSAMPLE
    s = size * px

    def snap(v):  # unit coordinate to a whole final pixel
        return round(v * size)

    def span(a, b):  # final pixels a .. b-1 as an inclusive supersampled box edge pair
        return a * px, b * px - 1

    inset = snap(0.02)
    edge = max(1, snap(0.055))
    radius = 0.24 * s
    x0, x1 = span(inset, size - inset)
    shape = Image.new("L", (s, s), 0)
    ImageDraw.Draw(shape).rounded_rectangle((x0, x0, x1, x1), radius=radius, fill=255)
    i0, i1 = span(inset + edge, size - inset - edge)
    inner = Image.new("L", (s, s), 0)
    ImageDraw.Draw(inner).rounded_rectangle((i0, i0, i1, i1), radius=radius - edge * px, fill=255)

    im = Image.new("RGBA", (s, s), TILE_EDGE + (0,))
    im.putalpha(shape)
    im.paste(vertical_gradient(s, TILE_TOP, TILE_BOTTOM).convert("RGBA"), (0, 0), inner)
    d = ImageDraw.Draw(im)

    # Eyes: upright ovals, mirrored about the middle.
    eye_w, eye_h = max(2, snap(0.13)), max(3, snap(0.2))
    eye_left = round(0.34 * size - eye_w / 2)
    eye_top = round(0.36 * size - eye_h / 2)
    for left in (eye_left, size - eye_left - eye_w):
        ex0, ex1 = span(left, left + eye_w)
        ey0, ey1 = span(eye_top, eye_top + eye_h)
        if eye_w <= 3:  # too few pixels for a curve: a solid bar reads better
            d.rectangle((ex0, ey0, ex1, ey1), fill=FEATURE)
        else:
            d.ellipse((ex0, ey0, ex1, ey1), fill=FEATURE)

    # Grin: the lower half of an ellipse, with a band of teeth under its straight top.
    left, top, depth = snap(0.2), snap(0.55), snap(0.3)
    right = size - left
    mx0, mx1 = span(left, right)
    my0, my1 = span(top - depth, top + depth)
    d.pieslice((mx0, my0, mx1, my1), 0, 180, fill=FEATURE)
    border = max(1, snap(0.045))
    teeth = Image.new("L", (s, s), 0)
    td = ImageDraw.Draw(teeth)
    tx0, tx1 = span(left + border, right - border)
    ty0, ty1 = span(top - depth + border, top + depth - border)
    td.pieslice((tx0, ty0, tx1, ty1), 0, 180, fill=255)
    td.rectangle((0, (top + max(1, snap(0.12))) * px, s, s), fill=0)
    im.paste(Image.new("RGBA", (s, s), TEETH + (255,)), (0, 0), teeth)
    return downscale(im, size)


def draw_about():
    s = ABOUT_SIZE * 4

    def u(v):
        return v * s

    im = Image.new("RGBA", (s, s), WHITE + (0,))
    d = ImageDraw.Draw(im)
    d.rounded_rectangle((u(0.04), u(0.04), u(0.96), u(0.96)), radius=round(u(0.22)),
                        fill=ABOUT_GREY + (255,))
    eye_w, eye_h = u(0.11), u(0.17)
    for cx in (0.36, 0.64):
        x, y = u(cx), u(0.38)
        d.ellipse((x - eye_w / 2, y - eye_h / 2, x + eye_w / 2, y + eye_h / 2),
                  fill=WHITE + (255,))
    # Smile: a thick arc with round ends.
    stroke = u(0.075)
    cx, cy, r = u(0.5), u(0.47), u(0.25)
    d.arc((cx - r, cy - r, cx + r, cy + r), 25, 155, fill=WHITE + (255,), width=round(stroke))
    for angle in (25, 155):
        a = math.radians(angle)
        ex = cx + (r - stroke / 2) * math.cos(a)
        ey = cy + (r - stroke / 2) * math.sin(a)
        d.ellipse((ex - stroke / 2, ey - stroke / 2, ex + stroke / 2, ey + stroke / 2),
                  fill=WHITE + (255,))
    return downscale(im, ABOUT_SIZE)


def dib_entry(im):
    """A 32-bit icon DIB: BITMAPINFOHEADER (height doubled), BGRA rows bottom-up, AND mask."""
    w, h = im.size
    header = struct.pack("<IiiHHIIiiII", 40, w, h * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = im.load()
    xor = bytearray()
    for y in range(h - 1, -1, -1):
        for x in range(w):
            r, g, b, a = pixels[x, y]
            xor += bytes((b, g, r, a))
    stride = ((w + 31) // 32) * 4
    mask = bytearray()
    for y in range(h - 1, -1, -1):
        row = bytearray(stride)
        for x in range(w):
            if pixels[x, y][3] == 0:
                row[x // 8] |= 0x80 >> (x % 8)
        mask += row
    return header + bytes(xor) + bytes(mask)


def png_bytes(im):
    out = io.BytesIO()
    im.save(out, format="PNG", optimize=True)
    return out.getvalue()


def write_ico(path, images):
    entries = [(im.size[0], png_bytes(im) if im.size[0] >= 64 else dib_entry(im))
               for im in images]
    offset = 6 + 16 * len(entries)
    out = bytearray(struct.pack("<HHH", 0, 1, len(entries)))
    for size, data in entries:
        dim = 0 if size >= 256 else size
        out += struct.pack("<BBBBHHII", dim, dim, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    for _, data in entries:
        out += data
    with open(path, "wb") as f:
        f.write(out)
    return len(out)


def main():
    icon_bytes = write_ico(ICON_PATH, [draw_icon(size) for size in ICON_SIZES])
    print("wrote %s (%d bytes, sizes %s)" % (ICON_PATH, icon_bytes,
                                              ", ".join(str(s) for s in ICON_SIZES)))
    about = draw_about()
    about.save(ABOUT_PATH, format="PNG", optimize=True)
    print("wrote %s (%d bytes, %dx%d RGBA)" % (ABOUT_PATH, os.path.getsize(ABOUT_PATH),
                                               ABOUT_SIZE, ABOUT_SIZE))
    return 0


if __name__ == "__main__":
    sys.exit(main())
