#!/usr/bin/python3
"""Draws the side picture of the setup's and the uninstaller's Finish pages (and of a
Welcome page, should they get one).

    /usr/bin/python3 tools/make_setup_picture.py           writes the picture
    /usr/bin/python3 tools/make_setup_picture.py --check   exits 1 when the committed picture
                                                           is not what this script draws

resources/setup-side.bmp   164 x 314, 24-bit: the program's emblem (the "grin pad" of
                           tools/make_icons.py, drawn at 112 pixels) over a warm gradient that
                           runs from the emblem's pale yellow at the top to its orange at the
                           foot, with a soft shadow under the emblem

164 x 314 is the picture's place on those pages at 96 DPI; the setup stretches it to fit at
other screen scales. The output depends only on this script, tools/make_icons.py and Pillow.
"""

import io
import os
import sys

from PIL import Image, ImageDraw, ImageFilter

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_icons  # noqa: E402  (the emblem's drawing and colours)

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SIDE_PATH = os.path.join(ROOT, "resources", "setup-side.bmp")

WIDTH, HEIGHT = 164, 314
EMBLEM = 112
EMBLEM_TOP = 54
TOP = (255, 247, 222)
BOTTOM = (249, 186, 84)
SHADOW = (150, 84, 20)


def gradient(width, height, top, bottom):
    column = Image.new("RGB", (1, height))
    for y in range(height):
        t = y / (height - 1)
        column.putpixel((0, y), tuple(int(round(a + (b - a) * t)) for a, b in zip(top, bottom)))
    return column.resize((width, height))


def draw_side():
    picture = gradient(WIDTH, HEIGHT, TOP, BOTTOM).convert("RGBA")
    left = (WIDTH - EMBLEM) // 2
    # A soft shadow a few pixels below the emblem, as if it lay on the page.
    shadow = Image.new("L", (WIDTH, HEIGHT), 0)
    ImageDraw.Draw(shadow).rounded_rectangle(
        (left + 6, EMBLEM_TOP + 10, left + EMBLEM - 6, EMBLEM_TOP + EMBLEM + 4), radius=26, fill=90)
    shadow = shadow.filter(ImageFilter.GaussianBlur(7))
    picture.paste(Image.new("RGBA", (WIDTH, HEIGHT), SHADOW + (255,)), (0, 0), shadow)
    emblem = make_icons.draw_icon(EMBLEM)
    picture.alpha_composite(emblem, (left, EMBLEM_TOP))
    return picture.convert("RGB")


def bmp_bytes(picture):
    out = io.BytesIO()
    picture.save(out, format="BMP")
    return out.getvalue()


def main(args):
    data = bmp_bytes(draw_side())
    if args == ["--check"]:
        with open(SIDE_PATH, "rb") as f:
            committed = f.read()
        if committed != data:
            print("%s is not what tools/make_setup_picture.py draws: run it and commit the picture" % SIDE_PATH)
            return 1
        print("%s is what tools/make_setup_picture.py draws (%dx%d, 24-bit)" % (SIDE_PATH, WIDTH, HEIGHT))
        return 0
    if args:
        print("usage: tools/make_setup_picture.py [--check]", file=sys.stderr)
        return 2
    with open(SIDE_PATH, "wb") as f:
        f.write(data)
    print("wrote %s (%d bytes, %dx%d, 24-bit)" % (SIDE_PATH, os.path.getsize(SIDE_PATH), WIDTH, HEIGHT))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
