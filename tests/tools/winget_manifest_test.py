#!/usr/bin/python3
"""The winget manifest that the release writes, for a test release built by
installer/build-setup.sh: the three files where the winget package repository keeps them, each
with the schema comment its editors read, every field that the manifest format (schema 1.10.0)
requires, no field it does not know, each value as the format allows it, and the setup's own
SHA-256 and Apps & Features key. Then texts that YAML could read as something else, the
identifier made of the publisher's name, and the inputs the writer refuses.

    winget_manifest_test.py MAKENSIS

Needs Debian's Python with python3-yaml (a real YAML reader), and makensis."""

import hashlib
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

import yaml

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(ROOT, "tools"))
import write_winget_manifest as winget  # noqa: E402

MAKENSIS = "makensis"

# From the manifest schemas 1.10.0: required fields, and every field each file may hold.
REQUIRED = {
    "version": {"PackageIdentifier", "PackageVersion", "DefaultLocale", "ManifestType", "ManifestVersion"},
    "defaultLocale": {"PackageIdentifier", "PackageVersion", "PackageLocale", "Publisher", "PackageName", "License",
                      "ShortDescription", "ManifestType", "ManifestVersion"},
    "installer": {"PackageIdentifier", "PackageVersion", "Installers", "ManifestType", "ManifestVersion"},
}
INSTALLER_FIELDS = {"InstallerLocale", "Platform", "MinimumOSVersion", "InstallerType", "NestedInstallerType",
                    "NestedInstallerFiles", "Scope", "InstallModes", "InstallerSwitches", "InstallerSuccessCodes",
                    "ExpectedReturnCodes", "UpgradeBehavior", "Commands", "Protocols", "FileExtensions",
                    "Dependencies", "PackageFamilyName", "ProductCode", "Capabilities", "RestrictedCapabilities",
                    "Markets", "InstallerAbortsTerminal", "ReleaseDate", "InstallLocationRequired",
                    "RequireExplicitUpgrade", "DisplayInstallWarnings", "UnsupportedOSArchitectures",
                    "UnsupportedArguments", "AppsAndFeaturesEntries", "ElevationRequirement", "InstallationMetadata",
                    "DownloadCommandProhibited", "RepairBehavior", "ArchiveBinariesDependOnPath"}
ALLOWED = {
    "version": REQUIRED["version"],
    "defaultLocale": REQUIRED["defaultLocale"] | {
        "PublisherUrl", "PublisherSupportUrl", "PrivacyUrl", "Author", "PackageUrl", "LicenseUrl", "Copyright",
        "CopyrightUrl", "Description", "Moniker", "Tags", "Agreements", "ReleaseNotes", "ReleaseNotesUrl",
        "PurchaseUrl", "InstallationNotes", "Documentations", "Icons"},
    "installer": REQUIRED["installer"] | INSTALLER_FIELDS | {"Channel"},
}
ENTRY_REQUIRED = {"Architecture", "InstallerUrl", "InstallerSha256"}
ENTRY_ALLOWED = ENTRY_REQUIRED | INSTALLER_FIELDS | {"SignatureSha256"}
SWITCHES = {"Silent", "SilentWithProgress", "Interactive", "InstallLocation", "Log", "Upgrade", "Custom", "Repair"}
IDENTIFIER = re.compile(r'[^.\s\\/:*?"<>|\x01-\x1f]{1,32}(\.[^.\s\\/:*?"<>|\x01-\x1f]{1,32}){1,7}')
VERSION = re.compile(r'[^\\/:*?"<>|\x01-\x1f]+')
LOCALE = re.compile(r"([a-zA-Z]{2,3}|[iI]-[a-zA-Z]+|[xX]-[a-zA-Z]{1,8})(-[a-zA-Z]{1,8})*")
URL = re.compile(r"([Hh][Tt][Tt][Pp][Ss]?)://.+")
SHA256 = re.compile(r"[A-Fa-f0-9]{64}")
PART = r"(0|[1-9][0-9]{0,3}|[1-5][0-9]{4}|6[0-4][0-9]{3}|65[0-4][0-9]{2}|655[0-2][0-9]|6553[0-5])"
OS_VERSION = re.compile(PART + r"(\." + PART + r"){0,3}")
MANIFEST_VERSION = re.compile(PART + r"(\." + PART + r"){2}")
LENGTHS = {"Publisher": (2, 256), "PackageName": (2, 256), "License": (3, 512), "ShortDescription": (3, 256),
           "Description": (3, 10000), "Moniker": (1, 40), "Copyright": (3, 512), "Author": (2, 256)}

