#!/usr/bin/python3
"""Checks the committed emoticon pictures and the picture block made from them.

    /usr/bin/python3 tools/check_emoticons.py               check resources/emoticons.bin
                                                            and resources/emoticons/*.png
    /usr/bin/python3 tools/check_emoticons.py --self-test   show that each check catches
                                                            the fault it is there for

The block must be exactly 262,670 bytes: "Li", then count 114, width 24 and height 24 as
little-endian uint32, then 114 pictures of 24 x 24 pixels stored B, G, R, A with alpha 0 or
255 only, every transparent pixel white and every picture with opaque pixels.  The folder
resources/emoticons must hold exactly the 114 pictures NNN-code.png of the catalogue, each
24 x 24 RGBA, and the block must be byte for byte what tools/make_emoticons.py --from-pngs
builds from them.  Exits with 1 and names every fault found.
"""

import argparse
import contextlib
import os
import shutil
import struct
import sys
import tempfile

from PIL import Image

TOOLS = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(TOOLS)
sys.dont_write_bytecode = True
sys.path.insert(0, TOOLS)
import make_emoticons  # noqa: E402  (the builder whose output the block must equal)

BLOCK_PATH = os.path.join(ROOT, "resources", "emoticons.bin")
PNG_DIR = os.path.join(ROOT, "resources", "emoticons")

# The catalogue's Skype codes in index order, stated here on their own so that a change
# of the generator's table cannot pass unnoticed.
CODES = (
    "smile sad laugh cool surprised wink cry sweat speechless kiss "
    "tongueout blush wonder sleepy dull inlove eg fingerscrossed yawn puke "
    "doh angry wasntme party worry mmm nerdy lipssealed hi facepalm "
    "devil angel envy wait hug makeup giggle clap think bow "
    "rofl whew happy smirk nod shake waiting emo yes no "
    "handshake highfive heart lalala heidy flower rain sun tumbleweed music "
    "bandit tmi coffee pizza cash muscle cake beer drink dance "
    "ninja star mooning finger movie smoke toivo rock headbang poolparty "
    "swear bug fubar phone drunk call brokenheart talk time punch "
    "wfh skype mail zilmer hollest oliver soccer talktothehand dog shielddeflect "
    "idea sheep blackwidow bike nickfury bucky cat captain anger disgust "
    "fear joy sadness rainbow"
).split()

COUNT = 114
SIDE = 24
PICTURE_BYTES = SIDE * SIDE * 4
HEADER_BYTES = 14
BLOCK_BYTES = HEADER_BYTES + COUNT * PICTURE_BYTES  # 262,670


def expected_file_names():
    return ["%03d-%s.png" % (i, code) for i, code in enumerate(CODES)]


def listed(items, limit=6):
    items = list(items)
    text = ", ".join(str(x) for x in items[:limit])
    return text + (", ... (%d in all)" % len(items) if len(items) > limit else "")


def check_block_bytes(data):
    """Faults in the block's own form, as messages."""
    faults = []
    if len(data) != BLOCK_BYTES:
        faults.append("block size is %d bytes, expected %d" % (len(data), BLOCK_BYTES))
    if len(data) < HEADER_BYTES:
        return faults
    signature, count, width, height = struct.unpack_from("<2sIII", data, 0)
    if signature != b"Li":
        faults.append("block signature is %r, expected b'Li'" % signature)
    for name, value, wanted in (("count", count, COUNT), ("width", width, SIDE),
                                ("height", height, SIDE)):
        if value != wanted:
            faults.append("block header %s is %d, expected %d" % (name, value, wanted))
    if len(data) != BLOCK_BYTES:
        return faults

    partial, coloured, empty = [], [], []
    for index in range(COUNT):
        start = HEADER_BYTES + index * PICTURE_BYTES
        picture = data[start:start + PICTURE_BYTES]
        alphas = picture[3::4]
        if any(a not in (0, 255) for a in alphas):
            partial.append(index)
        if any(a == 0 and picture[p * 4:p * 4 + 3] != b"\xff\xff\xff"
               for p, a in enumerate(alphas)):
            coloured.append(index)
        if 255 not in alphas:
            empty.append(index)
    if partial:
        faults.append("alpha other than 0 or 255 in pictures %s" % listed(partial))
    if coloured:
        faults.append("transparent pixel not white in pictures %s" % listed(coloured))
    if empty:
        faults.append("no opaque pixel in pictures %s" % listed(empty))
    return faults


