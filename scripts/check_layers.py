#!/usr/bin/python3
"""The layering check of Zuv's libraries.

Reads the floor table (cmake/layers.txt), the link graph CMake writes when it
configures (zuv_link_graph.tsv) and every `#include "zuv_..."` line of the
libraries' sources and headers (tests excluded), and fails, naming each
edge, when

- a zuv library target is missing from the table (a listed target that does
  not exist yet is fine: it is planned);
- a library links a zuv library on its own floor or above;
- a file of a library includes another library's header (upward, or not
  linked: neither directly nor through what it links);
- a file includes a header that the table reserves for certain targets.

Executables are programs, above every floor: they may link anything, but
their sources still include only what they link.
"""

import argparse
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


class Table:
    def __init__(self):
        self.layer = {}  # target -> floor
        self.owns = {}  # include prefix -> target
        self.reserved = []  # (header prefix, allowed targets)


def read_table(path):
    table = Table()
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            words = line.split("#", 1)[0].split()
            if not words:
                continue
            where = f"{path}:{number}"
            if words[0] == "reserve":
                if len(words) < 3:
                    raise SystemExit(f"{where}: `reserve <header prefix> <target>...`")
                table.reserved.append((words[1], set(words[2:])))
                continue
            if len(words) < 2 or not words[1].isdigit():
                raise SystemExit(f"{where}: `<target> <floor> [include prefix...]`")
            target = words[0]
            if target in table.layer:
                raise SystemExit(f"{where}: {target} is listed twice")
            table.layer[target] = int(words[1])
            for prefix in words[2:] or [target + "/"]:
                table.owns[prefix] = target
    return table


class Graph:
    def __init__(self):
        self.type = {}  # target -> CMake type
        self.dir = {}  # target -> source folder
        self.links = {}  # target -> [direct link libraries]
        self.sources = {}  # target -> [files]


def read_graph(path):
    graph = Graph()
    with open(path, encoding="utf-8") as f:
        for line in f:
            fields = line.rstrip("\n").split("\t")
            if fields[0] == "target":
                _, name, kind, folder = fields
                graph.type[name] = kind
                graph.dir[name] = folder
                graph.links.setdefault(name, [])
                graph.sources.setdefault(name, [])
            elif fields[0] == "link":
                graph.links.setdefault(fields[1], []).append(fields[2])
            elif fields[0] == "source":
                graph.sources.setdefault(fields[1], []).append(fields[2])
    return graph


def is_library(graph, target):
    return graph.type.get(target, "").endswith("_LIBRARY")


def zuv_links(graph, target):
    return [d for d in graph.links.get(target, []) if d in graph.type and d.startswith("zuv_")]


def closure(graph, target):
    seen = set()
    stack = [target]
    while stack:
        for dep in zuv_links(graph, stack.pop()):
            if dep not in seen:
                seen.add(dep)
                stack.append(dep)
    return seen


def owner_of(table, name):
    """The target owning an include name: the longest prefix wins."""
    best = None
    for prefix, target in table.owns.items():
        if name.startswith(prefix) and (best is None or len(prefix) > len(best[0])):
            best = (prefix, target)
    return best[1] if best else None


def include_name(graph, source, path):
    """How `path` is included, as "zuv_<m>/<file>", or None."""
    modules = os.path.join(source, "modules") + os.sep
    if path.startswith(modules):
        return path[len(modules):]
    # A library outside modules/ is included through a link named after it.
    for target, folder in graph.dir.items():
        if is_library(graph, target) and path.startswith(folder + os.sep):
            if folder != os.path.join(source, "modules", target):
                return target + "/" + path[len(folder) + 1:]
    return None


def library_files(table, graph, source):
    """Each library's own files: its sources and the headers under its folder."""
    program_sources = {
        os.path.realpath(s)
        for t, kind in graph.type.items() if kind == "EXECUTABLE" for s in graph.sources[t]
    }
    files = {}
    folders = {graph.dir[t] for t in graph.type if is_library(graph, t)}
    candidates = set()
    for folder in folders:
        if not folder.startswith(source):
            continue
        for root, dirs, names in os.walk(folder):
            dirs[:] = [d for d in dirs if d != "tests"]
            for n in names:
                if n.endswith((".cpp", ".hpp", ".h")):
                    candidates.add(os.path.join(root, n))
    for path in sorted(candidates):
        if os.path.realpath(path) in program_sources:
            continue
        name = include_name(graph, source, path)
        target = owner_of(table, name) if name else None
        if target and is_library(graph, target):
            files.setdefault(target, []).append(path)
    return files


def program_files(graph, source):
    files = {}
    for target, kind in graph.type.items():
        if kind != "EXECUTABLE" or target.endswith("_tests"):
            continue
        for s in graph.sources[target]:
            if s.startswith(source) and s.endswith((".cpp", ".hpp", ".h")):
                files.setdefault(target, []).append(s)
    return files


def includes(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        for number, line in enumerate(f, 1):
            m = INCLUDE.match(line)
            if m:
                yield number, m.group(1), m.group(2)


def check(table, graph, source):
    faults = []
    above_all = max(table.layer.values(), default=0) + 1

    def floor(target):
        return above_all if graph.type.get(target) == "EXECUTABLE" else table.layer[target]

    for target in sorted(graph.type):
        if is_library(graph, target) and target.startswith("zuv_") and target not in table.layer:
            faults.append(f"{target}: a zuv library missing from the floor table")
    if faults:
        return faults

    for target in sorted(graph.type):
        if not target.startswith("zuv_") and graph.type[target] != "EXECUTABLE":
            continue
        for dep in zuv_links(graph, target):
            if dep in table.layer and floor(dep) >= floor(target):
                faults.append(f"{target} (floor {floor(target)}) links {dep} "
                              f"(floor {floor(dep)}): not below it")

    def check_files(target, paths):
        linked = closure(graph, target)
        for path in paths:
            shown = os.path.relpath(path, source)
            for number, _, name in includes(path):
                for prefix, allowed in table.reserved:
                    if name.startswith(prefix) and target not in allowed:
                        faults.append(f"{shown}:{number}: {target} includes <{name}>, which only "
                                      f"{', '.join(sorted(allowed))} may include")
                if not name.startswith("zuv_"):
                    continue
                dep = owner_of(table, name)
                if dep == target:
                    continue
                if dep is None or dep not in graph.type:
                    faults.append(f"{shown}:{number}: {target} includes \"{name}\", "
                                  f"which no library it links provides")
                elif floor(dep) >= floor(target):
                    faults.append(f"{shown}:{number}: {target} (floor {floor(target)}) includes "
                                  f"\"{name}\" of {dep} (floor {floor(dep)}): not below it")
                elif dep not in linked:
                    faults.append(f"{shown}:{number}: {target} includes \"{name}\" of {dep}, "
                                  f"which it does not link")

    for target, paths in sorted(library_files(table, graph, source).items()):
        check_files(target, paths)
    for target, paths in sorted(program_files(graph, source).items()):
        check_files(target, paths)
    return faults


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--table", required=True)
    parser.add_argument("--graph", required=True)
    parser.add_argument("--source", required=True)
    args = parser.parse_args(argv)
    source = os.path.abspath(args.source)
    faults = check(read_table(args.table), read_graph(args.graph), source)
    for fault in faults:
        print(fault)
    if faults:
        print(f"layering: {len(faults)} fault(s)")
        return 1
    print("layering: every link and include goes down")
    return 0


if __name__ == "__main__":
    sys.exit(main())
