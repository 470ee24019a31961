#!/usr/bin/env python3
"""Checks that the sources include one way down the layers:

    src/win/program -> src/win/controls -> src/win/services -> src/core

A file may include headers of its own layer and of the layers below it, never of one above.
Includes are found by their file name, written in quotes or in angle brackets alike (each
layer is an include folder of its own, so a name stands for one header of the tree whichever
way it is written); a name that no layer holds (a system header, a header the build writes)
is passed over. A header name held by two layers is an error too,
since an include of it would then depend on the order of the include folders. Inside a
layer, no files may include each other in a circle (a header and its source count as one
file: Controls.h with Controls.cpp), so that one of them can be understood without the other.

    tools/check_layers.py [SOURCE_ROOT]

Prints each problem ("file:line: includes NAME (layer) from layer", "circle: a -> b -> a") and
exits 1 when there is one; prints a one-line count and exits 0 when there is none.
"""
import os
import re
import sys

# Lowest first.
LAYERS = [
    ("core", "src/core"),
    ("services", "src/win/services"),
    ("controls", "src/win/controls"),
    ("program", "src/win/program"),
]
SOURCE_ENDINGS = (".h", ".hpp", ".c", ".cpp", ".inl")
INCLUDE = re.compile(r'^\s*#\s*include\s*(?:"([^"]+)"|<([^>]+)>)')


def included_name(line):
    """The header an #include line names (as written, in quotes or angle brackets), or None."""
    match = INCLUDE.match(line)
    return match and (match.group(1) or match.group(2))


def layer_files(root):
    """(rank, layer name, path) of every source file of every layer."""
    for rank, (name, folder) in enumerate(LAYERS):
        top = os.path.join(root, folder)
        if not os.path.isdir(top):
            raise SystemExit(f"check_layers: no folder {folder} under {root}")
        for dirpath, _, files in os.walk(top):
            for file in sorted(files):
                if file.endswith(SOURCE_ENDINGS):
                    yield rank, name, os.path.join(dirpath, file)


def unit(path):
    """A header and its source are one unit: the path without its ending."""
    return os.path.splitext(path)[0]


def circles(root, files, holder):
    """One line for each circle of includes between units."""
    paths = {}
    for _, _, path in files:
        paths.setdefault(os.path.basename(path), path)
    edges = {}
    for _, _, path in files:
        targets = edges.setdefault(unit(path), set())
        with open(path, encoding="utf-8", errors="replace") as source:
            for line in source:
                name = included_name(line)
                if name and os.path.basename(name) in holder:
                    target = unit(paths[os.path.basename(name)])
                    if target != unit(path):
                        targets.add(target)
    found, state, stack = [], {}, []

    def visit(node):
        state[node] = "open"
        stack.append(node)
        for target in sorted(edges.get(node, ())):
            if state.get(target) == "open":
                loop = stack[stack.index(target):] + [target]
                found.append("circle: " + " -> ".join(os.path.relpath(n, root) for n in loop))
            elif target not in state:
                visit(target)
        stack.pop()
        state[node] = "done"

    for node in sorted(edges):
        if node not in state:
            visit(node)
    return found


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
    files = list(layer_files(root))
    problems = []
    # Which layer holds each header name.
    holder = {}
    for rank, name, path in files:
        base = os.path.basename(path)
        if not base.endswith((".h", ".hpp", ".inl")):
            continue
        if base in holder and holder[base][0] != rank:
            problems.append(f"{os.path.relpath(path, root)}: header name also held by layer {holder[base][1]}")
        holder[base] = (rank, name)
    includes = 0
    for rank, name, path in files:
        with open(path, encoding="utf-8", errors="replace") as source:
            for number, line in enumerate(source, 1):
                header = included_name(line)
                if not header:
                    continue
                includes += 1
                included = os.path.basename(header)
                if included in holder and holder[included][0] > rank:
                    problems.append(f"{os.path.relpath(path, root)}:{number}: includes {header} "
                                    f"({holder[included][1]}) from layer {name}")
    problems += circles(root, files, holder)
    for problem in problems:
        print(problem)
    if problems:
        print(f"check_layers: {len(problems)} problem(s): includes must run one way down, with no circle")
        return 1
    print(f"check_layers: {len(files)} files, {includes} includes, no circle, all one way down "
          + " -> ".join(name for name, _ in reversed(LAYERS)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