PUBLISHER = "Example Software Ltd."
HOME = "https://example.test/grinpad/"
DOWNLOADS = "https://downloads.example.test/grinpad"
VERSION_UNDER_TEST = "1.2.3.4"


def uninstall_key_name():
    with open(os.path.join(ROOT, "installer", "Shared.nsh"), encoding="utf-8") as f:
        key = re.search(r'^!define UNINSTALL_KEY "([^"]+)"', f.read(), re.MULTILINE).group(1)
    # The setup writes its Apps & Features entry under that key.
    with open(os.path.join(ROOT, "installer", "Grinpad.nsi"), encoding="utf-8") as f:
        assert 'WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion"' in f.read()
    prefix = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
    assert key.startswith(prefix), key
    return key[len(prefix):]


def build_release(work, *extra):
    exe = os.path.join(work, "Grinpad.exe")
    with open(exe, "wb") as f:
        f.write(b"MZ test program")
    setup = os.path.join(work, f"Grinpad-{VERSION_UNDER_TEST}-Setup.exe")
    done = subprocess.run([os.path.join(ROOT, "installer", "build-setup.sh"), "--makensis", MAKENSIS, "--exe", exe,
                           "--version", VERSION_UNDER_TEST, "--out", setup, "--publisher", PUBLISHER, "--url", HOME,
                           *extra], capture_output=True, text=True)
    return done, setup


