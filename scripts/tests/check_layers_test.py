#!/usr/bin/python3
"""Tests of scripts/check_layers.py over small made-up trees."""

import contextlib
import io
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import check_layers  # noqa: E402

# zuv_low <- zuv_mid <- zuv_top, each linking the one below; zuv_peer beside
# zuv_mid; zuv_mid_extra a second library in zuv_mid's folder.
TABLE = """
zuv_low 0
zuv_mid 1
zuv_peer 1
zuv_mid_extra 2 zuv_mid/extra/
zuv_top 3
zuv_planned 2   # listed before it exists
zuv_gui 2
reserve imgui zuv_gui
"""

FILES = {
    "modules/zuv_low/low.hpp": "#pragma once\n",
    "modules/zuv_low/low.cpp": '#include "zuv_low/low.hpp"\n',
    "modules/zuv_mid/mid.hpp": '#include "zuv_low/low.hpp"\n',
    "modules/zuv_mid/mid.cpp": '#include "zuv_mid/mid.hpp"\n',
    "modules/zuv_mid/extra/extra.cpp": '#include "zuv_mid/mid.hpp"\n',
    "modules/zuv_peer/peer.cpp": '#include "zuv_low/low.hpp"\n',
    "modules/zuv_top/top.cpp": '#include "zuv_mid/mid.hpp"\n#include "zuv_low/low.hpp"\n',
    "modules/zuv_top/tests/top_test.cpp": '#include "zuv_peer/peer.hpp"\n',  # tests are not read
    "modules/zuv_gui/gui.cpp": "#include <imgui.h>\n",
    "app/main.cpp": '#include "zuv_top/top.hpp"\n',
}

LINKS = {
    "zuv_low": ["fmt::fmt"],
    "zuv_mid": ["zuv_low"],
    "zuv_mid_extra": ["zuv_mid"],
    "zuv_peer": ["zuv_low"],
    "zuv_top": ["zuv_mid"],
    "zuv_gui": ["zuv_low"],
    "app": ["zuv_top"],
}


class Tree:
    """A source tree, a floor table and a link graph in a temporary folder."""

    def __init__(self, table=TABLE, files=None, links=None):
        self.tmp = tempfile.TemporaryDirectory()
        self.root = self.tmp.name
        self.source = os.path.join(self.root, "src")
        for rel, text in (files or FILES).items():
            path = os.path.join(self.source, rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
        self.table = os.path.join(self.root, "layers.txt")
        with open(self.table, "w", encoding="utf-8") as f:
            f.write(table)
        self.graph = os.path.join(self.root, "graph.tsv")
        lines = []
        for target, deps in (links or LINKS).items():
            kind = "EXECUTABLE" if target == "app" else "STATIC_LIBRARY"
            folder = os.path.join(self.source, "app" if target == "app" else
                                  "modules/" + target.removesuffix("_extra"))
            lines.append(f"target\t{target}\t{kind}\t{folder}")
            lines += [f"link\t{target}\t{d}" for d in deps]
            if target == "app":
                lines.append(f"source\t{target}\t{folder}/main.cpp")
        with open(self.graph, "w", encoding="utf-8") as f:
            f.write("\n".join(lines) + "\n")

    def run(self):
        out = io.StringIO()
        with contextlib.redirect_stdout(out):
            code = check_layers.main(
                ["--table", self.table, "--graph", self.graph, "--source", self.source])
        return code, out.getvalue()

    def close(self):
        self.tmp.cleanup()


class CheckLayersTest(unittest.TestCase):
    def check(self, expect_fault, **tree):
        t = Tree(**tree)
        try:
            code, out = t.run()
        finally:
            t.close()
        if expect_fault is None:
            self.assertEqual(code, 0, out)
        else:
            self.assertEqual(code, 1, out)
            self.assertIn(expect_fault, out)
        return out

    def test_a_tree_whose_edges_all_go_down_passes(self):
        self.check(None)

    def test_faulty_edges_are_named(self):
        cases = [
            # An upward link.
            ("zuv_low (floor 0) links zuv_mid (floor 1): not below it",
             dict(links={**LINKS, "zuv_low": ["zuv_mid"]})),
            # Libraries on one floor know nothing of each other.
            ("zuv_peer (floor 1) links zuv_mid (floor 1): not below it",
             dict(links={**LINKS, "zuv_peer": ["zuv_low", "zuv_mid"]})),
            # An upward include, without a link.
            ('zuv_low (floor 0) includes "zuv_top/top.hpp" of zuv_top (floor 3): not below it',
             dict(files={**FILES, "modules/zuv_low/low.cpp": '#include "zuv_top/top.hpp"\n'})),
            # A downward include of a library that is not linked.
            ('zuv_top includes "zuv_peer/peer.hpp" of zuv_peer, which it does not link',
             dict(files={**FILES, "modules/zuv_top/top.cpp": '#include "zuv_peer/peer.hpp"\n'})),
            # The longest owned prefix decides: zuv_mid/extra/ is zuv_mid_extra's.
            ('zuv_mid (floor 1) includes "zuv_mid/extra/extra.hpp" of zuv_mid_extra (floor 2)',
             dict(files={**FILES, "modules/zuv_mid/mid.cpp": '#include "zuv_mid/extra/extra.hpp"\n'})),
            # A header of a library that does not exist yet.
            ('zuv_top includes "zuv_planned/p.hpp", which no library it links provides',
             dict(files={**FILES, "modules/zuv_top/top.cpp": '#include "zuv_planned/p.hpp"\n'})),
            # Programs include only what they link, too.
            ('app includes "zuv_peer/peer.hpp" of zuv_peer, which it does not link',
             dict(files={**FILES, "app/main.cpp": '#include "zuv_peer/peer.hpp"\n'})),
            # A reserved header outside its owners.
            ("zuv_top includes <imgui.h>, which only zuv_gui may include",
             dict(files={**FILES, "modules/zuv_top/top.cpp": "#include <imgui.h>\n"})),
            ("zuv_mid includes <imgui/imgui_internal.h>, which only zuv_gui may include",
             dict(files={**FILES, "modules/zuv_mid/mid.hpp": '#include "imgui/imgui_internal.h"\n'})),
            # Every existing zuv library must be on a floor.
            ("zuv_new: a zuv library missing from the floor table",
             dict(links={**LINKS, "zuv_new": ["zuv_low"]})),
        ]
        for fault, tree in cases:
            with self.subTest(fault=fault):
                self.check(fault, **tree)

    def test_programs_stand_above_every_floor(self):
        self.check(None, links={**LINKS, "app": ["zuv_top", "zuv_mid"]})


if __name__ == "__main__":
    unittest.main()
