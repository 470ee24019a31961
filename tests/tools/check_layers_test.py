#!/usr/bin/env python3
"""tools/check_layers.py on small trees of its own: one way down passes; an include that runs
up, a header name held by two layers, or files that include each other in a circle fail,
named."""
import unittest

from tool_tree import run_on_tree




BASE = {
    "src/core/Rule.h": "#pragma once\n",
    "src/win/services/Registry.h": '#pragma once\n#include "Rule.h"\n',
    "src/win/controls/Controls.h": '#pragma once\n#include "Registry.h"\n#include <windows.h>\n',
    "src/win/program/MainForm.cpp": '#include "Controls.h"\n#include "Rule.h"\n#include "Generated.h"\n',
}


class CheckLayers(unittest.TestCase):
    def run_check(self, extra):
        return run_on_tree("check_layers.py", {**BASE, **extra})

    def test_one_way_down_passes(self):
        rc, out = self.run_check({})
        self.assertEqual(rc, 0, out)
        self.assertIn("all one way down", out)

    def test_refused(self):
        cases = [
            ("services include controls", {"src/win/services/Registry.cpp": '#include "Registry.h"\n#include "Controls.h"\n'},
             "src/win/services/Registry.cpp:2: includes Controls.h (controls) from layer services"),
            ("core includes services, by a path", {"src/core/Rule.cpp": '  #  include "../win/services/Registry.h"\n'},
             "src/core/Rule.cpp:1: includes ../win/services/Registry.h (services) from layer core"),
            ("controls include the program", {"src/win/program/MainForm.h": "#pragma once\n",
                                              "src/win/controls/Controls.cpp": '#include "MainForm.h"\n'},
             "src/win/controls/Controls.cpp:1: includes MainForm.h (program) from layer controls"),
            ("controls include the program in angle brackets", {"src/win/program/MainForm.h": "#pragma once\n",
                                                                  "src/win/controls/Controls.h": "#pragma once\n#include <MainForm.h>\n"},
             "src/win/controls/Controls.h:2: includes MainForm.h (program) from layer controls"),
            ("a header name in two layers", {"src/win/program/Registry.h": "#pragma once\n"},
             "header name also held by layer"),
            ("two files of a layer that include each other",
             {"src/win/controls/Application.h": "#pragma once\n",
              "src/win/controls/Application.cpp": '#include "Application.h"\n#include "Controls.h"\n',
              "src/win/controls/Controls.cpp": '#include "Controls.h"\n#include "Application.h"\n'},
             "circle: src/win/controls/Application -> src/win/controls/Controls -> src/win/controls/Application"),
            ("a circle written in angle brackets",
             {"src/win/controls/Application.h": "#pragma once\n",
              "src/win/controls/Application.cpp": '#include <Application.h>\n#include <Controls.h>\n',
              "src/win/controls/Controls.cpp": '#include "Controls.h"\n#  include <Application.h>\n'},
             "circle: src/win/controls/Application -> src/win/controls/Controls -> src/win/controls/Application"),
        ]
        for name, extra, expected in cases:
            with self.subTest(name):
                rc, out = self.run_check(extra)
                self.assertEqual(rc, 1, out)
                self.assertIn(expected, out)


if __name__ == "__main__":
    unittest.main()
