#!/usr/bin/env python3
"""scripts/layers.py on scratch trees: every spelling of an include that compiles and reaches up
is listed, and includes within or below a layer are not."""
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "layers.py")


def run_on(files):
    with tempfile.TemporaryDirectory() as root:
        for path, text in files.items():
            os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
            with open(os.path.join(root, path), "w") as f:
                f.write(text)
        done = subprocess.run([sys.executable, SCRIPT, root], capture_output=True, text=True)
        return done.returncode, done.stdout


HEADERS = {
    "racing/race_state.h": "#pragma once\n",
    "terrain/field.h": "#pragma once\n",
    "bike/own.h": "#pragma once\n",
    "shell/main/tick.h": "#pragma once\n",
}


class UpwardIncludes(unittest.TestCase):
    def test_each_spelling_that_reaches_up_is_listed(self):
        cases = [
            ("quoted from the root", '#include "racing/race_state.h"\n', "racing/race_state.h"),
            ("quoted, up a folder", '#include "../racing/race_state.h"\n', "racing/race_state.h"),
            ("angled", "#include <racing/race_state.h>\n", "racing/race_state.h"),
            ("angled, spaced", "#  include   <racing/race_state.h>\n", "racing/race_state.h"),
            ("the program's top from a service", None, "shell/main/tick.h"),
        ]
        for name, line, target in cases:
            with self.subTest(name):
                files = dict(HEADERS)
                if line is None:
                    files["shell/options.cpp"] = '#include "main/tick.h"\n'
                else:
                    files["bike/scratch.cpp"] = line
                code, out = run_on(files)
                self.assertEqual(code, 1, out)
                self.assertIn(target, out)
                self.assertIn("1 includes reach up a layer", out)

    def test_includes_within_and_below_pass(self):
        files = dict(HEADERS)
        files["bike/scratch.cpp"] = ('#include "own.h"\n#include "bike/own.h"\n'
                                     '#include "../terrain/field.h"\n#include <terrain/field.h>\n'
                                     "#include <vector>\n#include <ode/ode.h>\n")
        files["shell/main/top.cpp"] = '#include "racing/race_state.h"\n#include "../../bike/own.h"\n'
        code, out = run_on(files)
        self.assertEqual(code, 0, out)
        self.assertIn("0 includes reach up a layer", out)


if __name__ == "__main__":
    unittest.main()
