#!/usr/bin/env python3
"""Reads vlk114.qpl itself and checks that it is a drop-in plugin for the launcher: a PE32 DLL
for i386 that exports exactly the fourteen plugin functions by their plain names and imports
only from DLLs that every Windows since XP ships (no MinGW runtime DLLs beside it)."""
import struct
import sys

EXPECTED_EXPORTS = {
    "QPLGetName", "QPLGetDescription", "QPLGetBuildversion", "QPLGetStarcraftBuild",
    "QPLCanOpenConfigDialog", "QPLOpenConfigDialog", "QPLIsPlugin", "QPLOnPluginCheck",
    "QPLOnPluginUnCheck", "ApplyPatchSuspended", "OpenConfig", "GetPluginAPI", "GetData",
    "ApplyPatch",
}
# System DLLs present on Windows XP and later.
SYSTEM_DLLS = {
    "kernel32.dll", "user32.dll", "gdi32.dll", "shell32.dll", "advapi32.dll", "version.dll",
    "wsock32.dll", "ws2_32.dll", "msvcrt.dll", "comctl32.dll", "shlwapi.dll", "wininet.dll",
    "iphlpapi.dll", "psapi.dll", "ole32.dll",
}
IMAGE_FILE_MACHINE_I386 = 0x14C
IMAGE_FILE_DLL = 0x2000
PE32_MAGIC = 0x10B


class Pe:
    def __init__(self, data):
        self.data = data
        if data[:2] != b"MZ":
            raise ValueError("no MZ header")
        self.pe = struct.unpack_from("<I", data, 0x3C)[0]
        if data[self.pe:self.pe + 4] != b"PE\0\0":
            raise ValueError("no PE signature")
        (self.machine, self.section_count, _, _, _, self.optional_size,
         self.characteristics) = struct.unpack_from("<HHIIIHH", data, self.pe + 4)
        self.optional = self.pe + 24
        self.magic = struct.unpack_from("<H", data, self.optional)[0]
        self.directories = self.optional + 96
        self.sections = []
        table = self.optional + self.optional_size
        for i in range(self.section_count):
            name, vsize, vaddr, rsize, raddr = struct.unpack_from("<8sIIII", data, table + 40 * i)
            self.sections.append((vaddr, max(vsize, rsize), raddr))

    def directory(self, index):
        return struct.unpack_from("<II", self.data, self.directories + 8 * index)

    def offset(self, rva):
        for vaddr, size, raddr in self.sections:
            if vaddr <= rva < vaddr + size:
                return rva - vaddr + raddr
        raise ValueError("RVA %#x outside every section" % rva)

    def text(self, rva):
        start = self.offset(rva)
        return self.data[start:self.data.index(b"\0", start)].decode("ascii")

    def exports(self):
        rva, size = self.directory(0)
        if size == 0:
            return []
        base = self.offset(rva)
        count, names = struct.unpack_from("<II", self.data, base + 24)[0], struct.unpack_from("<I", self.data, base + 32)[0]
        name_count = struct.unpack_from("<I", self.data, base + 24)[0]
        function_count = struct.unpack_from("<I", self.data, base + 20)[0]
        result = [self.text(struct.unpack_from("<I", self.data, self.offset(names) + 4 * i)[0])
                  for i in range(name_count)]
        return result, function_count

    def imports(self):
        rva, size = self.directory(1)
        dlls = []
        at = self.offset(rva)
        while True:
            descriptor = struct.unpack_from("<IIIII", self.data, at)
            if descriptor == (0, 0, 0, 0, 0):
                return dlls
            dlls.append(self.text(descriptor[3]).lower())
            at += 20


def main(path):
    with open(path, "rb") as f:
        pe = Pe(f.read())
    problems = []
    if pe.machine != IMAGE_FILE_MACHINE_I386:
        problems.append("machine %#x is not i386" % pe.machine)
    if pe.magic != PE32_MAGIC:
        problems.append("optional header magic %#x is not PE32" % pe.magic)
    if not pe.characteristics & IMAGE_FILE_DLL:
        problems.append("not a DLL")
    names, function_count = pe.exports()
    if set(names) != EXPECTED_EXPORTS or len(names) != len(EXPECTED_EXPORTS) or function_count != len(names):
        problems.append("exports %s, expected exactly %s" % (sorted(names), sorted(EXPECTED_EXPORTS)))
    foreign = [dll for dll in pe.imports() if dll not in SYSTEM_DLLS]
    if foreign:
        problems.append("imports from non-system DLLs: %s" % ", ".join(foreign))
    for problem in problems:
        print("vlk114.qpl: " + problem)
    if not problems:
        print("vlk114.qpl: PE32 i386 DLL, %d exports, imports %s" % (len(names), ", ".join(pe.imports())))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
