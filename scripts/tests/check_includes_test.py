#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""scripts/check-includes run over small trees of its own: what it lets through and what it
refuses, with both kinds of include and in the folders beside the layers."""
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "check-includes")


def run_over(files):
    """Runs the check over a git repository holding the given {path: text}; (exit code, output)."""
    with tempfile.TemporaryDirectory() as top:
        subprocess.run(["git", "init", "-q", top], check=True)
        for path, text in files.items():
            os.makedirs(os.path.join(top, os.path.dirname(path)), exist_ok=True)
            with open(os.path.join(top, path), "w", encoding="utf-8") as f:
                f.write(text)
        subprocess.run(["git", "-C", top, "add", "-A"], check=True)
        done = subprocess.run([sys.executable, SCRIPT], cwd=top, capture_output=True, text=True)
        return done.returncode, done.stdout


class CheckIncludesTest(unittest.TestCase):
    def test_refuses_includes_that_point_up(self):
        cases = [
            ("src/model/A.cpp", '#include "editor/B.h"\n', 'model may not include "editor/B.h"'),
            ("src/model/A.cpp", "#include <editor/B.h>\n", "model may not include <editor/B.h>"),
            ("tests/platform/A.cpp", "#  include <model/B.h>\n", "platform may not include"),
            ("tools/capture/A.cpp", '#include "model/B.h"\n', "tools (on platform/formats) may not"),
            ("tools/capture/A.h", "#include <analytics/B.h>\n", "tools (on platform/formats) may not"),
            ("bench/A.cpp", '#include "app/B.h"\n', "bench (on editor) may not"),
            ("bench/A.cpp", "#include <sharing/B.h>\n", "bench (on editor) may not"),
            ("fuzz/A.cpp", '#include "editor/B.h"\n', "fuzz (on model) may not"),
            ("fuzz/A.cpp", "#include <QtWidgets/QWidget>\n", "Qt Widgets header"),
            ("tools/capture/A.cpp", '#include "../x/B.h"\n', "climbs out of its folder"),
            ("tools/capture/A.cpp", '#include "platform/services/net/B.h"\n',
             "tools (on platform/formats) may not"),
            ("src/platform/base/core/A.cpp", "#include <platform/formats/plist/B.h>\n",
             "platform/base may not include"),
            ("src/model/A.cpp", '#include "platform/core/B.h"\n', "names no platform library"),
        ]
        for path, text, fault in cases:
            with self.subTest(path=path, include=text.strip()):
                code, out = run_over({path: text})
                self.assertEqual(code, 1, out)
                self.assertIn(f"{path}:1: ", out)
                self.assertIn(fault, out)

    def test_lets_includes_that_point_down_through(self):
        code, out = run_over({
            "src/editor/A.cpp":
                '#include <model/B.h>\n#include "platform/base/C.h"\n#include <QWidget>\n',
            "tools/capture/A.cpp":
                '#include <platform/formats/B.h>\n#include <QWidget>\n#include <map>\n',
            "bench/A.cpp": '#include "editor/B.h"\n#include <model/C.h>\n',
            "fuzz/A.cpp": '#include "model/B.h"\n#include "support/PngChunks.h"\n',
            # Angle brackets naming no layer of ours are system headers.
            "src/platform/base/A.cpp": "#include <sys/stat.h>\n#include <xcb/xcb.h>\n",
            "tests/support/A.h": '#include "app/B.h"\n',
        })
        self.assertEqual(code, 0, out)
        self.assertEqual(out, "")


if __name__ == "__main__":
    unittest.main()
