#!/usr/bin/env python3
"""Writes tools/replay_file/code_page_tables.cpp: the byte-to-Unicode tables of the Windows code
pages older games wrote text in (1252, 1251, 949, 932, 936), from Python's codecs with the few
places where Windows' MultiByteToWideChar decodes what Python refuses.

    code_page_tables.py            write the file
    code_page_tables.py --check    exit 1 when the committed file is not what this writes

The file is committed rather than made at build time: every build (MinGW, emscripten, the
benchmarks) compiles it without a Python step, and a release does not change with the Python
of the machine that built it. The tests run --check.
"""
import os
import sys

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools", "replay_file",
                   "code_page_tables.cpp")

# The bytes Windows takes as lead bytes (CPINFO.LeadByte); some have no pair Python maps (the
# user-defined rows), and a pair after them is still one unmapped character.
LEAD_BYTES = {
    "cp949": [(0x81, 0xFE)],
    "cp932": [(0x81, 0x9F), (0xE0, 0xFC)],
    "cp936": [(0x81, 0xFE)],
}

# MultiByteToWideChar gives the byte's own value for the bytes these single-byte pages leave
# undefined, and the euro sign for 936's 0x80 (Python's cp936 is GBK, which has neither).
WINDOWS_SINGLE = {
    "cp1252": {b: b for b in (0x81, 0x8D, 0x8F, 0x90, 0x9D)},
    "cp1251": {0x98: 0x98},
    "cp936": {0x80: 0x20AC},
}

PER_LINE = 13  # "0xABCD, " thirteen times fits the project's 110 columns


def decoded(data, codec):
    try:
        text = data.decode(codec)
    except UnicodeDecodeError:
        return None
    assert len(text) == 1 and ord(text) <= 0xFFFF, (codec, data)
    return ord(text)


def single_bytes(codec):
    """The code points of the bytes 0x80 to 0xFF alone; 0 where a byte is none alone."""
    high = []
    for byte in range(0x80, 0x100):
        code_point = WINDOWS_SINGLE.get(codec, {}).get(byte, decoded(bytes([byte]), codec))
        high.append(code_point or 0)
    for byte in range(0x80):
        assert decoded(bytes([byte]), codec) == byte, (codec, byte)
    return high


def is_lead(codec, byte):
    return any(first <= byte <= last for first, last in LEAD_BYTES[codec])


def pairs(codec):
    """For each lead byte, its mapped pairs as {trail: code point}."""
    rows = {}
    for lead in range(0x80, 0x100):
        row = {}
        for trail in range(0x100):
            try:
                text = bytes([lead, trail]).decode(codec)
            except UnicodeDecodeError:
                continue
            if len(text) == 1:
                row[trail] = ord(text)
        assert not row or is_lead(codec, lead), (codec, lead)
        if row:
            rows[lead] = row
    return rows


def bitmap(byte_set):
    bits = [0] * 32
    for byte in byte_set:
        bits[byte // 8] |= 1 << (byte % 8)
    half = [", ".join("0x%02X" % b for b in bits[start:start + 16]) for start in (0, 16)]
    return ["    {" + half[0] + ",", "     " + half[1] + "},"]


def words(values, indent="  "):
    lines = []
    for start in range(0, len(values), PER_LINE):
        lines.append(indent + " ".join("0x%04X," % v for v in values[start:start + PER_LINE]))
    return lines


def single_page(codec, name):
    """The page's table, with no arrays of its own."""
    table = ["const CodePageTable %s_table = {" % name, "    {"]
    table += words(single_bytes(codec), "      ")
    table += ["    },", "    nullptr, nullptr, {}, {}};", ""]
    return [], table


def double_page(codec, name):
    """The arrays of the page's pairs, and its table."""
    rows = pairs(codec)
    high = single_bytes(codec)
    code_points, lead_rows = [], []
    for lead in range(0x80, 0x100):
        row = rows.get(lead)
        if not row:
            lead_rows.append("{1, 0, 0}")
            continue
        first, last = min(row), max(row)
        lead_rows.append("{0x%02X, 0x%02X, %d}" % (first, last, len(code_points)))
        code_points += [row.get(trail, 0) for trail in range(first, last + 1)]
        assert high[lead - 0x80] == 0, (codec, lead)
    assert len(code_points) <= 0xFFFF
    trails = {trail for row in rows.values() for trail in row}
    leads = {byte for byte in range(0x100) if is_lead(codec, byte)}
    data = ["constexpr u16 %s_code_points[] = {" % name]
    data += words(code_points)
    data += ["};", "", "constexpr LeadRow %s_rows[128] = {" % name]
    for start in range(0, 128, 4):
        data.append("    " + ", ".join(lead_rows[start:start + 4]) + ",  // 0x%02X" % (0x80 + start))
    data += ["};", ""]
    table = ["const CodePageTable %s_table = {" % name, "    {"]
    table += words(high, "      ")
    table += ["    },", "    %s_rows, %s_code_points," % (name, name)] + bitmap(leads) + bitmap(trails)
    table[-1] = table[-1][:-1] + "};"
    table.append("")
    return data, table


def generate():
    data, tables = [], []
    for codec, make in (("cp1252", single_page), ("cp1251", single_page), ("cp949", double_page),
                        ("cp932", double_page), ("cp936", double_page)):
        page_data, page_table = make(codec, codec)
        data += page_data
        tables += page_table
    out = [
        "// Made by scripts/code_page_tables.py from Python's codecs, with Windows' decoding where",
        "// Python refuses a byte; run the script again rather than editing this file.",
        '#include "tools/replay_file/code_page_tables.h"',
        "",
        "namespace {",
        "",
    ]
    return "\n".join(out + data + ["}  // namespace", ""] + tables)


def main():
    text = generate()
    if sys.argv[1:] == ["--check"]:
        with open(OUT, encoding="ascii") as f:
            if f.read() != text:
                print("%s differs from what scripts/code_page_tables.py writes" % OUT)
                return 1
        return 0
    if sys.argv[1:]:
        print(__doc__)
        return 2
    with open(OUT, "w", encoding="ascii") as f:
        f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
