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

It also writes the pictures at the larger size that screens at 200 % take,
resources/emoticons-48.png: one strip of the 114 pictures, 48 x 48 each, side by side in index
order, made from the same 64 px images with the same crop box (Lanczos in premultiplied alpha)
and keeping their smooth edges.  The program makes every size between 24 and 48 from this
strip, never from the 24 px pictures.  With --reference it writes the wink picture made
straight from its 64 px image at 36 x 36 (tests/assets/wink-36-from-source.png), which the
pixel test of the board at 150 % compares with what the program drew.

The program carries the block's pixels compressed: resources/emoticons-24.png, the 114
pictures of the block side by side in index order, pixel for pixel the block (both are
written from the same pictures, in both modes).

--from-pngs builds resources/emoticons.bin from the committed PNGs alone, so a picture that
was replaced by hand reaches the block without npm (the 48 px strip is left as it is).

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
LARGE_PATH = os.path.join(RESOURCES, "emoticons-48.png")
STRIP_PATH = os.path.join(RESOURCES, "emoticons-24.png")
REFERENCE_PATH = os.path.join(ROOT, "tests", "assets", "wink-36-from-source.png")
NOTICE_PATH = os.path.join(RESOURCES, "NOTICE-emoticons.txt")
DEFAULT_WORK_DIR = os.path.join(ROOT, "build", "emoji-source")

PACKAGE = "emoji-datasource-google"
PACKAGE_VERSION = "16.0.0"
SOURCE_SUBDIR = os.path.join("img", "google", "64")

SIGNATURE = b"Li"
SIDE = 24
PICTURE_BYTES = SIDE * SIDE * 4
LARGE_SIDE = 48
REFERENCE_SIDE = 36
REFERENCE_INDEX = 5  # wink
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


def strip_image(pictures):
    """The pictures side by side in index order, as one RGBA image (transparent pixels white)."""
    strip = Image.new("RGBA", (SIDE * len(pictures), SIDE))
    for index, pixels in enumerate(pictures):
        im = Image.new("RGBA", (SIDE, SIDE))
        im.putdata(pixels)
        strip.paste(im, (index * SIDE, 0))
    return strip


def build_block_from_pngs(png_dir, block_path, strip_path=None):
    """Reads the 114 pictures NNN-code.png from png_dir and writes the block to block_path
    (and the same pixels as one PNG strip to strip_path)."""
    pictures = [read_picture_png(os.path.join(png_dir, name)) for name in picture_file_names()]
    data = encode_block(pictures)
    tmp = block_path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(data)
    os.replace(tmp, block_path)
    if strip_path:
        strip_image(pictures).save(strip_path, format="PNG", optimize=True)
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


def scale_picture_smooth(im, box, side):
    """Crops im to box and scales it to side x side in premultiplied alpha, keeping partial
    alpha: an RGBA image with straight (not premultiplied) colour, transparent pixels white."""
    src = list(im.convert("RGBA").getdata())
    channels = [
        float_channel(im.size, [p[c] * p[3] / 255.0 for p in src]) for c in range(3)
    ] + [float_channel(im.size, [p[3] for p in src])]
    scaled = [list(ch.resize((side, side), LANCZOS, box=box).getdata()) for ch in channels]
    pixels = []
    for rp, gp, bp, a in zip(*scaled):
        alpha = int(round(min(max(a, 0.0), 255.0)))
        if alpha == 0:
            pixels.append((255, 255, 255, 0))
            continue
        a = min(max(a, 1e-6), 255.0)
        pixels.append(tuple(min(max(int(round(cp * 255.0 / a)), 0), 255) for cp in (rp, gp, bp))
                      + (alpha,))
    out = Image.new("RGBA", (side, side))
    out.putdata(pixels)
    return out


def write_large_strip(images, box, path):
    strip = Image.new("RGBA", (LARGE_SIDE * len(images), LARGE_SIDE), (255, 255, 255, 0))
    for index, im in enumerate(images):
        strip.paste(scale_picture_smooth(im, box, LARGE_SIDE), (index * LARGE_SIDE, 0))
    strip.save(path, format="PNG", optimize=True)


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
        "pixels are stored as white.  resources/emoticons-24.png holds the same 24 x 24\n"
        "pictures side by side.  resources/emoticons-48.png holds the 114 images cropped with\n"
        "the same box and resized to 48 x 48 (Lanczos in premultiplied alpha), their alpha\n"
        "kept as it comes.\n"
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


def make_pictures(work_dir, version, cutoff, png_dir, large_path=None, reference_path=None):
    """Draws the pictures into png_dir (and the large strip and the reference picture when
    asked); returns the sequence each was drawn from."""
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
    if large_path:
        write_large_strip(images, box, large_path)
        print("wrote %s (%d bytes, %d pictures of %d x %d)"
              % (large_path, os.path.getsize(large_path), len(images), LARGE_SIDE, LARGE_SIDE))
    if reference_path:
        scale_picture_smooth(images[REFERENCE_INDEX], box, REFERENCE_SIDE).save(
            reference_path, format="PNG", optimize=True)
        print("wrote %s" % reference_path)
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
    parser.add_argument("--reference", action="store_true",
                        help="also write the 36 px wink picture the pixel test compares with")
    parser.add_argument("--png-dir", default=PNG_DIR, help=argparse.SUPPRESS)
    parser.add_argument("--large", default=LARGE_PATH, help=argparse.SUPPRESS)
    parser.add_argument("--strip", default=STRIP_PATH, help=argparse.SUPPRESS)
    parser.add_argument("--block", default=BLOCK_PATH, help=argparse.SUPPRESS)
    args = parser.parse_args(argv)
    if not 1 <= args.cutoff <= 255:
        parser.error("--cutoff must be within 1..255")

    try:
        if not args.from_pngs:
            taken = make_pictures(args.work_dir, args.package_version, args.cutoff, args.png_dir, args.large,
                                  REFERENCE_PATH if args.reference else None)
            if args.png_dir == PNG_DIR:
                write_notice(args.package_version, args.cutoff)
                changed = take_fallbacks(ROWS, taken)
                if changed:
                    write_emoticon_data(DATA_PATH, ROWS)
                    print("drawn from the fallback, now their emoji in %s: %s"
                          % (DATA_PATH, ", ".join(changed)))
        data = build_block_from_pngs(args.png_dir, args.block, args.strip)
    except (EmoticonError, OSError, subprocess.CalledProcessError) as e:
        print("make_emoticons: %s" % e, file=sys.stderr)
        return 1
    print("wrote %s (%d bytes, %d pictures)" % (args.block, len(data), len(CODES)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
