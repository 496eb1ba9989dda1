#!/usr/bin/env python3
"""An evening in one game process: GAMES games played one after the other, each measured.

usage: evening.py [--wine] [--faults] [--games N] [--out FOLDER] RUNNER PROGRAM

RUNNER runs PROGRAM: env (or qemu-i386) and starcraft-sim, or scripts/wine and StarCraft.exe
with the real vlk114.qpl (scripts/bench evening chooses). The game plays the whole evening from one scenario: before each game the lobby with another
Velkor user (the ladder's player request), then a live game with chat, typed commands, the
players' network commands and the messenger's lines, saved by the autoreplay and uploaded to the
ladder's web page, then that replay watched back with its text and first-person records, and the
configuration window opened from the tray, driven and closed. Every tenth game the player logs
out of Battle.net and in again (a new ladder session). After each game the stand-in's "measure"
action prints what the process holds; the plugin's debug log tells what it kept.

--faults: the ladder drops every third connection (a new session every other game), the web
page stalls past the post's limit on the first chunk of every fifth game, and the
messenger answers each message with a flood of lines.

It prints a table of the measures, writes one SVG curve a resource and all of them in one
picture (evening.svg) into --out (default build/evening[-wine][-faults]) with the table, the
output and the debug log, checks that nothing was lost (an autoreplay and a result line in the
debug log a game, every WGTour game uploaded, no fault line) and that every resource is flat
after the first ten games (BOUNDS), and exits 1 when not."""
import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(ROOT, "tests", "scenarios"))
import run_scenario  # noqa: E402  (the scenario runner's peers and web host)

# Growth allowed from the first games after the warm-up to the last ones (medians of five
# games at each end). Heap: the configuration window's log pane fills to the 21 845 characters
# it keeps (under Wine until about game 25). Memory: the stack of one thread more.
WARM_UP = 10
BOUNDS = {
    "heap": 64 * 1024,
    "system_heaps": None,  # Wine's libraries' own heaps: drawn, not judged (see README)
    "memory": 4 * 1024 * 1024,
    "handles": 2,
    "threads": 1,
    "sockets": 1,
    "user": 0,
    "gdi": 0,
    "game_heap": 0,
    "store_entries": 8,  # a line of the messenger's more or less, as the threads meet the frames
    "store_bytes": 16 * 1024,  # one block
    "queued": 0,
}
UNITS = {"heap": "bytes", "system_heaps": "bytes", "memory": "bytes", "game_heap": "bytes", "store_bytes": "bytes"}
TITLES = {
    "heap": "heap in use (the process's and the C library's)",
    "system_heaps": "the system libraries' own heaps",
    "memory": "resident (stand-in) or private (Windows) memory",
    "handles": "open handles",
    "threads": "threads",
    "sockets": "sockets",
    "user": "USER objects (windows, menus)",
    "gdi": "GDI objects",
    "game_heap": "the stand-in game's own heap",
    "store_entries": "Velkor's text store after a live game: entries",
    "store_bytes": "Velkor's text store after a live game: bytes",
    "queued": "Velkor's queued lines between games",
}

# Past the post's whole limit (60 s), which ends it on every system: Wine's WinINet waits past
# the receive limit (25 s) that ends it on Windows and in the stand-in.
STALL_MS = 65000
MEASURE = re.compile(r"measure game-(\d+) (.*)")
# The plugin's own account, in its debug log at each game's start, of what it held from the last.
HELD = re.compile(r"Held from the last game: text store (\d+) entries \((\d+) first-person records\) in (\d+) "
                  r"slots, (\d+) bytes of added entries, (\d+) bytes read from a replay; queued lines: chat area "
                  r"(\d+), other programs (\d+), Battle.net list (\d+)")


