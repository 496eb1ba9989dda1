#!/usr/bin/env python3
"""Reads vlk114.qpl itself and checks that it is a drop-in plugin for the launcher: a PE32 DLL
for i386 that exports exactly the fourteen plugin functions by their plain names and imports
only from DLLs that every Windows since XP ships (no MinGW runtime DLLs beside it). Its
resources must hold the configuration window's dialog 101, menu 103 and strings 104 and 105.
What we ship is also hardened as exploit protection and antivirus heuristics expect (ASLR: a
dynamic base with its relocations; DEP: NX compatible; no section both writable and executable)
and reproducible (no link time stamp, so two builds of one commit are the same bytes).

    check_pe.py vlk114.qpl
    check_pe.py --program velkor-rwt.exe   a program for Windows: PE32 i386, system DLLs only, hardened
    check_pe.py --program --fixed FILE     the same without the hardening (the game stand-in's image)"""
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
IMAGE_DLLCHARACTERISTICS_DYNAMIC_BASE = 0x0040
IMAGE_DLLCHARACTERISTICS_NX_COMPAT = 0x0100
IMAGE_SCN_MEM_EXECUTE = 0x20000000
IMAGE_SCN_MEM_WRITE = 0x80000000


class Pe:
    def __init__(self, data):
        self.data = data
        if data[:2] != b"MZ":
            raise ValueError("no MZ header")
        self.pe = struct.unpack_from("<I", data, 0x3C)[0]
        if data[self.pe:self.pe + 4] != b"PE\0\0":
            raise ValueError("no PE signature")
        (self.machine, self.section_count, self.timestamp, _, _, self.optional_size,
         self.characteristics) = struct.unpack_from("<HHIIIHH", data, self.pe + 4)
        self.optional = self.pe + 24
        self.magic = struct.unpack_from("<H", data, self.optional)[0]
        self.dll_characteristics = struct.unpack_from("<H", data, self.optional + 70)[0]
        self.directories = self.optional + 96
        self.sections = []
        self.section_flags = {}
        table = self.optional + self.optional_size
        for i in range(self.section_count):
            name, vsize, vaddr, rsize, raddr = struct.unpack_from("<8sIIII", data, table + 40 * i)
            self.sections.append((vaddr, max(vsize, rsize), raddr))
            flags = struct.unpack_from("<I", data, table + 40 * i + 36)[0]
            self.section_flags[name.rstrip(b"\0").decode("ascii", "replace")] = flags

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

    def resources(self):
        """{(type, id): bytes} of the first language of every resource with a numeric id."""
        rva, size = self.directory(2)
        found = {}
        if size == 0:
            return found
        root = self.offset(rva)

        def entries(at):
            named, numbered = struct.unpack_from("<HH", self.data, at + 12)
            for i in range(named + numbered):
                name, target = struct.unpack_from("<II", self.data, at + 16 + 8 * i)
                yield name, target

        for type_id, type_target in entries(root):
            if type_id & 0x80000000 or not type_target & 0x80000000:
                continue
            for res_id, res_target in entries(root + (type_target & 0x7FFFFFFF)):
                if res_id & 0x80000000 or not res_target & 0x80000000:
                    continue
                for _, leaf in entries(root + (res_target & 0x7FFFFFFF)):
                    data_rva, data_size = struct.unpack_from("<II", self.data, root + leaf)
                    start = self.offset(data_rva)
                    found[(type_id, res_id)] = self.data[start:start + data_size]
                    break
        return found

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


def hardening_problems(pe):
    problems = []
    if not pe.dll_characteristics & IMAGE_DLLCHARACTERISTICS_DYNAMIC_BASE:
        problems.append("no ASLR: the image has no dynamic base")
    if pe.directory(5)[1] == 0:
        problems.append("no ASLR: the image has no relocations")
    if not pe.dll_characteristics & IMAGE_DLLCHARACTERISTICS_NX_COMPAT:
        problems.append("no DEP: the image is not NX compatible")
    for name, flags in pe.section_flags.items():
        if flags & IMAGE_SCN_MEM_WRITE and flags & IMAGE_SCN_MEM_EXECUTE:
            problems.append("section %s is writable and executable" % name)
    if pe.timestamp != 0:
        problems.append("a link time stamp (%#x): two builds of one commit differ" % pe.timestamp)
    rva, size = pe.directory(0)
    if size != 0 and struct.unpack_from("<I", pe.data, pe.offset(rva) + 4)[0] != 0:
        problems.append("a time stamp in the export directory: two builds of one commit differ")
    return problems


