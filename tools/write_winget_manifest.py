#!/usr/bin/env python3
"""Writes the Windows Package Manager (winget) manifest of a Grinpad release.

    tools/write_winget_manifest.py --setup SETUP.exe --version V --publisher TEXT
        --download-url FOLDER_ADDRESS --license TEXT [--home-page ADDRESS]
        [--package-id PUBLISHER.PACKAGE] [--nsh installer/Shared.nsh] --out DIR

The manifest is the three files of the winget package repository's multi-file format (schema
version 1.10.0), written where that repository keeps them, under
DIR/manifests/<first letter of the identifier>/<Publisher>/<Package>/<version>/:

    <identifier>.yaml                 the version file
    <identifier>.locale.en-US.yaml    the default locale: publisher, name, licence, descriptions
    <identifier>.installer.yaml       the setup: its address, SHA-256, type, switches, scope

The setup is the one the release built (its SHA-256 is taken from the file). It is published
at FOLDER_ADDRESS followed by its file name (the same address as in the update information).
The identifier is the publisher's name without blanks or punctuation, a dot and "Grinpad"
("Grinpad.Grinpad" for the publisher "Grinpad"), unless --package-id gives one; once a package
is in the repository its identifier must stay. The product code, by which winget finds the
installed copy in Apps & Features, is the name of the setup's Apps & Features key, read from
the NSIS script. Every value is checked against the format before anything is written; a file
is replaced in one step.
"""

import argparse
import hashlib
import json
import os
import re
import sys
import urllib.parse

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import write_update_feed  # noqa: E402  (the same checks of versions and addresses, the same writing)

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
MANIFEST_VERSION = "1.10.0"
LOCALE = "en-US"
PACKAGE_NAME = "Grinpad"
MONIKER = "grinpad"
MINIMUM_OS_VERSION = "10.0.0.0"
SHORT_DESCRIPTION = "A palette of emoticons in the tray: drag one into any chat or editor as its text code."
DESCRIPTION = (
    "Grinpad keeps a palette of 114 emoticon pictures at hand. Point at a picture and the status bar "
    "names its chat code; drag it out and the code, as \"(code)\", is dropped as text into any program "
    "that accepts dropped text. A hotkey brings it up from any program and types the chosen code there. "
    "It lives in the tray, runs one copy at a time, keeps its settings in the current user's registry "
    "and can update itself with setups signed by its publisher.")
TAGS = ["emoticons", "emoji", "smileys", "chat", "tray", "drag-and-drop", "hotkey"]
# NSIS's own switch for a run without any window; the setup shows no progress of its own.
SILENT_SWITCH = "/S"
IDENTIFIER_PART = re.compile(r'[^.\s\\/:*?"<>|\x01-\x1f]{1,32}')


class ManifestError(ValueError):
    pass


def derived_package_id(publisher):
    """The publisher's name with only its letters and digits, a dot and "Grinpad"."""
    words = re.findall(r"[^\W_]+", publisher)
    name = "".join(w[0].upper() + w[1:] for w in words)
    if not name or len(name) > 32:
        raise ManifestError(f"no package identifier can be made of the publisher {publisher!r}: give --package-id")
    return f"{name}.{PACKAGE_NAME}"


def check_package_id(package_id):
    parts = package_id.split(".")
    if not 2 <= len(parts) <= 8 or not all(IDENTIFIER_PART.fullmatch(p) for p in parts) or len(package_id) > 128:
        raise ManifestError("the package identifier must be two to eight parts joined by dots, each of 1 to 32 "
                            f"characters without blanks or \\/:*?\"<>|: {package_id!r}")
    return package_id


def check_text(what, text, shortest, longest):
    if not shortest <= len(text) <= longest or any(ord(c) < 32 for c in text):
        raise ManifestError(f"the {what} must be {shortest} to {longest} characters on one line: {text!r}")
    return text


def check_address(what, url):
    try:
        return write_update_feed.check_url(url)
    except write_update_feed.FeedError as e:
        raise ManifestError(f"the {what}: {e}") from None


def product_code(nsh):
    """The name of the Apps & Features key that the setup writes and the uninstaller removes
    (the last part of UNINSTALL_KEY, defined in the scripts' shared part)."""
    with open(nsh, encoding="utf-8") as f:
        match = re.search(r'^!define\s+UNINSTALL_KEY\s+"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\([^"\\]+)"',
                          f.read(), re.MULTILINE)
    if not match:
        raise ManifestError(f"no Apps & Features key (!define UNINSTALL_KEY) in {nsh}")
    return match.group(1)


def sha256_of(path):
    digest = hashlib.sha256()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            digest.update(block)
    return digest.hexdigest().upper()


YAML_WORDS = {"y", "n", "yes", "no", "on", "off", "true", "false", "null", "~"}


def scalar(value):
    """A YAML scalar that reads back as exactly this text: plain where that is safe, else in
    double quotes (JSON's escapes are YAML's too)."""
    plain = (re.fullmatch(r"[A-Za-z0-9/][A-Za-z0-9 ._+()/,'&:%~=?#@!-]*", value)
             and ": " not in value and " #" not in value and not value.endswith((" ", ":"))
             and value.lower() not in YAML_WORDS
             and not re.fullmatch(r"[-+]?(\d[\d_]*)?(\.[\d_]*)?([eE][-+]?\d+)?", value)
             and not re.fullmatch(r"0[xob][0-9a-fA-F_]+", value))
    return value if plain else json.dumps(value, ensure_ascii=False)


