"""The replays of the web checker's test and benchmark, made with velkor-rwt embed from a real
replay of the test fixtures (of the format 1.14 writes) or from small replays written here."""
import os
import struct
import subprocess
import zlib

FIXTURES = os.path.join(os.path.dirname(__file__), "..", "fixtures")
FIXTURE = os.path.join(FIXTURES, "public-replay-korean-names.rep")
NEWER = os.path.join(FIXTURES, "public-replay-1-21.rep")
HOUR_FRAMES = 82800  # an hour at 23 frames a second

HOSTILE_LINES = ["<img src=x onerror=alert(1)>", "</script><script>alert(2)</script>",
                 '"><svg onload=alert(3)>', "<b>bold</b> & &amp; ]]> <!-- x -->"]


# (file, a player's name, a chat line) as stored
ALPHABETS = [("cyrillic.rep", b"\xc8\xe2\xe0\xed", b"\xef\xf0\xe8\xe2\xe5\xf2 \xe2\xf1\xe5\xec"),
             ("western.rep", b"Ren\xe9", b"gl \xe0 tous"),
             ("utf8.rep", "Иван".encode(), "привет всем \x03жёлтый".encode())]


def lines_file(entries):
    return b"".join(b"%d\t%s\n" % (frame, text if isinstance(text, bytes) else text.encode("latin-1"))
                    for frame, text in entries)


def section(data):
    """One section of a replay, its one chunk stored: the complement of its CRC-32, the count, the
    chunk's length and the bytes."""
    return struct.pack("<III", zlib.crc32(data) ^ 0xFFFFFFFF, 1, len(data)) + data


def small_replay(names):
    """A replay of the older format with these player names (bytes), stored chunks, no commands."""
    header = bytearray(633)
    header[0] = 1
    struct.pack_into("<I", header, 1, 460)
    struct.pack_into("<HH", header, 0x34, 64, 64)
    header[0x3A] = 6
    struct.pack_into("<H", header, 0x3C, 2)
    header[0x61:0x61 + 8] = b"Stand-in"
    for i, name in enumerate(names):
        at = 0xA1 + 36 * i
        struct.pack_into("<H", header, at, i)
        header[at + 4], header[at + 8], header[at + 9], header[at + 10] = i, 2, i % 3, i + 1
        header[at + 11:at + 11 + len(name)] = name
        struct.pack_into("<I", header, 0x251 + 4 * i, i)
    chk = b"VER " + struct.pack("<IH", 2, 205)
    return (section(b"reRS") + section(bytes(header)) + section(struct.pack("<I", 0)) +
            section(struct.pack("<I", len(chk))) + section(chk))


def embed(tool, folder, name, entries, replay=None):
    path = os.path.join(folder, name)
    with open(path, "wb") as out:
        if replay is None:
            with open(FIXTURE, "rb") as source:
                replay = source.read()
        out.write(replay)
    lines = os.path.join(folder, name + ".lines")
    with open(lines, "wb") as out:
        out.write(lines_file(entries))
    subprocess.run([tool, "embed", path, "--lines", lines], check=True, stdout=subprocess.DEVNULL)
    os.remove(lines)
    return path


def hour_entries():
    """An hour of first-person records, one a frame, with a chat line every 165 frames."""
    entries = [(1, "Replay saved by Boxer with Velkor 1.0.0.0"), (1, "^0|")]
    for f in range(1, HOUR_FRAMES + 1):
        jump = f // 230
        entries.append((f, "~%d|%d|%d|%d|" % (f * 7 % 640, f * 13 % 480, (jump * 1237 + f % 230 * 4) % 7552,
                                              (jump * 3571 + f % 230 * 2) % 7792)))
        if f % 165 == 0:
            entries.append((f, "Player%d: line %d of the hour, <gl> & \"hf\" caf\xe9" % (f // 165 % 8, f // 165)))
    return entries


def sample_entries():
    """Four minutes of a game recorded with first-person data: what the README's screenshot shows."""
    chat = {230: "Boxer: gl hf", 253: "Yellow: hf", 2990: "Yellow: nice drop", 4600: "Boxer: caf\xe9 break?",
            5290: "Yellow: gg", 5313: "Boxer: gg wp"}
    entries = [(1, "Replay saved by Boxer with Velkor 1.0.0.0"), (1, "^0|")]
    for f in range(1, 5521):
        base = (f // 920) % 3  # the view goes from base to base every 40 seconds
        entries.append((f, "~%d|%d|%d|%d|" % (320, 240, 640 + base * 1600 + f % 920 // 4, 960 + base * 700 + f % 460 // 3)))
        if f in chat:
            entries.append((f, chat[f]))
    return entries


def make_hour(tool, folder):
    return embed(tool, folder, "hour.rep", hour_entries())


def make_all(tool, folder):
    """Every case of the test, by file name."""
    good = [(1, "Replay saved by Boxer with Velkor 1.0.0.0"), (1, "^1|"), (2, "~320|240|64|96|"),
            (3, "~322|240|96|96|"), (460, "Boxer: gl hf"), (900, "Yellow: caf\xe9 \x80 \x03red"), (2300, "Boxer: gg")]
    paths = {"good.rep": embed(tool, folder, "good.rep", good)}

    with open(paths["good.rep"], "rb") as source:
        saved = source.read()
    edited = saved.replace(b"Boxer: gl hf", b"Boxer: GG hf")  # the text changed after saving
    assert edited != saved
    plain = open(FIXTURE, "rb").read()
    cases = {
        "edited.rep": edited,
        "plain.rep": plain,
        "newer.rep": open(NEWER, "rb").read(),
        "truncated.rep": saved[:-5],
        "cut.rep": plain[:len(plain) // 2],
        "oversized.rep": plain + struct.pack("<IIII", 0x7FFFFFF0, 0x52575420, 7, 0x28071982),  # more than the file holds
        "garbage.rep": bytes((i * 2654435761 >> 13) & 0xFF for i in range(3000)),
        "notes.txt": b"These are my notes for the final round",
    }
    for name, data in cases.items():
        paths[name] = os.path.join(folder, name)
        with open(paths[name], "wb") as out:
            out.write(data)

    hostile = [(1, "Replay saved by <img src=x onerror=alert(9)> with Velkor 1.0.0.0")]
    hostile += [(100 + 23 * i, text) for i, text in enumerate(HOSTILE_LINES)]
    paths["hostile.rep"] = embed(tool, folder, "hostile.rep", hostile)
    named = "<img src=x onerror=alert(5)>.rep"
    paths[named] = embed(tool, folder, named, hostile)
    # The players' alphabets: names and chat in code pages 1251 and 1252 and in UTF-8.
    for name, player, chat in ALPHABETS:
        paths[name] = embed(tool, folder, name, [(1, "Replay saved by Bob with Velkor 1.0.0.0"), (50, chat)],
                            small_replay([player, b"Bob"]))
    paths["sample.rep"] = embed(tool, folder, "sample.rep", sample_entries())
    paths["hour.rep"] = make_hour(tool, folder)
    return paths