def game_actions(number, faults):
    """One game of the evening: lobby, live game, autoreplay with upload, replay, window."""
    replay = "maps\\replays\\autoreplay\\%04d Alice Bob.rep" % number
    lines = [
        "say == game %d" % number,
        "chat-screen off",
        "lobby on",
        "lobby-player 0 Alice",
        "lobby-player 1 Bob",
        "lobby-label 0 Alice",
        "lobby-label 1 Bob",
        "frames 1",
        "wait-for Velkor detected for player \"Bob\" 15",
        "frames 1",
        "lobby-leave 1",
        "lobby off",
        "start-game Alice",
        "player 1 Bob",
        "counters 0 60 2 1",
        "mouse %d %d" % (100 + number, 200),
        "frames 10",
        "chat Bob: gl hf",
        "type gl hf %d" % number,
        "type /apmlive on",
        "command 0 14 10 00 20 00 00 00",
        "command 1 14 30 00 40 00 00 00",
        "command 0 20",
        "command 1 0c 01 e8 03",
        "frames 200",
        "type /i Bob hello",
        "frames-until Bob: hi there 15",
        "mouse 640 %d" % (300 + number),
        "poke 0x00627454 %02x 00 00 00" % (number % 200),
        "frames 1200",
        "type /apmlive off",
        "chat Bob: %s" % ("x" * 200),
        "frames 1400",
        "end-game win",
        "chat-screen on",
        # A stalled chunk waits out the post's limit (60 s), then the retry.
        "wait-for Replay upload finished %d" % (180 if faults else 60),
        "start-replay " + replay,
        "frames 300",
        "leave-replay",
        "tray-double-click",
        "config-select apmlive",
        "config-click onoff",
        "config-click onoff",
        "config-select rwtexport",
        "menu 40011",
        "config-close",
    ]
    if faults and number % 2 == 0:
        # A new ladder session every other game, with a ladder that drops every third
        # connection: a dropped login disables the launcher ("Please relog to reenable it"), and
        # the player enables it again from the menu, which logs in on the launcher's next pass.
        lines += ["bnet-leave", "wait-for Logged out from server 15", "wait 1000",
                  "bnet-connect 127.0.0.* Alice", "wait-for Login 30", "menu 40004", "wait 3000"]
    elif number % 10 == 0:
        # A new ladder session: log out of Battle.net and in again.
        lines += ["bnet-leave", "wait-for Logged out from server 15", "wait 1000",
                  "bnet-connect 127.0.0.* Alice", "wait-for Login successful 30"]
    # The plugin's threads settle (an upload's end, a closed connection) before the measure.
    lines += ["wait 1000", "measure game-%d" % number]
    return lines


def evening_actions(games, faults):
    lines = [
        "ini Servers ladder {ladder}",
        "ini Servers ladder_web {web}",
        "ini Servers europe 127.0.0",
        "ini Velkor alwayswgt 1",
        "ini Velkor starthidden 1",
        "chat-screen on",
        "load",
        "wait-for Scanning for open Battle.Net connections...",
        "wait 1000",
        "window-create IM2VK",
        "bnet-connect 127.0.0.* Alice",
        "wait-for Login successful 30",
        "measure start",
    ]
    for number in range(1, games + 1):
        lines += game_actions(number, faults)
    return "\n".join(lines) + "\n"


def keep_uploads(store, stop):
    """The ladder's page numbers its games; ours takes every WGTour replay as game 0 and refuses a
    second one: each finished upload is moved aside (replays/upload-N.rep) and the game made new."""
    count = 0
    while not stop.wait(0.1):
        finished = os.path.join(store, "games", "0", "finished")
        if not os.path.exists(finished):
            continue
        count += 1
        os.rename(os.path.join(store, "replays", "0.rep"), os.path.join(store, "replays", "upload-%d.rep" % count))
        shutil.rmtree(os.path.join(store, "games", "0"), ignore_errors=True)


