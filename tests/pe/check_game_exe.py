#!/usr/bin/env python3
"""Reads StarCraft.exe (the game stand-in for Windows) and checks that its image is laid out as
the game's: PE32 i386 program at 0x00400000 that cannot be moved (no dynamic base, no
relocations), the game's sections of build 1.14 first with their protections, the program's
own sections from 0x00800000 on, and the file version 1.14.0.1 that the plugin reads.

    check_game_exe.py StarCraft.exe"""
import struct
import sys

IMAGE_BASE = 0x00400000
OWN_CODE = 0x00800000
EXECUTE, READ, WRITE = 0x20000000, 0x40000000, 0x80000000
UNINITIALISED = 0x00000080
# name, first address, end, protection bits, whether the file holds no bytes for it
GAME_SECTIONS = [
    (".gtext", 0x00401000, 0x004FD000, EXECUTE | READ, False),
    (".grdata", 0x004FD000, 0x004FE000, READ, False),
    (".gsys", 0x004FE000, 0x00500000, EXECUTE | READ, False),
    (".gdata", 0x00500000, 0x00800000, READ | WRITE, True),
]
DYNAMIC_BASE = 0x0040
RELOCATION_DIRECTORY = 5


def problems_of(data):
    problems = []
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[:2] != b"MZ" or data[pe:pe + 4] != b"PE\0\0":
        return ["not a PE file"]
    machine, count, _, _, _, optional_size, characteristics = struct.unpack_from("<HHIIIHH", data, pe + 4)
    optional = pe + 24
    magic = struct.unpack_from("<H", data, optional)[0]
    if machine != 0x14C or magic != 0x10B or characteristics & 0x2000:
        problems.append("not a PE32 i386 program")
    base = struct.unpack_from("<I", data, optional + 28)[0]
    if base != IMAGE_BASE:
        problems.append("image base %#x, not %#x" % (base, IMAGE_BASE))
    dll_characteristics = struct.unpack_from("<H", data, optional + 70)[0]
    if dll_characteristics & DYNAMIC_BASE:
        problems.append("the image may be moved (dynamic base)")
    relocations = struct.unpack_from("<II", data, optional + 96 + 8 * RELOCATION_DIRECTORY)
    if relocations[1] != 0:
        problems.append("the image carries relocations")
    table = optional + optional_size
    sections = []
    for i in range(count):
        name, vsize, vaddr, rsize, _ = struct.unpack_from("<8sIIII", data, table + 40 * i)
        flags = struct.unpack_from("<I", data, table + 40 * i + 36)[0]
        sections.append((name.rstrip(b"\0").decode("ascii", "replace"), base + vaddr, vsize, rsize, flags))
    for i, (name, begin, end, protection, empty) in enumerate(GAME_SECTIONS):
        if i >= len(sections):
            problems.append("no section %s" % name)
            continue
        got_name, got_begin, vsize, rsize, flags = sections[i]
        if (got_name, got_begin, got_begin + vsize) != (name, begin, end):
            problems.append("section %d is %s %#x-%#x, not %s %#x-%#x" % (
                i, got_name, got_begin, got_begin + vsize, name, begin, end))
        if flags & (EXECUTE | READ | WRITE) != protection:
            problems.append("%s has protection bits %#x, not %#x" % (name, flags & (EXECUTE | READ | WRITE), protection))
        if empty and (rsize != 0 or not flags & UNINITIALISED):
            problems.append("%s takes %d bytes of the file" % (name, rsize))
    for name, begin, _, _, _ in sections[len(GAME_SECTIONS):]:
        if begin < OWN_CODE:
            problems.append("the program's section %s at %#x is inside the game's image" % (name, begin))
    fixed = data.find(b"\xBD\x04\xEF\xFE", data.find("VS_VERSION_INFO".encode("utf-16-le")))
    if fixed < 0:
        problems.append("no version resource")
    else:
        ms, ls = struct.unpack_from("<II", data, fixed + 8)
        if (ms, ls) != (0x0001000E, 0x00000001):
            problems.append("file version %d.%d.%d.%d, not 1.14.0.1" % (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF))
    return problems


def main(path):
    with open(path, "rb") as f:
        problems = problems_of(f.read())
    for problem in problems:
        print("%s: %s" % (path, problem))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
