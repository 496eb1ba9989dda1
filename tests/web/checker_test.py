#!/usr/bin/env python3
"""The web checker in headless Chromium against velkor-rwt on the same replays.

usage: checker_test.py WEB_DIR VELKOR_RWT [--screenshot PNG]

Serves WEB_DIR (scripts/web's build/web) and the test replays on a loopback address, drives the
page over the DevTools protocol and compares what it shows with velkor-rwt show --json and
picture. Prints one line a case and "N passed, N failed"; exits 1 when any case failed.
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import traceback
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import browser  # noqa: E402
import replays  # noqa: E402

# The game's colour bytes: they colour what follows them and show no character.
COLOUR_BYTES = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x0E, 0x0F, 0x10, 0x11, 0x15, 0x16, 0x17, 0x18,
                0x19, 0x1B, 0x1C, 0x1D, 0x1E, 0x1F}


def game_text(text):
    """A report's decoded text as the page shows it: colour bytes as colours (no character), other
    control characters as \\xNN."""
    out = ""
    for ch in text:
        code = ord(ch)
        if code in COLOUR_BYTES:
            continue
        out += "\\x%02X" % code if code < 0x20 or 0x7F <= code <= 0x9F else ch
    return out


def tool_view(tool, path):
    """What the page should show for a replay, from velkor-rwt."""
    shown = subprocess.run([tool, "show", "--json", path], capture_output=True)
    listing = json.loads(shown.stdout.decode())
    replay = listing["replay"]
    view = {"status": shown.returncode, "lines": [], "picture": None,
            "format": replay["format_text"] + (", " + replay["header"]["engine"]["name"] if replay["header"] else ""),
            "players": [game_text(p["name"]) for p in replay["players"]]}
    if shown.returncode == 0:
        view["verdict"] = listing["verdict_text"]
    elif shown.returncode == 4 or (shown.returncode == 2 and replay["problem"] is not None):
        view["verdict"] = replay["problem"]
    elif shown.returncode == 2:
        view["verdict"] = "No Replay With Text section"
    else:
        view["verdict"] = shown.stderr.decode().rsplit(path + ": ", 1)[1].rstrip("\n")
    if listing["verdict"] != "none":
        view["lines"] = [[line["time"], game_text(line["decoded"])] for line in listing["lines"]]
    # The card draws a picture of a section, and of the players' actions of a replay without one.
    actions = any((p.get("actions") or 0) > 0 for p in replay["players"])
    if shown.returncode == 0 or (listing["verdict_text"] == "no Replay With Text section" and actions):
        view["picture"] = drawings(subprocess.run([tool, "picture", path, "-o", "-"], capture_output=True).stdout.decode())
    return view


def drawings(svg):
    """A picture's drawings: what follows its heading (velkor-rwt picture's own page has one, the
    card's picture not, as the card shows the name, facts and verdict itself)."""
    start = svg.index('<g class="drawings" transform="translate(0 ')
    return svg[svg.index(">", start) + 1:]


# Every card of the page as data: its parts' textContent, and its picture's SVG text as the image
# was given it.
CARDS = """(async () => Promise.all(Array.from(document.querySelectorAll('#results .replay'), async (card) => {
  const img = card.querySelector('img.picture');
  const saved = card.querySelector('.saved');
  return {
    name: card.querySelector('h2').textContent,
    format: card.querySelector('.facts .format').textContent,
    players: Array.from(card.querySelectorAll('.player .name'), (name) => name.textContent),
    verdict: card.querySelector('.verdict').textContent,
    saved: saved ? saved.textContent : null,
    lines: Array.from(card.querySelectorAll('.chat tr'), (row) => Array.from(row.cells, (cell) => cell.textContent)),
    picture: img ? await (await fetch(img.src)).text() : null,
    drawn: img ? (await img.decode().then(() => img.naturalWidth > 0, () => false)) : null,
  };
})))()"""

# The table's rows: each cell's textContent.
TABLE = "Array.from(document.querySelectorAll('#rows tbody tr'), (row) => Array.from(row.cells, (cell) => cell.textContent))"

