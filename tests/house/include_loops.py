#!/usr/bin/env python3
"""Fails when the units of a tree include each other in a loop.

A unit is a header with its source (room/name.hpp and room/name.cpp); unit A depends on
unit B when either file of A includes B's header. A loop of such dependencies (cost.cpp
including summary.hpp, which includes cost.hpp) means neither unit can be understood or
changed without the other.

    include_loops.py FOLDER...   each FOLDER holds rooms (src/, tools/)
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([a-z_]+/[a-z_0-9]+)\.hpp"', re.M)


def dependencies(folder):
    edges = {}
    for room in sorted(os.listdir(folder)):
        path = os.path.join(folder, room)
        if not os.path.isdir(path):
            continue
        for name in sorted(os.listdir(path)):
            if not name.endswith((".hpp", ".cpp")):
                continue
            unit = room + "/" + name.rsplit(".", 1)[0]
            with open(os.path.join(path, name), encoding="utf-8") as f:
                for target in INCLUDE.findall(f.read()):
                    if target != unit and os.path.exists(os.path.join(folder, target + ".hpp")):
                        edges.setdefault(unit, set()).add(target)
    return edges


def loops(edges):
    state, found = {}, []

    def visit(unit, path):
        state[unit] = "open"
        path.append(unit)
        for target in sorted(edges.get(unit, ())):
            if state.get(target) == "open":
                found.append(path[path.index(target):] + [target])
            elif target not in state:
                visit(target, path)
        path.pop()
        state[unit] = "done"

    for unit in sorted(edges):
        if unit not in state:
            visit(unit, [])
    return found


def main(folders):
    failed = False
    for folder in folders:
        for loop in loops(dependencies(folder)):
            print(f"{folder}: units include each other in a loop: {' -> '.join(loop)}")
            failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