def play(program, actions, folder, games, pids, on_line=None):
    """Runs the game with the actions on its standard input; its output lines and status.
    on_line(line) is called for each line as it comes."""
    game = subprocess.Popen(program + ["-"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, text=True, errors="replace")
    printed, errors = [], []

    def read_out():
        for line in game.stdout:
            line = line.rstrip("\r\n")
            printed.append(line)
            if on_line:
                on_line(line)
            found = MEASURE.match(line)
            if found:
                print("game %s of %d measured" % (found.group(1), games), file=sys.stderr, flush=True)

    def read_errors():
        for line in game.stderr:
            request = re.fullmatch(r"signal (\d+) (usr1|usr2)\n", line)
            if not (request and int(request.group(1)) in pids):
                errors.append(line)

    readers = [threading.Thread(target=read_out), threading.Thread(target=read_errors)]
    for reader in readers:
        reader.start()
    game.stdin.write(actions)
    game.stdin.close()
    game.wait(timeout=games * 600)
    for reader in readers:
        reader.join(timeout=60)
    run_scenario.end_strays(folder)
    return printed, errors, game.returncode


def measures_of(printed):
    rows = []
    for line in printed:
        found = MEASURE.match(line)
        if found:
            row = {"game": int(found.group(1))}
            # "-": a count the system does not give (GDI objects under Wine)
            row.update((k, int(v)) for k, v in (pair.split("=") for pair in found.group(2).split()) if v != "-")
            rows.append(row)
    return rows


def add_held(rows, log):
    """Game N's live game is the (2N-1)th game the plugin saw start, its replay the 2Nth, whose
    start tells what the live game left."""
    held = [tuple(map(int, found)) for found in HELD.findall(log)]
    for row in rows:
        index = 2 * row["game"] - 1
        if index < len(held):
            entries, _, _, added, loaded, chat, other, bnet = held[index]
            row.update(store_entries=entries, store_bytes=added + loaded, queued=chat + other + bnet)


def growth(rows, name):
    """Median of the five last games minus the median of five games after the warm-up."""
    after = [r[name] for r in rows if WARM_UP < r["game"] <= WARM_UP + 5]
    last = [r[name] for r in rows[-5:]]
    if not after or not last:
        return 0
    return statistics.median(last) - statistics.median(after)


def svg_curve(name, rows, bound):
    """One resource, game by game: the curve, the warm-up shaded, the bound above the start."""
    width, height, left, right, top, bottom = 720, 300, 90, 20, 40, 40
    games = [r["game"] for r in rows]
    values = [r[name] for r in rows]
    low, high = min(values), max(values)
    reference = statistics.median([r[name] for r in rows if WARM_UP < r["game"] <= WARM_UP + 5] or values)
    high = max(high, reference + (bound or 0), low + 1)
    low = min(low, 0 if high - low > 4 * max(bound or 0, 1) else low)
    span_x = max(games[-1] - games[0], 1)

    def x(game):
        return left + (game - games[0]) * (width - left - right) / span_x

    def y(value):
        return top + (high - value) * (height - top - bottom) / (high - low)

    def label(value):
        if UNITS.get(name) != "bytes":
            return "%d" % value if value == int(value) else "%.1f" % value
        if high - low < 10240:  # a flat curve of bytes: its labels must still differ
            return "%.0f B" % value
        return "%.2f MB" % (value / 1048576) if abs(value) >= 1048576 else "%.0f kB" % (value / 1024)

    out = ['<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" font-family="sans-serif" font-size="12">'
           % (width, height), '<rect width="100%" height="100%" fill="white"/>',
           '<text x="%d" y="22" font-size="15">%s, game by game</text>' % (left, TITLES[name])]
    if games[0] <= WARM_UP:
        out.append('<rect x="%.1f" y="%d" width="%.1f" height="%d" fill="#eee"/>'
                   % (x(games[0]), top, x(min(WARM_UP, games[-1])) - x(games[0]), height - top - bottom))
        out.append('<text x="%.1f" y="%d" fill="#777">warm-up</text>' % (x(games[0]) + 4, top + 14))
    for value in (low, (low + high) / 2, high):
        out.append('<line x1="%d" x2="%d" y1="%.1f" y2="%.1f" stroke="#ddd"/>' % (left, width - right, y(value), y(value)))
        out.append('<text x="%d" y="%.1f" text-anchor="end">%s</text>' % (left - 6, y(value) + 4, label(value)))
    if bound:
        out.append('<line x1="%.1f" x2="%d" y1="%.1f" y2="%.1f" stroke="#c33" stroke-dasharray="5,4"/>'
                   % (x(WARM_UP), width - right, y(reference + bound), y(reference + bound)))
        out.append('<text x="%d" y="%.1f" text-anchor="end" fill="#c33">allowed growth</text>'
                   % (width - right, y(reference + bound) - 4))
    for game in sorted({games[0], games[-1], *range(10, games[-1] + 1, 10)}):
        if games[0] <= game <= games[-1]:
            out.append('<text x="%.1f" y="%d" text-anchor="middle">%d</text>' % (x(game), height - bottom + 16, game))
    out.append('<text x="%d" y="%d" text-anchor="middle">game</text>' % ((left + width - right) / 2, height - 6))
    points = " ".join("%.1f,%.1f" % (x(g), y(v)) for g, v in zip(games, values))
    out.append('<polyline fill="none" stroke="#1565c0" stroke-width="2" points="%s"/>' % points)
    out.append("</svg>")
    return "\n".join(out) + "\n"


def overview_svg(curves, title):
    """The curves side by side, two a row, under a title: one picture of the evening."""
    width, height, top = 720, 300, 44
    rows = (len(curves) + 1) // 2
    out = ['<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" font-family="sans-serif">'
           % (2 * width, top + rows * height), '<rect width="100%" height="100%" fill="white"/>',
           '<text x="20" y="30" font-size="20">%s</text>' % title]
    for i, curve in enumerate(curves):
        out.append(curve.replace("<svg ", '<svg x="%d" y="%d" ' % ((i % 2) * width, top + (i // 2) * height), 1))
    out.append("</svg>")
    return "\n".join(out) + "\n"


def table(rows):
    names = [n for n in BOUNDS if n in rows[0]]
    lines = ["%5s " % "game" + " ".join("%13s" % n for n in names)]
    for row in rows:
        lines.append("%5d " % row["game"] + " ".join("%13s" % row.get(n, "-") for n in names))
    return lines


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--wine", action="store_true")
    parser.add_argument("--faults", action="store_true")
    parser.add_argument("--games", type=int, default=50)
    parser.add_argument("--out")
    parser.add_argument("runner", help="qemu-i386, or scripts/wine")
    parser.add_argument("program", help="starcraft-sim, or StarCraft.exe")
    args = parser.parse_args()
    out = args.out or os.path.join(ROOT, "build", "evening" + ("-wine" if args.wine else "") + ("-faults" if args.faults else ""))
    os.makedirs(out, exist_ok=True)

    ladder_args = ["--player", "Bob=1203"] + (["--drop-every", "3"] if args.faults else [])
    miranda_args = ["--flood", "300"] if args.faults else []
    with run_scenario.im_ports(True):
        peers = [run_scenario.Peer("ladder", "ladder_peer.py", ladder_args),
                 run_scenario.Peer("miranda", "miranda_peer.py", miranda_args)]
        web = run_scenario.WebHost("web")
        try:
            def stall_fifth_games(line):
                """As every fifth game begins, the page's next answer (its replay's first chunk)
                comes after STALL_MS."""
                begun = re.fullmatch(r"say == game (\d+)", line)
                if args.faults and begun and int(begun.group(1)) % 5 == 0:
                    with open(os.path.join(web.store, "plan"), "w") as f:
                        f.write("slow:%d" % STALL_MS)
            with tempfile.TemporaryDirectory(prefix="velkor-evening-") as folder:
                actions = "dir " + folder + "\n" + evening_actions(args.games, args.faults)
                actions = actions.replace("{ladder}", peers[0].address).replace("{web}", web.address)
                stop = threading.Event()
                keeper = threading.Thread(target=keep_uploads, args=(web.store, stop))
                keeper.start()
                started = time.monotonic()
                printed, errors, status = play([args.runner, args.program], actions, folder, args.games,
                                               [p.process.pid for p in peers], stall_fifth_games)
                minutes = (time.monotonic() - started) / 60
                stop.set()
                keeper.join()
                autoreplays = os.listdir(os.path.join(folder, "maps", "replays", "autoreplay")) \
                    if os.path.isdir(os.path.join(folder, "maps", "replays", "autoreplay")) else []
                log_path = os.path.join(folder, "velkor-debug.txt")
                log = open(log_path, encoding="latin-1").read() if os.path.exists(log_path) else ""
                with open(os.path.join(out, "output.txt"), "w") as f:
                    f.write("\n".join(printed) + "\n")
                with open(os.path.join(out, "velkor-debug.txt"), "w") as f:
                    f.write(log)
                with open(os.path.join(out, "errors.txt"), "w") as f:
                    f.write("".join(errors))
        finally:
            seen = {peer.name: peer.stop() for peer in peers}
            web.stop()
            uploaded = web.replays()
            web.remove()

    rows = measures_of(printed)
    add_held(rows, log)
    problems = []
    if status != 0:
        problems.append("the game ended with status %d: %s" % (status, "".join(errors[-5:])))
    if len(rows) != args.games:
        problems.append("%d of %d games measured" % (len(rows), args.games))
    if len(autoreplays) != args.games:
        problems.append("%d autoreplays saved for %d games" % (len(autoreplays), args.games))
    results = log.count("-> Game result was:")
    if results != args.games:
        problems.append("%d result lines in the debug log for %d games" % (results, args.games))
    # Every game played in a WGTour session is uploaded, whatever the ladder and the page did.
    ladder_games = log.count("Starting WGTour game.")
    finished = log.count("Replay upload finished...")
    if finished != ladder_games or len(uploaded) != ladder_games:
        problems.append("%d uploads finished and %d replays on the page for %d ladder games"
                        % (finished, len(uploaded), ladder_games))
    if ladder_games < args.games * 9 // 10:
        problems.append("only %d of %d games were ladder games" % (ladder_games, args.games))
    if args.faults:
        retried = log.count("Unable to connect to server to send replay (chunk 0)")
        if retried < args.games // 5:
            problems.append("%d stalled first chunks told in the log, %d expected" % (retried, args.games // 5))
    faults = [line for line in printed if line.startswith("fault ")]
    problems += faults[:5]
    timeouts = [line for line in printed if line.startswith("timeout ")]

    report = table(rows) if rows else []
    report.append("")
    report.append("%d games in %.1f minutes; %d autoreplays saved, %d ladder games, %d uploaded; %d waits timed out%s"
                  % (len(rows), minutes, len(autoreplays), ladder_games, len(uploaded), len(timeouts),
                     "" if not timeouts else " (%s)" % "; ".join(sorted(set(timeouts)))))
    report.append("ladder: %d connections, %d dropped; the messenger answered %d times"
                  % (sum(1 for line in seen.get("ladder", []) if line == "connection"),
                     sum(1 for line in seen.get("ladder", []) if line == "connection dropped"),
                     sum(1 for line in seen.get("miranda", []) if line.startswith("answered"))))
    if args.faults:
        report.append("the log: %d stalled first chunks retried, %d lines of the flood dropped"
                      % (log.count("Unable to connect to server to send replay (chunk 0)"),
                         sum(int(n) for n in re.findall(r"\.\.\. (\d+) lines dropped", "\n".join(printed)))))
    if rows and len(rows) > WARM_UP + 5:
        report.append("growth from games %d-%d to the last five (medians), and the bound:" % (WARM_UP + 1, WARM_UP + 5))
        for name in BOUNDS:
            if name not in rows[0]:
                continue
            grown = growth(rows, name)
            if BOUNDS[name] is None:
                report.append("  %-13s %+12.0f  (not judged)" % (name, grown))
                continue
            flat = grown <= BOUNDS[name]
            report.append("  %-13s %+12.0f  (bound %d)%s" % (name, grown, BOUNDS[name], "" if flat else "  GROWS"))
            if not flat:
                problems.append("%s grows by %.0f after the warm-up (bound %d)" % (name, grown, BOUNDS[name]))
        curves = []
        for name in BOUNDS:
            if name in rows[0]:
                curves.append(svg_curve(name, rows, BOUNDS[name]))
                with open(os.path.join(out, name + ".svg"), "w") as f:
                    f.write(curves[-1])
        with open(os.path.join(out, "evening.svg"), "w") as f:
            f.write(overview_svg(curves, "An evening of %d games in one %s process%s" % (
                len(rows), "StarCraft.exe (Wine)" if args.wine else "starcraft-sim (x86)",
                ", with faults on the way" if args.faults else "")))
    report += problems
    with open(os.path.join(out, "table.txt"), "w") as f:
        f.write("\n".join(report) + "\n")
    print("\n".join(report))
    print("curves and table: %s" % out)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