RT_MENU, RT_DIALOG, RT_STRING = 4, 5, 6

WS_CHILD, WS_VISIBLE, WS_BORDER, WS_VSCROLL, WS_TABSTOP = 0x40000000, 0x10000000, 0x00800000, 0x00200000, 0x00010000
DS_SETFONT = 0x40
SS_CENTER = 0x1
BS_PUSHBUTTON, BS_AUTOCHECKBOX = 0x0, 0x3
ES_MULTILINE, ES_AUTOVSCROLL, ES_AUTOHSCROLL, ES_READONLY = 0x4, 0x40, 0x80, 0x800
TVS_HASBUTTONS, TVS_HASLINES, TVS_LINESATROOT, TVS_DISABLEDRAGDROP, TVS_NOTOOLTIPS = 0x1, 0x2, 0x4, 0x10, 0x80
MF_GRAYED, MF_CHECKED, MF_POPUP, MF_END = 0x1, 0x8, 0x10, 0x80
CONTROL_CLASSES = {0x80: "button", 0x81: "edit", 0x82: "static", 0x83: "listbox", 0x84: "scrollbar", 0x85: "combobox"}

# Dialog 101: "MS Shell Dlg", 8 points, 288 x 266 dialog units; id: (class, text, style, x, y, cx, cy).
DIALOG_FONT = ("MS Shell Dlg", 8)
DIALOG_SIZE = (288, 266)
DIALOG_CONTROLS = {
    1012: ("systreeview32", "", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | TVS_HASBUTTONS | TVS_HASLINES
           | TVS_LINESATROOT | TVS_DISABLEDRAGDROP | TVS_NOTOOLTIPS, 0, 0, 287, 123),
    1014: ("static", "", WS_CHILD | WS_VISIBLE | SS_CENTER, 5, 127, 277, 24),
    1013: ("button", "Run Command", WS_CHILD | WS_TABSTOP | BS_PUSHBUTTON, 110, 157, 66, 16),
    1017: ("button", "ON/OFF", WS_CHILD | WS_TABSTOP | BS_AUTOCHECKBOX, 121, 153, 45, 15),
    1005: ("edit", "", WS_CHILD | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 30, 156, 168, 16),
    1016: ("button", "OK", WS_CHILD | WS_TABSTOP | BS_PUSHBUTTON, 206, 156, 51, 16),
    1003: ("edit", "", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL
           | ES_READONLY, 0, 175, 287, 91),
}
# Menu 103: pop-ups with (text, id, flags) items; None is a separator.
MENU = [
    ("Main", [("Enable Launcher", 40004, 0), ("Disable Launcher", 40005, MF_GRAYED), None,
              ("Log to WGTour", 40015, 0)]),
    ("Priority", [("Lowest", 40009, 0), ("Low", 40010, 0), ("Normal", 40011, MF_CHECKED), ("High", 40012, 0),
                  ("Highest", 40013, 0)]),
]
STRINGS = {104: "Velkor Config", 105: "Velkor Config"}


class Reader:
    """Words, UTF-16 texts and name-or-ordinal fields of a resource template."""
    def __init__(self, data):
        self.data, self.at = data, 0

    def take(self, fmt):
        values = struct.unpack_from("<" + fmt, self.data, self.at)
        self.at += struct.calcsize("<" + fmt)
        return values if len(values) > 1 else values[0]

    def text(self):
        end = self.at
        while self.data[end:end + 2] != b"\0\0":
            end += 2
        value = self.data[self.at:end].decode("utf-16-le")
        self.at = end + 2
        return value

    def name_or_ordinal(self):
        first = struct.unpack_from("<H", self.data, self.at)[0]
        if first == 0xFFFF:
            self.at += 2
            return self.take("H")
        return self.text()

    def align(self):
        self.at = (self.at + 3) & ~3


def parse_dialog(data):
    """(font, size, {id: (class, text, style, x, y, cx, cy)}) of a DLGTEMPLATE or DLGTEMPLATEEX."""
    r = Reader(data)
    extended = struct.unpack_from("<HH", data, 0) == (1, 0xFFFF)
    if extended:
        _, _, _, _, style, count, _, _, cx, cy = r.take("HHIIIHhhhh")
    else:
        style, _, count, _, _, cx, cy = r.take("IIHhhhh")
    r.name_or_ordinal()  # menu
    r.name_or_ordinal()  # class
    r.text()  # title
    font = None
    if style & DS_SETFONT:
        points = r.take("H")
        if extended:
            r.take("HBB")  # weight, italic, character set
        font = (r.text(), points)
    controls = {}
    for _ in range(count):
        r.align()
        if extended:
            _, _, item_style, x, y, w, h, item_id = r.take("IIIhhhhI")
        else:
            item_style, _, x, y, w, h, item_id = r.take("IIhhhhH")
        cls = r.name_or_ordinal()
        cls = CONTROL_CLASSES.get(cls, "#%d" % cls) if isinstance(cls, int) else cls.lower()
        text = r.name_or_ordinal()
        creation_data = r.take("H")
        r.at += creation_data
        controls[item_id] = (cls, text if isinstance(text, str) else "#%d" % text, item_style, x, y, w, h)
    return font, (cx, cy), controls