class ReleaseManifest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="grinpad-winget-test.")
        cls.out = os.path.join(cls.work, "winget")
        done, cls.setup = build_release(cls.work, "--winget", cls.out, "--download-url", DOWNLOADS,
                                        "--license", "Proprietary")
        if done.returncode != 0:
            raise AssertionError("build-setup.sh failed:\n" + done.stdout + done.stderr)
        cls.folder = os.path.join(cls.out, "manifests", "e", "ExampleSoftwareLtd", "Grinpad", VERSION_UNDER_TEST)
        cls.texts, cls.docs = {}, {}
        for kind, name in (("version", "ExampleSoftwareLtd.Grinpad.yaml"),
                           ("defaultLocale", "ExampleSoftwareLtd.Grinpad.locale.en-US.yaml"),
                           ("installer", "ExampleSoftwareLtd.Grinpad.installer.yaml")):
            with open(os.path.join(cls.folder, name), encoding="utf-8") as f:
                cls.texts[kind] = f.read()
            cls.docs[kind] = yaml.safe_load(cls.texts[kind])

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work)

    def test_three_files_where_the_repository_keeps_them(self):
        self.assertEqual(sorted(os.listdir(self.folder)),
                         ["ExampleSoftwareLtd.Grinpad.installer.yaml", "ExampleSoftwareLtd.Grinpad.locale.en-US.yaml",
                          "ExampleSoftwareLtd.Grinpad.yaml"])
        # Nothing else beside the setup but the manifest folder.
        self.assertEqual(sorted(os.listdir(self.work)), sorted(["Grinpad.exe", os.path.basename(self.setup), "winget"]))

    def test_each_file_names_its_schema_and_has_what_the_format_requires(self):
        for kind, doc in self.docs.items():
            with self.subTest(kind):
                self.assertEqual(doc["ManifestType"], kind)
                version = doc["ManifestVersion"]
                self.assertRegex(version, "^" + MANIFEST_VERSION.pattern + "$")
                self.assertGreaterEqual(tuple(int(p) for p in version.split(".")), (1, 6, 0))
                schema = f"# yaml-language-server: $schema=https://aka.ms/winget-manifest.{kind}.{version}.schema.json"
                self.assertIn(schema, self.texts[kind].splitlines()[:3])
                self.assertEqual(REQUIRED[kind] - doc.keys(), set())
                self.assertEqual(doc.keys() - ALLOWED[kind], set())
                self.assertRegex(doc["PackageIdentifier"], "^" + IDENTIFIER.pattern + "$")
                self.assertRegex(doc["PackageVersion"], "^" + VERSION.pattern + "$")
                for key, value in doc.items():
                    if key not in ("Tags", "Installers", "InstallerSwitches"):
                        self.assertIsInstance(value, str, key)

    def test_the_three_agree(self):
        for kind in ("defaultLocale", "installer"):
            for key in ("PackageIdentifier", "PackageVersion"):
                self.assertEqual(self.docs[kind][key], self.docs["version"][key], f"{kind} {key}")
        self.assertEqual(self.docs["version"]["PackageIdentifier"], "ExampleSoftwareLtd.Grinpad")
        self.assertEqual(self.docs["version"]["PackageVersion"], VERSION_UNDER_TEST)
        self.assertRegex(self.docs["version"]["DefaultLocale"], "^" + LOCALE.pattern + "$")
        self.assertEqual(self.docs["defaultLocale"]["PackageLocale"], self.docs["version"]["DefaultLocale"])

    def test_default_locale(self):
        doc = self.docs["defaultLocale"]
        self.assertEqual(doc["Publisher"], PUBLISHER)
        self.assertEqual(doc["PackageName"], "Grinpad")
        self.assertEqual(doc["License"], "Proprietary")
        self.assertEqual(doc["PublisherUrl"], HOME)
        self.assertEqual(doc["PackageUrl"], HOME)
        for key, (shortest, longest) in LENGTHS.items():
            if key in doc:
                self.assertTrue(shortest <= len(doc[key]) <= longest, f"{key}: {len(doc[key])} characters")
        for key in ("PublisherUrl", "PackageUrl"):
            self.assertRegex(doc[key], "^" + URL.pattern + "$")
        tags = doc["Tags"]
        self.assertTrue(1 <= len(tags) <= 16 and len(set(tags)) == len(tags), tags)
        for tag in tags:
            self.assertTrue(isinstance(tag, str) and 1 <= len(tag) <= 40 and " " not in tag, tag)

    def test_installer(self):
        doc = self.docs["installer"]
        self.assertEqual(doc["InstallerType"], "nullsoft")
        self.assertEqual(doc["Scope"], "user")
        self.assertEqual(doc["UpgradeBehavior"], "install")
        self.assertRegex(doc["MinimumOSVersion"], "^" + OS_VERSION.pattern + "$")
        # The switches NSIS itself knows for a run without a window.
        self.assertEqual(doc["InstallerSwitches"], {"Silent": "/S", "SilentWithProgress": "/S"})
        self.assertEqual(doc["InstallerSwitches"].keys() - SWITCHES, set())
        # The product code is the name of the Apps & Features key the setup writes.
        self.assertEqual(doc["ProductCode"], uninstall_key_name())
        self.assertEqual(len(doc["Installers"]), 1)
        entry = doc["Installers"][0]
        self.assertEqual(ENTRY_REQUIRED - entry.keys(), set())
        self.assertEqual(entry.keys() - ENTRY_ALLOWED, set())
        self.assertEqual(entry["Architecture"], "x64")
        self.assertEqual(entry["InstallerUrl"], f"{DOWNLOADS}/Grinpad-{VERSION_UNDER_TEST}-Setup.exe")
        self.assertRegex(entry["InstallerUrl"], "^" + URL.pattern + "$")
        self.assertRegex(entry["InstallerSha256"], "^" + SHA256.pattern + "$")
        with open(self.setup, "rb") as f:
            self.assertEqual(entry["InstallerSha256"].lower(), hashlib.sha256(f.read()).hexdigest())


