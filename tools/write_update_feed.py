#!/usr/bin/env python3
"""Writes the update information file of a Grinpad release.

    tools/write_update_feed.py --url URL [--version V] [--setup-file NAME] [-o FILE]

URL is the address the setup program is published at, for example
https://downloads.example.org/grinpad/Grinpad-1.0.0.116-Setup.exe. The version defaults to the
one stated in CMakeLists.txt; the setup's file name defaults to the last part of the URL. The
file is written to FILE (default version.ini), or to standard output for "-":

    [CurrentVersions]
    Grinpad=1.0.0.116

    [DownloadURL]
    Grinpad=https://downloads.example.org/grinpad/Grinpad-1.0.0.116-Setup.exe

    [SetupFile]
    Grinpad=Grinpad-1.0.0.116-Setup.exe

The running program compares CurrentVersions with its own version and, with the user's
consent, downloads DownloadURL, saves it in the temporary folder as SetupFile and starts it
with "/silent". Every value is checked before anything is written: four version numbers, an
http or https address without blanks or line breaks, and a plain Windows file name ending in
.exe. The file is replaced in one step, so a web server never serves half of it.
"""

import argparse
import os
import re
import sys
import tempfile
import urllib.parse

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
KEY = "Grinpad"
RESERVED_NAMES = {"CON", "PRN", "AUX", "NUL"} | {f"COM{i}" for i in range(1, 10)} | {f"LPT{i}" for i in range(1, 10)}


class FeedError(ValueError):
    pass


def project_version(cmake_lists=os.path.join(ROOT, "CMakeLists.txt")):
    with open(cmake_lists, encoding="utf-8") as f:
        match = re.search(r"project\(\s*Grinpad\s+VERSION\s+([0-9.]+)", f.read())
    if not match:
        raise FeedError(f"no project version in {cmake_lists}")
    return match.group(1)


def check_version(version):
    parts = version.split(".")
    if len(parts) != 4 or not all(re.fullmatch(r"[0-9]{1,5}", p) and int(p) <= 65535 for p in parts):
        raise FeedError(f"version must be four numbers from 0 to 65535 joined by dots: {version!r}")
    return version


def check_url(url):
    if not url.isascii() or any(c.isspace() or ord(c) < 32 or ord(c) == 127 for c in url):
        raise FeedError(f"the address must be ASCII without blanks or control characters: {url!r}")
    parts = urllib.parse.urlsplit(url)
    if parts.scheme not in ("http", "https") or not parts.hostname:
        raise FeedError(f"the address must be an http or https address with a host: {url!r}")
    if parts.username or parts.password:
        raise FeedError("the address must not carry a user name or password")
    return url


def check_setup_file(name):
    if not name or re.search(r'[\\/:*?"<>|\x00-\x1f]', name) or name in (".", ".."):
        raise FeedError(f"the setup file must be a plain file name: {name!r}")
    if not name.isascii() or name[-1] in ". ":
        raise FeedError(f"the setup file name must be ASCII and not end in a dot or blank: {name!r}")
    if name.split(".")[0].upper() in RESERVED_NAMES:
        raise FeedError(f"the setup file name is reserved on Windows: {name!r}")
    if not name.lower().endswith(".exe"):
        raise FeedError(f"the setup file must be a program (.exe): {name!r}")
    return name


def feed_text(version, url, setup_file):
    """The update information, with Windows line ends and a line end after the last line."""
    lines = [
        "[CurrentVersions]", f"{KEY}={check_version(version)}", "",
        "[DownloadURL]", f"{KEY}={check_url(url)}", "",
        "[SetupFile]", f"{KEY}={check_setup_file(setup_file)}",
    ]
    return "\r\n".join(lines) + "\r\n"


def setup_file_from_url(url):
    return urllib.parse.unquote(urllib.parse.urlsplit(url).path.rsplit("/", 1)[-1])


def write_atomically(path, text, encoding="ascii"):
    """Replaces the file at path with text in one step (its line ends as they are in text)."""
    folder = os.path.dirname(os.path.abspath(path))
    fd, temporary = tempfile.mkstemp(dir=folder, prefix="." + os.path.basename(path) + "-", suffix=".tmp")
    try:
        with os.fdopen(fd, "w", encoding=encoding, newline="") as f:
            f.write(text)
        os.chmod(temporary, 0o644)
        os.replace(temporary, path)
    except BaseException:
        if os.path.exists(temporary):
            os.unlink(temporary)
        raise


def main(argv=None):
    parser = argparse.ArgumentParser(description="Writes the update information file of a Grinpad release.")
    parser.add_argument("--url", required=True, help="address the setup program is published at")
    parser.add_argument("--version", help="the release's version (default: the one in CMakeLists.txt)")
    parser.add_argument("--setup-file", help="file name the program saves the setup under (default: from the URL)")
    parser.add_argument("-o", "--output", default="version.ini", help='file to write, "-" for standard output')
    args = parser.parse_args(argv)
    try:
        version = args.version or project_version()
        text = feed_text(version, args.url, args.setup_file or setup_file_from_url(args.url))
    except (FeedError, OSError) as e:
        print(f"write_update_feed: {e}", file=sys.stderr)
        return 1
    if args.output == "-":
        sys.stdout.buffer.write(text.encode("ascii"))
    else:
        write_atomically(args.output, text)
        print(f"update information for {version} written to {args.output}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