def parse_menu(data):
    """[(text, [(text, id, flags) or None])] of a standard menu template."""
    r = Reader(data)
    version, header = r.take("HH")
    if version != 0:
        raise ValueError("menu template version %d" % version)
    r.at += header

    def items():
        found = []
        while True:
            flags = r.take("H")
            if flags & MF_POPUP:
                found.append((r.text(), items()))
            else:
                item_id = r.take("H")
                text = r.text()
                found.append(None if (flags & ~MF_END, item_id, text) == (0, 0, "") else
                             (text, item_id, flags & ~MF_END))
            if flags & MF_END:
                return found
    return items()


def parse_string(resources, string_id):
    block = resources.get((RT_STRING, (string_id >> 4) + 1))
    if block is None:
        return None
    r = Reader(block)
    for index in range(16):
        length = r.take("H")
        text = block[r.at:r.at + 2 * length].decode("utf-16-le")
        r.at += 2 * length
        if index == string_id & 15:
            return text
    return None


def check_resources(pe):
    problems = []
    resources = pe.resources()
    dialog = resources.get((RT_DIALOG, 101))
    if dialog is None:
        problems.append("no dialog 101")
    else:
        font, size, controls = parse_dialog(dialog)
        if font != DIALOG_FONT:
            problems.append("dialog 101 font %s, expected %s" % (font, DIALOG_FONT))
        if size != DIALOG_SIZE:
            problems.append("dialog 101 size %s, expected %s" % (size, DIALOG_SIZE))
        for control_id in sorted(set(controls) | set(DIALOG_CONTROLS)):
            found, expected = controls.get(control_id), DIALOG_CONTROLS.get(control_id)
            if found != expected:
                problems.append("dialog 101 control %d: %s, expected %s" % (control_id, found, expected))
    menu = resources.get((RT_MENU, 103))
    if menu is None:
        problems.append("no menu 103")
    elif parse_menu(menu) != MENU:
        problems.append("menu 103: %s, expected %s" % (parse_menu(menu), MENU))
    for string_id, expected in STRINGS.items():
        found = parse_string(resources, string_id)
        if found != expected:
            problems.append("string %d: %r, expected %r" % (string_id, found, expected))
    return problems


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
    problems += check_resources(pe)
    problems += hardening_problems(pe)
    for problem in problems:
        print("vlk114.qpl: " + problem)
    if not problems:
        print("vlk114.qpl: PE32 i386 DLL, %d exports, imports %s; dialog 101, menu 103, strings 104 and 105;"
              " ASLR, DEP, no writable code, no time stamp" % (len(names), ", ".join(pe.imports())))
    return 1 if problems else 0


def check_program(path, hardened):
    """A Windows program that admins copy alone: no MinGW runtime DLLs beside it."""
    with open(path, "rb") as f:
        pe = Pe(f.read())
    problems = []
    if pe.machine != IMAGE_FILE_MACHINE_I386 or pe.magic != PE32_MAGIC:
        problems.append("not a PE32 i386 image")
    if pe.characteristics & IMAGE_FILE_DLL:
        problems.append("a DLL, not a program")
    foreign = [dll for dll in pe.imports() if dll not in SYSTEM_DLLS]
    if foreign:
        problems.append("imports from non-system DLLs: %s" % ", ".join(foreign))
    if hardened:
        problems += hardening_problems(pe)
    for problem in problems:
        print("%s: %s" % (path, problem))
    if not problems:
        print("%s: PE32 i386 program, imports %s%s" % (path, ", ".join(pe.imports()),
                                                       "; ASLR, DEP, no writable code, no time stamp" if hardened else ""))
    return 1 if problems else 0


if __name__ == "__main__":
    if sys.argv[1] == "--program":
        fixed = sys.argv[2] == "--fixed"
        sys.exit(check_program(sys.argv[-1], hardened=not fixed))
    sys.exit(main(sys.argv[1]))