class Writer(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="grinpad-winget-writer.")
        self.setup = os.path.join(self.work, "Grinpad-1.0.0.115-Setup.exe")
        with open(self.setup, "wb") as f:
            f.write(b"setup")

    def tearDown(self):
        shutil.rmtree(self.work)

    def test_texts_read_back_as_written(self):
        for text in ["yes", "No", "null", "1.5", "1e3", "0x1F", "12345", "a: b", "a #b", "#1 Software", "trailing:",
                     "O'Brien & Co.", "Ünïcødé GmbH", '"Quoted" Ltd', "- dash", "[bracket]", "{brace}", "*star", "&amp",
                     "!tag", "%percent", "@at", "`tick`", "back\\slash", "ends with blank "]:
            with self.subTest(text):
                _, files = winget.manifests(self.setup, "1.0.0.115", text, DOWNLOADS, text + " licence",
                                            package_id="Grinpad.Grinpad")
                doc = yaml.safe_load(files["Grinpad.Grinpad.locale.en-US.yaml"])
                self.assertEqual(doc["Publisher"], text)
                self.assertEqual(doc["License"], text + " licence")

    def test_identifier_made_of_the_publisher(self):
        for publisher, identifier in [("Grinpad", "Grinpad.Grinpad"), ("Example Software Ltd.", "ExampleSoftwareLtd.Grinpad"),
                                      ("grin-pad labs", "GrinPadLabs.Grinpad"), ("Müller & Söhne", "MüllerSöhne.Grinpad")]:
            with self.subTest(publisher):
                folder, files = winget.manifests(self.setup, "1.0.0.115", publisher, DOWNLOADS, "Proprietary")
                self.assertEqual(yaml.safe_load(files[f"{identifier}.yaml"])["PackageIdentifier"], identifier)
                self.assertEqual(folder, os.path.join("manifests", identifier[0].lower(), *identifier.split("."),
                                                      "1.0.0.115"))

    def test_refused_inputs_write_nothing(self):
        good = {"--version": "1.0.0.115", "--publisher": "Grinpad", "--download-url": DOWNLOADS,
                "--license": "Proprietary"}
        cases = [
            ("a version of three numbers", {"--version": "1.0.115"}, "four numbers"),
            ("a download address that is not http or https", {"--download-url": "ftp://example.test/grinpad"},
             "http or https"),
            ("a download address with a blank", {"--download-url": "https://example.test/my setups"}, "without blanks"),
            ("a one-letter publisher", {"--publisher": "G"}, "publisher must be 2 to 256"),
            ("a publisher with nothing to make an identifier of", {"--publisher": "..."}, "give --package-id"),
            ("an identifier of one part", {"--package-id": "Grinpad"}, "two to eight parts"),
            ("an identifier with a blank", {"--package-id": "Grin pad.Grinpad"}, "two to eight parts"),
            ("a home page that is no address", {"--home-page": "grinpad.example"}, "home page"),
            ("a short licence", {"--license": "MI"}, "licence must be 3 to 512"),
        ]
        for name, change, message in cases:
            with self.subTest(name):
                out = os.path.join(self.work, "out")
                args = [a for k, v in {**good, **change}.items() for a in (k, v)]
                done = subprocess.run([sys.executable, os.path.join(ROOT, "tools", "write_winget_manifest.py"),
                                       "--setup", self.setup, "--out", out, *args], capture_output=True, text=True)
                self.assertEqual(done.returncode, 2, done.stdout + done.stderr)
                self.assertIn(message, done.stderr)
                self.assertFalse(os.path.exists(out))

    def test_release_without_a_manifest_it_asked_for_leaves_no_setup(self):
        done, setup = build_release(self.work, "--winget", os.path.join(self.work, "winget"))
        self.assertEqual(done.returncode, 2, done.stderr)
        self.assertIn("--winget needs the --download-url", done.stderr)
        done, setup = build_release(self.work, "--winget", os.path.join(self.work, "winget"), "--download-url",
                                    "ftp://example.test/", "--license", "Proprietary")
        self.assertNotEqual(done.returncode, 0, done.stderr)
        self.assertIn("http or https", done.stderr)
        self.assertFalse(os.path.exists(setup), "the setup stayed without its manifest")


if __name__ == "__main__":
    if len(sys.argv) > 1:
        MAKENSIS = sys.argv.pop(1)
    unittest.main()
