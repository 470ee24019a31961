#!/usr/bin/python3
"""Makes the 114 emoticon pictures and the picture block the program carries.

The catalogue (index, code, the emoji each picture is drawn from, its name and a fallback) is
read from resources/emoticons.tsv, which the build also makes the program's emoji table of.

Full mode (the default) installs the npm package emoji-datasource-google into a scratch
folder, takes its 64 px Noto Color Emoji images, crops all of them with one shared square
box, scales them to 24 x 24 and cuts the alpha to fully opaque or fully transparent.  It
writes resources/emoticons/NNN-code.png, one reviewable picture per index, and then builds
resources/emoticons.bin from those PNGs.  A picture that had to be drawn from its fallback
sequence gets that sequence (and its name) as its emoji in resources/emoticons.tsv.

--from-pngs builds resources/emoticons.bin from the committed PNGs alone, so a picture that
was replaced by hand reaches the block without npm.

Block layout, integers little-endian:
    "Li" | count u32 | width u32 | height u32 | count x height x width pixels (B, G, R, A)
Pictures follow in index order, rows top to bottom.  Alpha is 0 or 255 and every
transparent pixel is white.

Runs with Debian's Python and python3-pil:  /usr/bin/python3 tools/make_emoticons.py
"""

import argparse
import json
import os
import re
import struct
import subprocess
import sys

from PIL import Image

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
RESOURCES = os.path.join(ROOT, "resources")
PNG_DIR = os.path.join(RESOURCES, "emoticons")
BLOCK_PATH = os.path.join(RESOURCES, "emoticons.bin")
NOTICE_PATH = os.path.join(RESOURCES, "NOTICE-emoticons.txt")
DEFAULT_WORK_DIR = os.path.join(ROOT, "build", "emoji-source")

PACKAGE = "emoji-datasource-google"
PACKAGE_VERSION = "16.0.0"
SOURCE_SUBDIR = os.path.join("img", "google", "64")

SIGNATURE = b"Li"
SIDE = 24
PICTURE_BYTES = SIDE * SIDE * 4
HEADER = struct.Struct("<2sIII")

# Alpha (0..255) at and above which a scaled pixel becomes opaque.  About 0.3 coverage keeps
# the one-pixel strokes of the spider's legs and the bicycle's frame while it drops the faint
# fringe that Lanczos leaves around round shapes.
ALPHA_CUTOFF = 80

# The catalogue, one row per index, read from resources/emoticons.tsv: the file that the
# program's emoji table is also made from, so that a picture and the emoji handed over for
# it cannot drift apart.
DATA_PATH = os.path.join(RESOURCES, "emoticons.tsv")
DATA_FIELDS = ("index", "code", "emoji", "name", "fallback", "fallback name")


class EmoticonError(Exception):
    """A picture, the block or the catalogue does not have the form the program needs."""


def read_emoticon_data(path=DATA_PATH):
    """The rows of the catalogue in index order, each a dict of DATA_FIELDS.

    Lines starting with "#" are comments; a row has four fields, or six with a fallback.
    """
    rows = []
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            fields = line.split("\t")
            if len(fields) not in (4, 6):
                raise EmoticonError("%s:%d: %d fields, expected 4 or 6" % (path, number, len(fields)))
            row = dict(zip(DATA_FIELDS, fields + [""] * (len(DATA_FIELDS) - len(fields))))
            if row["index"] != str(len(rows)):
                raise EmoticonError("%s:%d: index %s, expected %d" % (path, number, row["index"], len(rows)))
            rows.append(row)
    return rows


def write_emoticon_data(path, rows):
    """Writes the rows back under the file's own comment lines."""
    with open(path, encoding="utf-8") as f:
        comments = [line for line in f if line.startswith("#")]
    lines = []
    for row in rows:
        fields = [row[name] for name in DATA_FIELDS]
        lines.append("\t".join(fields if fields[4] else fields[:4]) + "\n")
    tmp = path + ".tmp"
    with open(tmp, "w", encoding="utf-8", newline="\n") as f:
        f.writelines(comments + lines)
    os.replace(tmp, path)


ROWS = read_emoticon_data()

# Index order is the program's catalogue order: (code, code points, fallback code points).
# The fallback is used only when the package has no image for the first sequence.
EMOTICONS = [(row["code"], row["emoji"], row["fallback"]) for row in ROWS]

CODES = [code for code, _, _ in EMOTICONS]

try:
    LANCZOS = Image.Resampling.LANCZOS
except AttributeError:  # Pillow before 9.1
    LANCZOS = Image.LANCZOS


def picture_file_name(index, code):
    return "%03d-%s.png" % (index, code)


def picture_file_names():
    return [picture_file_name(i, code) for i, code in enumerate(CODES)]


# ---------------------------------------------------------------------------------------
# Block from PNGs: the one path by which pictures reach emoticons.bin.