# Every element that could run script or was not made by the page itself.
INJECTED = """(() => {
  const found = [];
  for (const node of document.querySelectorAll('*')) {
    for (const attribute of node.attributes) if (attribute.name.startsWith('on')) found.push(node.tagName + ' ' + attribute.name);
    if (['SVG', 'svg', 'IFRAME', 'OBJECT', 'EMBED', 'B'].includes(node.tagName)) found.push(node.tagName);
    if (node.tagName === 'IMG' && !node.classList.contains('picture')) found.push('IMG ' + node.getAttribute('src'));
  }
  found.push(...Array.from(document.scripts).filter((s) => !/\\/(checker|app)\\.js$/.test(s.src)).map((s) => 'SCRIPT ' + s.src));
  return found;
})()"""


class Run:
    def __init__(self):
        self.passed = self.failed = 0

    def case(self, name, body):
        try:
            body()
            self.passed += 1
            print("PASS " + name, flush=True)
        except Exception:  # a failed check or a broken page: the case fails, the others run
            self.failed += 1
            print("FAIL " + name + "\n" + traceback.format_exc(), flush=True)


def check(condition, what):
    if not condition:
        raise AssertionError(what)


def compare(card, view, name):
    check(card["name"] == name, "name %r, expected %r" % (card["name"], name))
    check(card["verdict"] == view["verdict"], "%s: verdict %r, velkor-rwt %r" % (name, card["verdict"], view["verdict"]))
    check(card["format"] == view["format"], "%s: format %r, velkor-rwt %r" % (name, card["format"], view["format"]))
    check(card["players"] == view["players"], "%s: players %r, velkor-rwt %r" % (name, card["players"], view["players"]))
    check(card["lines"] == view["lines"], "%s: lines %r, velkor-rwt %r" % (name, card["lines"][:5], view["lines"][:5]))
    picture = card["picture"]
    check((picture and drawings(picture)) == view["picture"], "%s: the picture differs from velkor-rwt picture's" % name)
    check(picture is None or ('class="title"' not in picture and 'class="verdict' not in picture and
                              'class="facts"' not in picture), "%s: the picture repeats the card's facts" % name)
    check(card["drawn"] is (None if view["picture"] is None else True), "%s: the picture was not drawn" % name)


