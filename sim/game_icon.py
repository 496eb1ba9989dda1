#!/usr/bin/env python3
"""Writes the stand-in game's icon (a 16x16 ICO file, one 32-bit image), which StarCraft.exe
carries twice: the plugin's tray icon is the game's second icon, read from the executable.

usage: game_icon.py OUT.ico"""
import struct
import sys

SIZE = 16


def icon():
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = bytearray()
    for y in range(SIZE):
        for x in range(SIZE):
            edge = x in (0, SIZE - 1) or y in (0, SIZE - 1)
            pixels += bytes((40, 40, 40, 255)) if edge else bytes((200, 120, 30, 255))  # BGRA
    mask = bytes(4 * SIZE)  # every pixel shown
    image = header + bytes(pixels) + mask
    directory = struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", SIZE, SIZE, 0, 0, 1, 32, len(image), 22)
    return directory + image


if __name__ == "__main__":
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    with open(sys.argv[1], "wb") as out:
        out.write(icon())