def lines(fields, indent=""):
    """YAML lines of (key, value) pairs; a value is a text, a list of texts, a list of lists of
    pairs (a sequence of mappings) or a list of pairs (a mapping)."""
    out = []
    for key, value in fields:
        if isinstance(value, str):
            out.append(f"{indent}{key}: {scalar(value)}")
        elif value and isinstance(value[0], str):
            out.append(f"{indent}{key}:")
            out.extend(f"{indent}- {scalar(v)}" for v in value)
        elif value and isinstance(value[0], list):
            out.append(f"{indent}{key}:")
            for item in value:
                inner = lines(item, indent + "  ")
                out.append(f"{indent}- {inner[0].lstrip()}")
                out.extend(inner[1:])
        else:
            out.append(f"{indent}{key}:")
            out.extend(lines(value, indent + "  "))
    return out


def document(manifest_type, fields):
    schema = {"version": "version", "defaultLocale": "defaultLocale", "installer": "installer"}[manifest_type]
    head = ["# Written by Grinpad's release (tools/write_winget_manifest.py).",
            f"# yaml-language-server: $schema=https://aka.ms/winget-manifest.{schema}.{MANIFEST_VERSION}.schema.json",
            ""]
    tail = [("ManifestType", manifest_type), ("ManifestVersion", MANIFEST_VERSION)]
    return "\n".join(head + lines(fields + tail)) + "\n"


def manifests(setup, version, publisher, download_url, license_text, home_page=None, package_id=None,
              nsh=os.path.join(ROOT, "installer", "Shared.nsh")):
    """{file name: text} of the three files, and the folder they belong in."""
    try:
        write_update_feed.check_version(version)
        setup_name = write_update_feed.check_setup_file(os.path.basename(setup))
    except write_update_feed.FeedError as e:
        raise ManifestError(str(e)) from None
    check_text("publisher", publisher, 2, 256)
    check_text("licence", license_text, 3, 512)
    package_id = check_package_id(package_id or derived_package_id(publisher))
    folder_address = check_address("download address", download_url)
    installer_url = check_address("setup's address", folder_address.rstrip("/") + "/" + urllib.parse.quote(setup_name))
    if home_page:
        check_address("home page", home_page)
    ident = [("PackageIdentifier", package_id), ("PackageVersion", version)]

    version_file = document("version", ident + [("DefaultLocale", LOCALE)])
    locale = ident + [("PackageLocale", LOCALE), ("Publisher", publisher)]
    if home_page:
        locale.append(("PublisherUrl", home_page))
    locale += [("PackageName", PACKAGE_NAME)]
    if home_page:
        locale.append(("PackageUrl", home_page))
    locale += [("License", license_text), ("ShortDescription", SHORT_DESCRIPTION), ("Description", DESCRIPTION),
               ("Moniker", MONIKER), ("Tags", TAGS)]
    locale_file = document("defaultLocale", locale)
    installer_file = document("installer", ident + [
        ("MinimumOSVersion", MINIMUM_OS_VERSION),
        ("InstallerType", "nullsoft"),
        ("Scope", "user"),
        ("InstallerSwitches", [("Silent", SILENT_SWITCH), ("SilentWithProgress", SILENT_SWITCH)]),
        ("UpgradeBehavior", "install"),
        ("ProductCode", product_code(nsh)),
        ("Installers", [[("Architecture", "x64"), ("InstallerUrl", installer_url),
                         ("InstallerSha256", sha256_of(setup))]]),
    ])
    parts = package_id.split(".")
    folder = os.path.join("manifests", package_id[0].lower(), *parts, version)
    return folder, {
        f"{package_id}.yaml": version_file,
        f"{package_id}.locale.{LOCALE}.yaml": locale_file,
        f"{package_id}.installer.yaml": installer_file,
    }


def main(argv):
    parser = argparse.ArgumentParser(description="Writes the winget manifest of a Grinpad release.")
    parser.add_argument("--setup", required=True, help="the release's setup program")
    parser.add_argument("--version", required=True, help="the release's version, four numbers")
    parser.add_argument("--publisher", required=True)
    parser.add_argument("--download-url", required=True, help="address of the folder the setup is published in")
    parser.add_argument("--license", required=True, help="the licence, as winget shows it")
    parser.add_argument("--home-page", default="", help="the product's home page (optional)")
    parser.add_argument("--package-id", default="", help="PUBLISHER.PACKAGE (default: from the publisher)")
    parser.add_argument("--nsh", default=os.path.join(ROOT, "installer", "Shared.nsh"),
                        help="the NSIS scripts' shared part, which names the Apps & Features key")
    parser.add_argument("--out", required=True, help="folder to write manifests/... into")
    args = parser.parse_args(argv)
    try:
        if not os.path.isfile(args.setup):
            raise ManifestError(f"no such setup: {args.setup}")
        folder, files = manifests(args.setup, args.version, args.publisher, args.download_url, args.license,
                                  args.home_page or None, args.package_id or None, args.nsh)
    except (ManifestError, OSError) as e:
        print(f"write_winget_manifest.py: {e}", file=sys.stderr)
        return 2
    target = os.path.join(args.out, folder)
    os.makedirs(target, exist_ok=True)
    for name, text in files.items():
        write_update_feed.write_atomically(os.path.join(target, name), text, encoding="utf-8")
        print(f"winget manifest written: {os.path.join(target, name)}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