def read_picture_png(path):
    """Returns the picture's 576 pixels as (r, g, b, a), rows top to bottom.

    The picture must be 24 x 24 with alpha 0 or 255 only.  Transparent pixels come back
    white whatever colour the file stores for them.
    """
    with Image.open(path) as im:
        im.load()
        if im.size != (SIDE, SIDE):
            raise EmoticonError("%s: size %dx%d, expected %dx%d"
                                % (path, im.size[0], im.size[1], SIDE, SIDE))
        rgba = im.convert("RGBA")
    pixels = list(rgba.getdata())
    partial = sorted({a for (_, _, _, a) in pixels if a not in (0, 255)})
    if partial:
        raise EmoticonError("%s: alpha values other than 0 and 255: %s"
                            % (path, ", ".join(str(a) for a in partial[:8])))
    pixels = [(r, g, b, a) if a == 255 else (255, 255, 255, 0) for (r, g, b, a) in pixels]
    if not any(a == 255 for (_, _, _, a) in pixels):
        raise EmoticonError("%s: no opaque pixel" % path)
    return pixels


def encode_block(pictures):
    """pictures: one list of SIDE*SIDE (r, g, b, a) per index, in index order."""
    out = bytearray(HEADER.pack(SIGNATURE, len(pictures), SIDE, SIDE))
    for pixels in pictures:
        if len(pixels) != SIDE * SIDE:
            raise EmoticonError("picture with %d pixels, expected %d" % (len(pixels), SIDE * SIDE))
        for (r, g, b, a) in pixels:
            out += bytes((b, g, r, a))
    return bytes(out)


def build_block_from_pngs(png_dir, block_path):
    """Reads the 114 pictures NNN-code.png from png_dir and writes the block to block_path."""
    pictures = [read_picture_png(os.path.join(png_dir, name)) for name in picture_file_names()]
    data = encode_block(pictures)
    tmp = block_path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(data)
    os.replace(tmp, block_path)
    return data


# ---------------------------------------------------------------------------------------
# Pictures from the Noto Color Emoji images.


def install_package(work_dir, version):
    """Installs the image package into work_dir (once per version) and returns its folder."""
    package_dir = os.path.join(work_dir, "node_modules", PACKAGE)
    manifest = os.path.join(package_dir, "package.json")
    if os.path.exists(manifest):
        with open(manifest, encoding="utf-8") as f:
            if json.load(f).get("version") == version:
                return package_dir
    os.makedirs(work_dir, exist_ok=True)
    subprocess.run(["npm", "install", "--prefix", work_dir, "--no-save", "--no-audit",
                    "--no-fund", "--ignore-scripts", "%s@%s" % (PACKAGE, version)], check=True)
    with open(manifest, encoding="utf-8") as f:
        installed = json.load(f).get("version")
    if installed != version:
        raise EmoticonError("npm installed %s %s, expected %s" % (PACKAGE, installed, version))
    return package_dir


def candidate_file_names(codepoints):
    """Image names the package may use for a sequence: as given, then without FE0F."""
    points = [p.lower() for p in codepoints.split()]
    names = ["-".join(points) + ".png"]
    bare = [p for p in points if p != "fe0f"]
    if bare != points:
        names.append("-".join(bare) + ".png")
    return names


def find_source_image(image_dir, codepoints, fallback):
    """The image for the sequence, or else for its fallback: (path, the sequence taken)."""
    for sequence in (codepoints, fallback):
        if not sequence:
            continue
        for name in candidate_file_names(sequence):
            path = os.path.join(image_dir, name)
            if os.path.exists(path):
                return path, sequence
    raise EmoticonError("no image for %s (fallback %s) in %s"
                        % (codepoints, fallback or "none", image_dir))