def check_png_folder(png_dir):
    faults = []
    wanted = expected_file_names()
    present = sorted(n for n in os.listdir(png_dir) if n.lower().endswith(".png"))
    missing = [n for n in wanted if n not in present]
    extra = [n for n in present if n not in wanted]
    if missing:
        faults.append("missing pictures in %s: %s" % (png_dir, listed(missing)))
    if extra:
        faults.append("unexpected pictures in %s: %s" % (png_dir, listed(extra)))
    for name in wanted:
        if name in missing:
            continue
        with Image.open(os.path.join(png_dir, name)) as im:
            if im.size != (SIDE, SIDE) or im.mode != "RGBA":
                faults.append("%s is %dx%d %s, expected %dx%d RGBA"
                              % (name, im.size[0], im.size[1], im.mode, SIDE, SIDE))
    return faults


def check_generator_table():
    if list(make_emoticons.CODES) != CODES:
        differ = [i for i in range(max(len(CODES), len(make_emoticons.CODES)))
                  if i >= len(CODES) or i >= len(make_emoticons.CODES)
                  or CODES[i] != make_emoticons.CODES[i]]
        return ["make_emoticons.py's code table differs from the catalogue at indices %s"
                % listed(differ)]
    return []


def check_rebuild(data, png_dir):
    """The block must equal what the builder makes from the PNGs."""
    with tempfile.TemporaryDirectory() as tmp:
        rebuilt_path = os.path.join(tmp, "emoticons.bin")
        try:
            rebuilt = make_emoticons.build_block_from_pngs(png_dir, rebuilt_path)
        except (make_emoticons.EmoticonError, OSError) as e:
            return ["building the block from the PNGs failed: %s" % e]
    if rebuilt == data:
        return []
    if len(rebuilt) != len(data):
        return ["block differs from the one built from the PNGs (%d bytes, rebuilt %d)"
                % (len(data), len(rebuilt))]
    differ = [i for i in range(COUNT)
              if data[HEADER_BYTES + i * PICTURE_BYTES:HEADER_BYTES + (i + 1) * PICTURE_BYTES]
              != rebuilt[HEADER_BYTES + i * PICTURE_BYTES:HEADER_BYTES + (i + 1) * PICTURE_BYTES]]
    where = ("pictures %s" % listed("%d (%s)" % (i, CODES[i]) for i in differ)) if differ \
        else "the header"
    return ["block differs from the one built from the PNGs in %s; run "
            "/usr/bin/python3 tools/make_emoticons.py --from-pngs" % where]


STRIP_PATH = os.path.join(ROOT, "resources", "emoticons-24.png")
LARGE_PATH = os.path.join(ROOT, "resources", "emoticons-48.png")