def main():
    if len(sys.argv) not in (3, 5) or (len(sys.argv) == 5 and sys.argv[3] != "--screenshot"):
        sys.exit(__doc__)
    web, tool = sys.argv[1], os.path.abspath(sys.argv[2])
    screenshot = sys.argv[4] if len(sys.argv) == 5 else None
    root = tempfile.mkdtemp(prefix="velkor-web-test-")
    folder = os.path.join(root, "replays")
    os.makedirs(folder)
    for name in os.listdir(web):
        shutil.copy(os.path.join(web, name), root)
    paths = replays.make_all(tool, folder)
    views = {name: tool_view(tool, path) for name, path in paths.items()}
    site = browser.Server(root, "127.0.3.1")
    other = browser.Server(folder, "127.0.3.2")
    chromium = browser.Browser()
    run = Run()
    page = site.origin + "/index.html"

    def wait_cards(count):
        chromium.wait_for("document.getElementById('results').dataset.checked === '%d'" % count, seconds=120)
        time.sleep(0.3)  # an injected image would fail to load and fire its handler by now
        return chromium.evaluate(CARDS)

    def dialogs_are_seen():
        chromium.navigate(page)
        chromium.evaluate("setTimeout(() => alert('probe'), 0), true")
        time.sleep(0.3)
        chromium.evaluate("1")
        check(chromium.dialogs == ["probe"], "an alert of the page is not seen: %r" % chromium.dialogs)
        chromium.dialogs.clear()

    def chosen_files_match_the_tool():
        chromium.navigate(page)
        names = list(paths)
        chromium.choose_files("#files", [paths[n] for n in names])
        cards = wait_cards(len(names))
        check(len(cards) == len(names), "%d cards for %d files" % (len(cards), len(names)))
        for card, name in zip(cards, names):
            compare(card, views[name], name)
        kinds = {n: v["verdict"] for n, v in views.items()}
        check(kinds["good.rep"] == "Integrity OK" and kinds["edited.rep"].startswith("INTEGRITY ERROR"), kinds)
        check(kinds["plain.rep"] == kinds["truncated.rep"] == "No Replay With Text section", kinds)
        check(kinds["oversized.rep"] == "damaged section: its size is larger than the file", kinds)
        check(kinds["newer.rep"] == "newer format (1.21 or later), no Velkor section possible", kinds)
        check(kinds["garbage.rep"] == kinds["notes.txt"] == "not a replay", kinds)
        check(kinds["cut.rep"] == "cut short (the file ends in the commands)", kinds)
        alphabets = {n: (views[n]["players"][0], views[n]["lines"][-1][1]) for n, _, _ in replays.ALPHABETS}
        check(alphabets == {"cyrillic.rep": ("Иван", "привет всем"), "western.rep": ("René", "gl à tous"),
                            "utf8.rep": ("Иван", "привет всем жёлтый")}, alphabets)
        check(views["plain.rep"]["players"][0] == "똥대가리골리앗", views["plain.rep"]["players"])
        check(cards[0]["saved"] == "Saved by Boxer with Velkor 1.0.0.0", cards[0]["saved"])
        hour = cards[names.index("hour.rep")]
        check(len(hour["lines"]) == 1 + replays.HOUR_FRAMES // 165 and "position records: 82800" in
              chromium.evaluate("document.querySelector('.replay:last-child .first-person').textContent"), "hour")
        hostile_text_stays_text(cards)

    def hostile_text_stays_text(cards):
        check(chromium.dialogs == [], "a dialog opened: %r" % chromium.dialogs)
        check(chromium.evaluate(INJECTED) == [], "elements from replay text: %r" % chromium.evaluate(INJECTED))
        texts = [line[1] for card in cards for line in card["lines"]]
        for line in replays.HOSTILE_LINES:
            check(line in texts, "%r is not shown as text" % line)
        check(any(c["name"] == "<img src=x onerror=alert(5)>.rep" for c in cards), "a hostile file name is not text")
        check(any(c["saved"] == "Saved by <img src=x onerror=alert(9)> with Velkor 1.0.0.0" for c in cards), "saved by")
        for card in cards:
            for markup in ("<img", "<script", "<svg onload", "<b>"):
                check(markup not in (card["picture"] or ""), "%s: %s from the replay in its picture" % (card["name"], markup))

    def dropped_files_are_checked():
        chromium.navigate(page)
        chromium.drop_files([paths["good.rep"], paths["hostile.rep"]])
        cards = wait_cards(2)
        compare(cards[0], views["good.rep"], "good.rep")
        compare(cards[1], views["hostile.rep"], "hostile.rep")
        check(chromium.dialogs == [], "a dialog opened: %r" % chromium.dialogs)

    def dropped_folder_is_listed():
        # A tournament's folder as an admin drops it: nested folders, both formats, a file that is
        # no replay, a name with a comma and quotes.
        cup = os.path.join(root, "cup")
        layout = {"good.rep": "good.rep", "round 2/edited.rep": "edited.rep", "round 2/newer.rep": "newer.rep",
                  "round 2/final/plain.rep": "plain.rep", "notes.txt": "notes.txt", 'a,"quoted" game.rep': "hostile.rep",
                  "round 2/cut.rep": "cut.rep", "western.rep": "western.rep"}
        for name, source in layout.items():
            os.makedirs(os.path.dirname(os.path.join(cup, name)), exist_ok=True)
            shutil.copy(paths[source], os.path.join(cup, name))
        listed = subprocess.run([tool, "list", "--json", "cup"], cwd=root, capture_output=True)
        want = json.loads(listed.stdout.decode())
        csv = subprocess.run([tool, "list", "--csv", "cup"], cwd=root, capture_output=True).stdout
        check(listed.returncode == 1 and len(want) == len(layout), "velkor-rwt list: %d, %r" % (listed.returncode, want))

        chromium.navigate(page)
        chromium.drop_files([cup])
        wait_cards(len(layout))
        table = chromium.evaluate(TABLE)
        expected = [[r["file"], r["format_text"] or "", (r["start_time"] or "").replace("T", " ").replace("Z", ""),
                     game_text(r["map"] or ""),
                     ", ".join("%s (%s%s)" % (game_text(p["name"]), p["race"]["name"], ", APM %d" % p["apm"] if "apm" in p else "")
                               for p in r["players"]),
                     r["duration"] or "", r["result"]] for r in want]
        check(table == expected, "the table:\n%r\nvelkor-rwt list:\n%r" % (table, expected))

        # Sorting: the length by frames, the date by time, each column's second click reversed.
        by_frames = sorted(want, key=lambda r: -1 if r["frames"] is None else r["frames"])
        for header, key, reverse in [("length", lambda r: -1 if r["frames"] is None else r["frames"], False),
                                     ("length", lambda r: -1 if r["frames"] is None else r["frames"], True),
                                     ("date", lambda r: r["start_time"] or "", False),
                                     ("verdict", lambda r: r["result"], False)]:
            chromium.evaluate("document.querySelector('#rows th[data-key=%s] button').click()" % header)
            order = [row[0] for row in chromium.evaluate(TABLE)]
            keyed = sorted(want, key=key, reverse=reverse)
            check([key(r) for r in sorted(want, key=lambda r: order.index(r["file"]))] == [key(r) for r in keyed],
                  "sorted by %s%s: %r" % (header, " (again)" if reverse else "", order))
        check(by_frames[0]["frames"] is None, "a row without a length sorts first")

        # Save as CSV: the bytes of velkor-rwt list --csv over the same folder.
        downloads = os.path.join(root, "downloads")
        os.makedirs(downloads)
        chromium.call("Browser.setDownloadBehavior", behavior="allow", downloadPath=downloads)
        chromium.evaluate("document.getElementById('save-csv').click()")
        saved = os.path.join(downloads, "replays.csv")
        deadline = time.monotonic() + 30
        while not os.path.exists(saved) and time.monotonic() < deadline:
            time.sleep(0.1)
        time.sleep(0.3)
        check(os.path.exists(saved), "no CSV was saved: %r" % os.listdir(downloads))
        got = open(saved, "rb").read()
        check(got == csv, "the saved CSV:\n%r\nvelkor-rwt list --csv:\n%r" % (got, csv))

        # A row opens its card: scrolled to and highlighted.
        for index in (len(want) - 1, 0):
            name = chromium.evaluate("document.querySelectorAll('#rows tbody tr')[%d].cells[0].textContent" % index)
            chromium.evaluate("document.querySelectorAll('#rows tbody tr')[%d].click()" % index)
            time.sleep(0.2)
            opened = chromium.evaluate("""Array.from(document.querySelectorAll('.replay.opened'), (card) =>
                [card.querySelector('h2').textContent, Math.round(card.getBoundingClientRect().top)])""")
            check(len(opened) == 1 and opened[0][0] == name and abs(opened[0][1]) <= 2, "row %s opened %r" % (name, opened))
        check(chromium.dialogs == [] and chromium.evaluate(INJECTED) == [], "script ran: %r" % chromium.dialogs)

    def many_replays_are_listed_first():
        # Above 50 files the page lists rows only, as velkor-rwt list does, and draws a card when
        # its row is opened.
        many = os.path.join(root, "many")
        os.makedirs(many)
        sources = ["good.rep", "edited.rep", "plain.rep", "newer.rep", "notes.txt"]
        files = []
        for i in range(55):
            files.append(os.path.join(many, "game %02d.rep" % i))
            shutil.copy(paths[sources[i % len(sources)]], files[-1])
        listed = subprocess.run([tool, "list", "--json"] + files, capture_output=True)
        want = json.loads(listed.stdout.decode())
        chromium.navigate(page)
        chromium.choose_files("#files", files)
        wait_cards(len(files))
        check(chromium.evaluate("document.querySelectorAll('#results .replay').length") == 0, "cards drawn before opened")
        table = chromium.evaluate(TABLE)
        check([[row[0], row[6]] for row in table] == [[os.path.basename(r["file"]), r["result"]] for r in want],
              "the rows: %r" % table[:6])
        for index in (1, 3):
            chromium.evaluate("document.querySelectorAll('#rows tbody tr')[%d].click()" % index)
            chromium.wait_for("document.querySelectorAll('#results .replay').length === %d" % (1 if index == 1 else 2))
            time.sleep(0.3)
            cards = chromium.evaluate(CARDS)
            name = os.path.basename(files[index])
            card = [c for c in cards if c["name"] == name]
            check(len(card) == 1, "row %d opened %r" % (index, [c["name"] for c in cards]))
            compare(card[0], tool_view(tool, files[index]), name)
        check(chromium.dialogs == [], "a dialog opened: %r" % chromium.dialogs)

    def linked_replay_of_this_site():
        for param, name in [("replays/good.rep", "good.rep"), ("/replays/hostile.rep", "hostile.rep"),
                            (site.origin + "/replays/edited.rep", "edited.rep"),
                            ("replays/" + urllib.parse.quote("<img src=x onerror=alert(5)>.rep"), "<img src=x onerror=alert(5)>.rep")]:
            chromium.navigate(page + "?replay=" + urllib.parse.quote(param, safe=""))
            cards = wait_cards(1)
            compare(cards[0], views[name], name)
        check(chromium.dialogs == [] and chromium.evaluate(INJECTED) == [], "script ran: %r" % chromium.dialogs)
        chromium.navigate(page + "?replay=replays/missing.rep")
        chromium.wait_for("document.getElementById('message').textContent !== ''")
        check(chromium.evaluate("document.getElementById('message').textContent") ==
              "Cannot fetch /replays/missing.rep: HTTP 404", "missing replay")

    def other_origins_are_refused():
        for param, shown in [(other.origin + "/good.rep", other.origin), ("//127.0.3.2:1/good.rep", "http://127.0.3.2:1"),
                             ("data:application/octet-stream,abc", "data:"), ("http://localhost:%s/replays/good.rep"
                             % site.origin.rsplit(":", 1)[1], "http://localhost")]:
            chromium.navigate(page + "?replay=" + urllib.parse.quote(param, safe=""))
            chromium.wait_for("document.getElementById('message').textContent !== ''")
            text = chromium.evaluate("document.getElementById('message').textContent")
            expected = "Refused: ?replay= only loads replays from this site (%s), not from %s" % (site.origin, shown)
            check(text.startswith(expected), "%r, expected %r" % (text, expected))
            check(chromium.evaluate("document.querySelectorAll('#results .replay').length") == 0, "a replay was shown")
        check(other.requests == [], "the other origin was asked: %r" % other.requests)

    try:
        run.case("a dialog of the page is seen by the test", dialogs_are_seen)
        run.case("chosen replays show what velkor-rwt shows; hostile text stays text", chosen_files_match_the_tool)
        run.case("dropped replays are checked", dropped_files_are_checked)
        run.case("a dropped folder is listed as velkor-rwt list lists it", dropped_folder_is_listed)
        run.case("many replays are listed first, a card drawn when its row opens", many_replays_are_listed_first)
        run.case("?replay= of this site shows that replay", linked_replay_of_this_site)
        run.case("?replay= of another origin is refused", other_origins_are_refused)
        if screenshot:
            chromium.navigate(page)
            chromium.choose_files("#files", [paths["sample.rep"], paths["edited.rep"]])
            wait_cards(2)
            chromium.screenshot(screenshot)
    finally:
        chromium.close()
        site.close()
        other.close()
        shutil.rmtree(root, ignore_errors=True)
    print("%d passed, %d failed" % (run.passed, run.failed))
    sys.exit(1 if run.failed else 0)


if __name__ == "__main__":
    main()
