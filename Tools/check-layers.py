#!/usr/bin/env python3
"""Checks the include edges between the tree's folders against Tools/layers.txt.

Every quoted include of a tracked C or C++ file is resolved (beside the file
first, then from the repository top) and mapped to its folder; an include of a
folder on the same layer or a higher one is an upward edge. Operating-system
headers outside the folders that may use them are reported too. Prints one
line per fault, naming the file, the line and the include; exits 1 on any.
Usage: Tools/check-layers.py [repository top]
"""
import fnmatch
import os
import re
import subprocess
import sys

top = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
table = os.path.join(top, "Tools", "layers.txt")

layer_of = {}
tests_may_include = []
known_edges = set()
os_only_in, os_also_in, os_headers = [], [], []
with open(table) as f:
    for raw in f:
        line = raw.split("#", 1)[0].strip()
        if not line:
            continue
        key, sep, rest = line.partition(":")
        if sep and " " not in key:
            words = rest.split()
            if key == "known-edge":
                known_edges.add(tuple(words))
                continue
            {"tests-may-include": tests_may_include, "os-headers-only-in": os_only_in,
             "os-headers-also-in": os_also_in, "os-headers": os_headers}[key].extend(words)
            continue
        level = len(set(layer_of.values()))
        for folder in line.split():
            layer_of[folder.rstrip("/")] = level


def folder_of(path):
    best = None
    for folder in layer_of:
        if (path == folder or path.startswith(folder + "/")) and (best is None or len(folder) > len(best)):
            best = folder
    return best


def under(path, patterns):
    parts = path.split("/")
    for pattern in patterns:
        depth = pattern.count("/") + 1
        for i in range(len(parts) - depth + 1):
            if fnmatch.fnmatchcase("/".join(parts[i:i + depth]), pattern) and (i == 0 or pattern.startswith("*")):
                return True
    return False


def is_os_header(name):
    return any(name == h or (h.endswith("/") and name.startswith(h)) for h in os_headers)


include = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
files = subprocess.run(["git", "-C", top, "ls-files", "--cached", "--others", "--exclude-standard"],
                       check=True, capture_output=True, text=True).stdout.split()
faults = []
seen_known = set()
for path in files:
    if not re.search(r"\.(h|hh|hpp|inl|c|cc|cpp)$", path) or not os.path.exists(os.path.join(top, path)):
        continue
    source = folder_of(path)
    if source is None and path.startswith("Runtime/"):
        faults.append(f"{path}: its folder is on no line of Tools/layers.txt")
    in_tests = "/Tests/" in "/" + path
    with open(os.path.join(top, path), errors="replace") as f:
        for number, text in enumerate(f, 1):
            m = include.match(text)
            if not m:
                continue
            kind, name = m.groups()
            if kind == "<":
                if is_os_header(name) and not under(path, os_only_in) and not under(path, os_also_in):
                    faults.append(f"{path}:{number}: operating-system header <{name}> outside {' '.join(os_only_in)}")
                continue
            beside = os.path.normpath(os.path.join(os.path.dirname(path), name))
            target = beside if os.path.exists(os.path.join(top, beside)) else os.path.normpath(name)
            dest = folder_of(target)
            if source is None or dest is None or dest == source:
                continue
            if in_tests and under(target, tests_may_include):
                continue
            if layer_of[dest] >= layer_of[source] and (path, dest) in known_edges:
                seen_known.add((path, dest))
            elif layer_of[dest] >= layer_of[source]:
                faults.append(f'{path}:{number}: upward include "{name}" ({source} may not include {dest})')

for path, dest in sorted(known_edges - seen_known):
    print(f"check-layers: known edge {path} -> {dest} is gone; drop its line from Tools/layers.txt", file=sys.stderr)
for fault in faults:
    print(fault)
if faults:
    print(f"check-layers: {len(faults)} include(s) break the layers of Tools/layers.txt", file=sys.stderr)
    sys.exit(1)
print(f"check-layers: {len(files)} files, every include edge goes down the layers of Tools/layers.txt")
