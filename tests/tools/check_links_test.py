#!/usr/bin/env python3
"""tools/check_links.py on small trees of its own: links to files, folders and headings that
are there pass, in every form a link takes; a missing file, a missing heading, or a link that
leaves the tree fails, named with its file and line; what stands inside code is not a link."""
import unittest

from tool_tree import run_on_tree


README = """# The project

![The main window](docs/main.png)
See [the trust rule](#the-updates-trust-rule), [building](docs/building.md#on-windows-with-mingw-w64)
and [the second notes](docs/building.md#notes-1), [the layers](src/README.md), [the sources](src/)
and [a page with a space](docs/two%20words.md). [Outside](https://example.org/#nowhere) and
[mail](mailto:someone@example.org) are not checked.
A [reference link][ref] and <a href="docs/building.md">some HTML</a>, <img src="docs/main.png">.

[ref]: docs/building.md#the-setup-program-grinpad--setupexe

## The update's trust rule

```sh
[not a link](missing.md)
# not a heading
```

Code spans hold no links: `[x](missing.md)`.

    [indented code](missing.md)
"""

BUILDING = """Building
========

## On Windows, with MinGW-w64

## Notes

## Notes

### The setup program (`Grinpad-*-Setup.exe`)

Back to [the top](../README.md#the-project) and [here](#notes).
"""

BASE = {
    "README.md": README,
    "docs/building.md": BUILDING,
    "docs/two words.md": "# Two words\n",
    "docs/main.png": "not really a picture",
    "src/README.md": "# Sources\n\n[Up](/README.md), [building](../docs/building.md#building)\n",
}



class CheckLinks(unittest.TestCase):
    def run_check(self, extra):
        return run_on_tree("check_links.py", {**BASE, **extra})

    def test_links_that_lead_somewhere_pass(self):
        rc, out = self.run_check({})
        self.assertEqual(rc, 0, out)
        self.assertIn("all 14 relative links in 4 Markdown files resolve", out)

    def test_broken_links_fail_named(self):
        cases = [
            ("a missing file", {"docs/more.md": "# More\n\nSee [it](gone.md).\n"},
             "docs/more.md:3: gone.md: no such file or folder in the tree"),
            ("a missing picture", {"docs/more.md": "![x](pictures/none.png)\n"},
             "docs/more.md:1: pictures/none.png: no such file or folder in the tree"),
            ("a missing heading of another file", {"docs/more.md": "[x](building.md#on-linux)\n"},
             "docs/more.md:1: building.md#on-linux: no heading of docs/building.md has the anchor #on-linux"),
            ("a missing heading of the same file", {"docs/more.md": "# More\n\n[x](#less)\n"},
             "docs/more.md:3: #less: no heading of docs/more.md has the anchor #less"),
            ("a third repeat that is not there", {"docs/more.md": "[x](building.md#notes-2)\n"},
             "building.md#notes-2: no heading of docs/building.md has the anchor #notes-2"),
            ("a heading's anchor in the wrong case", {"docs/more.md": "[x](building.md#Notes)\n"},
             "building.md#Notes: no heading"),
            ("a file name in the wrong case", {"docs/more.md": "[x](Building.md)\n"},
             "docs/more.md:1: Building.md: no such file"),
            ("a broken reference definition", {"docs/more.md": "[x][r]\n\n[r]: ../nothing.md\n"},
             "docs/more.md:3: ../nothing.md: no such file"),
            ("a broken HTML link", {"docs/more.md": '<a href="../none.html">x</a>\n'},
             "docs/more.md:1: ../none.html: no such file"),
            ("a link out of the tree", {"docs/more.md": "[x](../../outside.md)\n"},
             "docs/more.md:1: ../../outside.md: no such file"),
            ("a folder README's link up", {"src/win/README.md": "[x](../../READ_ME.md)\n"},
             "src/win/README.md:1: ../../READ_ME.md: no such file"),
        ]
        for name, extra, expected in cases:
            with self.subTest(name):
                rc, out = self.run_check(extra)
                self.assertEqual(rc, 1, out)
                self.assertIn(expected, out)
                self.assertIn("1 of", out)


if __name__ == "__main__":
    unittest.main()
