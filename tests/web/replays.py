"""The replays of the web checker's test and benchmark, made with velkor-rwt embed from the real
replay of the test fixtures."""
import os
import subprocess

FIXTURE = os.path.join(os.path.dirname(__file__), "..", "fixtures", "public-replay-1.rep")
HOUR_FRAMES = 82800  # an hour at 23 frames a second

HOSTILE_LINES = ["<img src=x onerror=alert(1)>", "</script><script>alert(2)</script>",
                 '"><svg onload=alert(3)>', "<b>bold</b> & &amp; ]]> <!-- x -->"]


def lines_file(entries):
    return "".join("%d\t%s\n" % (frame, text) for frame, text in entries).encode("latin-1")


def embed(tool, folder, name, entries):
    path = os.path.join(folder, name)
    with open(FIXTURE, "rb") as source, open(path, "wb") as out:
        out.write(source.read())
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
        "truncated.rep": saved[:-5],
        "oversized.rep": saved[:100] + saved[-16:],  # the footer claims more than the file holds
        "garbage.rep": bytes((i * 2654435761 >> 13) & 0xFF for i in range(3000)),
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
    paths["sample.rep"] = embed(tool, folder, "sample.rep", sample_entries())
    paths["hour.rep"] = make_hour(tool, folder)
    return paths
