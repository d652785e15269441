#!/usr/bin/env python3
"""Checks that every include in src/ points down the layers, and that no folders include each other in a loop.

Layers, bottom to top; a file may include its own folder and the folders of lower layers. Folders of one layer may
include each other as long as no loop forms.
"""
import os
import re
import sys

LAYERS = [
    ["platform"],
    ["store", "controls"],
    ["domain"],
    ["whois", "scanner", "csv", "calendar", "prefs", "shortcuts", "services"],
    ["mainwindow"],
    ["app"],
]
RANK = {folder: rank for rank, folders in enumerate(LAYERS) for folder in folders}
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"/]+)/[^"]+"')


def main(src):
    problems = []
    edges = {}
    for folder in sorted(os.listdir(src)):
        path = os.path.join(src, folder)
        if not os.path.isdir(path):
            continue
        if folder not in RANK:
            problems.append(f"{folder}/: a folder the layering does not know; add it to {__file__}")
            continue
        for name in sorted(os.listdir(path)):
            if not name.endswith((".h", ".cpp")):
                continue
            with open(os.path.join(path, name), encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f, 1):
                    match = INCLUDE.match(line)
                    if not match or match.group(1) == folder:
                        continue
                    target = match.group(1)
                    if target not in RANK:
                        problems.append(f"{folder}/{name}:{number}: includes {target}/, which is no folder of src/")
                    elif RANK[target] > RANK[folder]:
                        problems.append(f"{folder}/{name}:{number}: includes {target}/, a layer above {folder}/")
                    else:
                        edges.setdefault(folder, set()).add(target)

    # Folders of one layer may lean on each other, but never in a loop.
    state = {}

    def visit(folder, trail):
        state[folder] = "open"
        for target in sorted(edges.get(folder, ())):
            if state.get(target) == "open":
                loop = trail[trail.index(target):] + [target]
                problems.append("folders include each other in a loop: " + " -> ".join(loop))
            elif target not in state:
                visit(target, trail + [target])
        state[folder] = "done"

    for folder in sorted(edges):
        if folder not in state:
            visit(folder, [folder])

    for problem in problems:
        print(problem)
    print(f"{len(problems)} problem(s) in the include layering" if problems else "include layering holds")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "src")))
