#!/usr/bin/env python3
"""Checks that vlk114.qpl carries the hack scanner's module names only in their stored
(transformed) form: none of the plain names of the build setting appears in the file, in any
letter case, and each transformed name does.

usage: check_hack_names.py DLL name1,name2,...
"""
import sys


def transformed(name):
    data = bytearray(name.lower().encode("latin-1"))
    n = len(data) % 256
    if 1 <= n <= 127:
        for i in range(n):
            data[i] = (data[i] - (1 + i % 10)) & 0xFF
    return bytes(data)


def main(path, names):
    with open(path, "rb") as f:
        data = f.read()
    lowered = data.lower()
    problems = []
    for name in [n for n in names.split(",") if n]:
        if name.lower().encode("latin-1") in lowered:
            problems.append("the plain name %s is in the file" % name)
        if transformed(name) + b"\0" not in data:
            problems.append("the stored form of %s is not in the file" % name)
    for problem in problems:
        print("vlk114.qpl: " + problem)
    if not problems:
        print("vlk114.qpl: the hack list is stored transformed only")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
