#!/usr/bin/env python3
"""Tests of tools/write_update_feed.py, run as a script."""

import configparser
import contextlib
import io
import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
SCRIPT = os.path.join(ROOT, "tools", "write_update_feed.py")
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(ROOT, "tools"))

import write_update_feed as feed  # noqa: E402

URL = "https://downloads.example.org/grinpad/Grinpad-1.0.0.116-Setup.exe"


def run(*args, cwd=None):
    return subprocess.run([sys.executable, SCRIPT, *args], capture_output=True, cwd=cwd)


class WriteUpdateFeedTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.out = os.path.join(self.folder.name, "version.ini")

    def tearDown(self):
        self.folder.cleanup()

    def test_writes_the_three_sections_with_windows_line_ends(self):
        result = run("--url", URL, "--version", "1.0.0.116", "-o", self.out)
        self.assertEqual(result.returncode, 0, result.stderr)
        with open(self.out, "rb") as f:
            data = f.read()
        self.assertEqual(
            data,
            b"[CurrentVersions]\r\nGrinpad=1.0.0.116\r\n\r\n"
            b"[DownloadURL]\r\nGrinpad=" + URL.encode() + b"\r\n\r\n"
            b"[SetupFile]\r\nGrinpad=Grinpad-1.0.0.116-Setup.exe\r\n",
        )
        # Any INI reader finds the values under the key Grinpad.
        ini = configparser.ConfigParser()
        ini.read_string(data.decode("ascii"))
        self.assertEqual(ini["CurrentVersions"]["Grinpad"], "1.0.0.116")
        self.assertEqual(ini["DownloadURL"]["Grinpad"], URL)
        self.assertEqual(ini["SetupFile"]["Grinpad"], "Grinpad-1.0.0.116-Setup.exe")

    def test_version_defaults_to_the_projects(self):
        result = run("--url", URL, "-o", "-")
        self.assertEqual(result.returncode, 0, result.stderr)
        with open(os.path.join(ROOT, "CMakeLists.txt"), encoding="utf-8") as f:
            cmake = f.read()
        version = result.stdout.decode().split("\r\n")[1].split("=", 1)[1]
        self.assertIn(f"project(Grinpad VERSION {version} ", cmake)

    def test_project_version_reads_the_project_statement(self):
        path = os.path.join(self.folder.name, "CMakeLists.txt")
        with open(path, "w") as f:
            f.write("cmake_minimum_required(VERSION 3.25)\nproject(Grinpad VERSION 2.3.4.5 LANGUAGES C CXX)\n")
        self.assertEqual(feed.project_version(path), "2.3.4.5")
        with open(path, "w") as f:
            f.write("project(Other VERSION 1.0)\n")
        with self.assertRaises(feed.FeedError):
            feed.project_version(path)

    def test_setup_file_name_comes_from_the_address_or_the_option(self):
        cases = [
            (["--url", URL], "Grinpad-1.0.0.116-Setup.exe"),
            (["--url", "http://127.0.0.1:8080/a/Grinpad%20Setup.exe?from=feed#top"], "Grinpad Setup.exe"),
            (["--url", "https://h.example/download?id=7", "--setup-file", "GrinpadSetup.exe"], "GrinpadSetup.exe"),
        ]
        for args, name in cases:
            with self.subTest(args=args):
                result = run(*args, "--version", "1.0.0.116", "-o", "-")
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertTrue(result.stdout.decode().endswith(f"[SetupFile]\r\nGrinpad={name}\r\n"))

    def test_refuses_bad_values_and_leaves_the_old_file(self):
        with open(self.out, "wb") as f:
            f.write(b"old")
        cases = [
            ("version with three parts", ["--url", URL, "--version", "1.0.116"]),
            ("version part not a number", ["--url", URL, "--version", "1.0.0.x"]),
            ("empty version part", ["--url", URL, "--version", "1..0.116"]),
            ("version part too big", ["--url", URL, "--version", "1.0.0.65536"]),
            ("another scheme", ["--url", "ftp://h.example/Grinpad-Setup.exe", "--version", "1.0.0.116"]),
            ("no host", ["--url", "http:///Grinpad-Setup.exe", "--version", "1.0.0.116"]),
            ("line break in the address", ["--url", URL + "\r\n[SetupFile]", "--version", "1.0.0.116"]),
            ("blank in the address", ["--url", "https://h.example/a b.exe", "--version", "1.0.0.116"]),
            ("credentials in the address", ["--url", "https://u:p@h.example/s.exe", "--version", "1.0.0.116"]),
            ("folder in the file name", ["--url", URL, "--version", "1.0.0.116", "--setup-file", "..\\evil.exe"]),
            ("file name from an address ending in /", ["--url", "https://h.example/dir/", "--version", "1.0.0.116"]),
            ("not a program", ["--url", "https://h.example/Grinpad.zip", "--version", "1.0.0.116"]),
            ("reserved name", ["--url", URL, "--version", "1.0.0.116", "--setup-file", "CON.exe"]),
            ("name ending in a dot", ["--url", URL, "--version", "1.0.0.116", "--setup-file", "setup.exe."]),
        ]
        for why, args in cases:
            with self.subTest(why):
                errors = io.StringIO()
                with contextlib.redirect_stderr(errors):
                    self.assertEqual(feed.main([*args, "-o", self.out]), 1, why)
                self.assertIn("write_update_feed:", errors.getvalue())
                with open(self.out, "rb") as f:
                    self.assertEqual(f.read(), b"old", why)
        self.assertEqual(sorted(os.listdir(self.folder.name)), ["version.ini"], "no temporary file left")


if __name__ == "__main__":
    unittest.main()