def check_program_strips(data):
    """The strips the program carries: the 24 px one pixel for pixel the block, the 48 px one
    114 pictures of 48 x 48."""
    faults = []
    if not os.path.exists(STRIP_PATH) or len(data) != BLOCK_BYTES:
        return faults if len(data) != BLOCK_BYTES else ["%s is missing" % STRIP_PATH]
    with Image.open(STRIP_PATH) as im:
        im.load()
        strip = im.convert("RGBA")
    if strip.size != (SIDE * COUNT, SIDE):
        return ["%s is %dx%d, expected %dx%d" % (STRIP_PATH, strip.size[0], strip.size[1], SIDE * COUNT, SIDE)]
    pixels = strip.load()
    for i in range(COUNT):
        for p in range(SIDE * SIDE):
            b, g, r, a = data[HEADER_BYTES + i * PICTURE_BYTES + 4 * p:HEADER_BYTES + i * PICTURE_BYTES + 4 * p + 4]
            if pixels[i * SIDE + p % SIDE, p // SIDE] != (r, g, b, a):
                return ["%s differs from the block at picture %d; run "
                        "/usr/bin/python3 tools/make_emoticons.py --from-pngs" % (STRIP_PATH, i)]
    with Image.open(LARGE_PATH) as im:
        if im.size != (48 * COUNT, 48):
            faults.append("%s is %dx%d, expected %dx48" % (LARGE_PATH, im.size[0], im.size[1], 48 * COUNT))
    return faults


def check(block_path, png_dir):
    """All faults of the block and the pictures, as messages; empty when all is well."""
    with open(block_path, "rb") as f:
        data = f.read()
    faults = check_block_bytes(data)
    faults += check_png_folder(png_dir)
    faults += check_generator_table()
    faults += check_rebuild(data, png_dir)
    if block_path == BLOCK_PATH:
        faults += check_program_strips(data)
    return faults


# ---------------------------------------------------------------------------------------
# Self-test: each fault planted in a copy of the committed files must be reported.


def patch_block(path, offset, new_bytes):
    with open(path, "r+b") as f:
        f.seek(offset)
        f.write(new_bytes)


def pixel_offset(index, pixel):
    return HEADER_BYTES + index * PICTURE_BYTES + pixel * 4


def find_pixel(path, index, opaque):
    with open(path, "rb") as f:
        data = f.read()
    for p in range(SIDE * SIDE):
        if (data[pixel_offset(index, p) + 3] == 255) == opaque:
            return p
    raise AssertionError("picture %d has no %s pixel" % (index, "opaque" if opaque else "clear"))


def truncate(block, png_dir):
    with open(block, "r+b") as f:
        f.truncate(BLOCK_BYTES - 1)


def half_alpha(block, png_dir):
    patch_block(block, pixel_offset(5, find_pixel(block, 5, True)) + 3, b"\x80")


def dark_clear_pixel(block, png_dir):
    patch_block(block, pixel_offset(40, find_pixel(block, 40, False)), b"\x00\x00\x00")


def blank_picture(block, png_dir):
    patch_block(block, pixel_offset(7, 0), b"\xff\xff\xff\x00" * (SIDE * SIDE))


def recolour_pixel(block, png_dir):
    p = find_pixel(block, 113, True)
    patch_block(block, pixel_offset(113, p), b"\x01\x02\x03")


def remove_png(block, png_dir):
    os.remove(os.path.join(png_dir, "060-bandit.png"))


def add_png(block, png_dir):
    shutil.copy(os.path.join(png_dir, "000-smile.png"), os.path.join(png_dir, "114-extra.png"))


def rename_png(block, png_dir):
    os.rename(os.path.join(png_dir, "016-eg.png"), os.path.join(png_dir, "016-evilgrin.png"))


def swap_pngs(block, png_dir):
    a, b = os.path.join(png_dir, "001-sad.png"), os.path.join(png_dir, "002-laugh.png")
    tmp = a + ".swap"
    os.rename(a, tmp)
    os.rename(b, a)
    os.rename(tmp, b)


def enlarge_png(block, png_dir):
    path = os.path.join(png_dir, "030-devil.png")
    with Image.open(path) as im:
        big = Image.new("RGBA", (SIDE + 1, SIDE), (255, 255, 255, 0))
        big.paste(im, (0, 0))
    big.save(path)


def soften_png(block, png_dir):
    path = os.path.join(png_dir, "090-wfh.png")
    with Image.open(path) as im:
        im = im.convert("RGBA")
    pixels = [(r, g, b, 200) if a == 255 else (r, g, b, a) for (r, g, b, a) in im.getdata()]
    im.putdata(pixels)
    im.save(path)


@contextlib.contextmanager
def reordered_generator_table():
    saved = make_emoticons.CODES
    codes = list(saved)
    codes[48], codes[49] = codes[49], codes[48]
    make_emoticons.CODES = codes
    try:
        yield
    finally:
        make_emoticons.CODES = saved


def header_field(offset, value):
    return lambda block, png_dir: patch_block(block, offset, value)


# (what is broken, how, words the report must contain, context to run the check in)
FAULTS = [
    ("block one byte short", truncate, "block size is 262669", None),
    ("signature", header_field(0, b"LI"), "signature", None),
    ("picture count", header_field(2, struct.pack("<I", 113)), "header count is 113", None),
    ("picture width", header_field(6, struct.pack("<I", 32)), "header width is 32", None),
    ("picture height", header_field(10, struct.pack("<I", 16)), "header height is 16", None),
    ("partial alpha in the block", half_alpha, "alpha other than 0 or 255 in pictures 5", None),
    ("transparent pixel not white", dark_clear_pixel, "not white in pictures 40", None),
    ("picture without opaque pixels", blank_picture, "no opaque pixel in pictures 7", None),
    ("opaque pixel recoloured", recolour_pixel, "differs from the one built from the PNGs in "
     "pictures 113 (rainbow)", None),
    ("picture file missing", remove_png, "missing pictures", None),
    ("picture file extra", add_png, "unexpected pictures", None),
    ("picture file renamed", rename_png, "016-evilgrin.png", None),
    ("pictures swapped, block stale", swap_pngs, "pictures 1 (sad), 2 (laugh)", None),
    ("picture file 25 px wide", enlarge_png, "030-devil.png is 25x24", None),
    ("picture file with partial alpha", soften_png, "alpha values other than 0 and 255", None),
    ("generator's code table reordered", lambda block, png_dir: None,
     "code table differs from the catalogue at indices 48, 49", reordered_generator_table),
]


def self_test():
    failures = 0
    with tempfile.TemporaryDirectory() as tmp:
        def fresh_copy():
            work = tempfile.mkdtemp(dir=tmp)
            block = os.path.join(work, "emoticons.bin")
            png_dir = os.path.join(work, "emoticons")
            shutil.copy(BLOCK_PATH, block)
            shutil.copytree(PNG_DIR, png_dir)
            return block, png_dir

        block, png_dir = fresh_copy()
        clean = check(block, png_dir)
        if clean:
            print("FAIL  the unchanged copy is reported faulty: %s" % "; ".join(clean))
            failures += 1
        for what, plant, expected, context in FAULTS:
            block, png_dir = fresh_copy()
            plant(block, png_dir)
            with (context() if context else contextlib.nullcontext()):
                faults = check(block, png_dir)
            if not any(expected in fault for fault in faults):
                print("FAIL  %s: expected a report with %r, got %s"
                      % (what, expected, faults or "no fault"))
                failures += 1
    if failures:
        print("check_emoticons self-test: %d planted fault(s) went unreported" % failures)
        return 1
    print("check_emoticons self-test OK: the clean copy passes and all %d planted faults "
          "are reported" % len(FAULTS))
    return 0


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--self-test", action="store_true",
                        help="plant faults in copies of the committed files and expect reports")
    parser.add_argument("--block", default=BLOCK_PATH)
    parser.add_argument("--png-dir", default=PNG_DIR)
    args = parser.parse_args(argv)
    if args.self_test:
        return self_test()
    try:
        faults = check(args.block, args.png_dir)
    except OSError as e:
        faults = [str(e)]
    for fault in faults:
        print("FAULT: %s" % fault)
    if faults:
        print("check_emoticons: %d fault(s) in %s / %s" % (len(faults), args.block, args.png_dir))
        return 1
    print("check_emoticons OK: %s is %d bytes, %d pictures of %dx%d matching %s"
          % (args.block, BLOCK_BYTES, COUNT, SIDE, SIDE, args.png_dir))
    return 0


if __name__ == "__main__":
    sys.exit(main())