def shared_square_box(images):
    """One square box around the opaque parts of all images, inside the image bounds."""
    width, height = images[0].size
    left, top, right, bottom = width, height, 0, 0
    for im in images:
        if im.size != (width, height):
            raise EmoticonError("source images differ in size: %s and %s" % (im.size, (width, height)))
        bbox = im.getchannel("A").getbbox()
        if bbox is None:
            raise EmoticonError("a source image is fully transparent")
        left, top = min(left, bbox[0]), min(top, bbox[1])
        right, bottom = max(right, bbox[2]), max(bottom, bbox[3])
    side = max(right - left, bottom - top)
    x = min(max(left - (side - (right - left)) // 2, 0), width - side)
    y = min(max(top - (side - (bottom - top)) // 2, 0), height - side)
    return (x, y, x + side, y + side)


def float_channel(size, values):
    channel = Image.new("F", size)
    channel.putdata(values)
    return channel


def scale_picture(im, box, cutoff):
    """Crops im to box and scales it to SIDE x SIDE in premultiplied alpha (float), then
    makes each pixel opaque (alpha >= cutoff) or transparent white."""
    src = list(im.convert("RGBA").getdata())
    alpha = [a for (_, _, _, a) in src]
    channels = [
        float_channel(im.size, [p[c] * p[3] / 255.0 for p in src]) for c in range(3)
    ] + [float_channel(im.size, alpha)]
    scaled = [list(ch.resize((SIDE, SIDE), LANCZOS, box=box).getdata()) for ch in channels]
    pixels = []
    for rp, gp, bp, a in zip(*scaled):
        a = min(a, 255.0)
        if a < cutoff:
            pixels.append((255, 255, 255, 0))
            continue
        pixels.append(tuple(min(max(int(round(cp * 255.0 / a)), 0), 255) for cp in (rp, gp, bp))
                      + (255,))
    return pixels


def write_picture_png(path, pixels):
    im = Image.new("RGBA", (SIDE, SIDE))
    im.putdata(pixels)
    im.save(path, format="PNG", optimize=True)


def write_notice(version, cutoff):
    text = (
        "Emoticon pictures\n"
        "=================\n"
        "\n"
        "The 114 emoticon pictures in resources/emoticons/ and the picture block\n"
        "resources/emoticons.bin made from them are derived from Google's Noto Color Emoji\n"
        "images, as published in the npm package %s %s (folder img/google/64).\n"
        "\n"
        "Noto Color Emoji images: Copyright Google Inc., licensed under the Apache License,\n"
        "Version 2.0; the full licence text is in LICENSE-Apache-2.0.txt beside this file.\n"
        "\n"
        "Changes made to the original images by tools/make_emoticons.py: all 114 images\n"
        "are cropped with one shared square box (the union of their visible areas), resized\n"
        "to 24 x 24 pixels (Lanczos filter in premultiplied alpha), and their alpha is cut\n"
        "to fully opaque (coverage %d/255 or more) or fully transparent; transparent\n"
        "pixels are stored as white.\n"
        % (PACKAGE, version, cutoff)
    )
    with open(NOTICE_PATH, "w", encoding="utf-8", newline="\n") as f:
        f.write(text)


def take_fallbacks(rows, taken):
    """Rows whose picture had to be drawn from the fallback get it as their emoji (with its
    name), so that the emoji handed over is the one shown; returns the codes changed."""
    changed = []
    for row, sequence in zip(rows, taken):
        if sequence != row["emoji"]:
            row["emoji"], row["fallback"] = row["fallback"], row["emoji"]
            row["name"], row["fallback name"] = row["fallback name"], row["name"]
            changed.append(row["code"])
    return changed


def make_pictures(work_dir, version, cutoff, png_dir):
    """Draws the pictures into png_dir; returns the sequence each was drawn from."""
    package_dir = install_package(work_dir, version)
    image_dir = os.path.join(package_dir, SOURCE_SUBDIR)
    found = [find_source_image(image_dir, cps, fallback) for _, cps, fallback in EMOTICONS]
    sources = [path for path, _ in found]
    images = []
    for path in sources:
        with Image.open(path) as im:
            images.append(im.convert("RGBA"))
    box = shared_square_box(images)
    print("source %s %s, shared crop box %s (%d px), alpha cut-off %d"
          % (PACKAGE, version, box, box[2] - box[0], cutoff))

    os.makedirs(png_dir, exist_ok=True)
    wanted = set(picture_file_names())
    for name in os.listdir(png_dir):
        if re.fullmatch(r"\d{3}-[a-z]+\.png", name) and name not in wanted:
            os.remove(os.path.join(png_dir, name))
    for index, (im, path) in enumerate(zip(images, sources)):
        pixels = scale_picture(im, box, cutoff)
        if not any(a == 255 for (_, _, _, a) in pixels):
            raise EmoticonError("%s (%s) has no opaque pixel at cut-off %d"
                                % (CODES[index], os.path.basename(path), cutoff))
        write_picture_png(os.path.join(png_dir, picture_file_name(index, CODES[index])), pixels)
    return [sequence for _, sequence in found]


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--from-pngs", action="store_true",
                        help="build the block from the committed PNGs only (no npm)")
    parser.add_argument("--work-dir", default=DEFAULT_WORK_DIR,
                        help="scratch folder for the npm package (default: build/emoji-source)")
    parser.add_argument("--package-version", default=PACKAGE_VERSION,
                        help="version of %s to use (default %s)" % (PACKAGE, PACKAGE_VERSION))
    parser.add_argument("--cutoff", type=int, default=ALPHA_CUTOFF,
                        help="alpha at and above which a pixel is opaque (default %d)" % ALPHA_CUTOFF)
    parser.add_argument("--png-dir", default=PNG_DIR, help=argparse.SUPPRESS)
    parser.add_argument("--block", default=BLOCK_PATH, help=argparse.SUPPRESS)
    args = parser.parse_args(argv)
    if not 1 <= args.cutoff <= 255:
        parser.error("--cutoff must be within 1..255")

    try:
        if not args.from_pngs:
            taken = make_pictures(args.work_dir, args.package_version, args.cutoff, args.png_dir)
            if args.png_dir == PNG_DIR:
                write_notice(args.package_version, args.cutoff)
                changed = take_fallbacks(ROWS, taken)
                if changed:
                    write_emoticon_data(DATA_PATH, ROWS)
                    print("drawn from the fallback, now their emoji in %s: %s"
                          % (DATA_PATH, ", ".join(changed)))
        data = build_block_from_pngs(args.png_dir, args.block)
    except (EmoticonError, OSError, subprocess.CalledProcessError) as e:
        print("make_emoticons: %s" % e, file=sys.stderr)
        return 1
    print("wrote %s (%d bytes, %d pictures)" % (args.block, len(data), len(CODES)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
