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

CP1252_UNDEFINED = {0x81, 0x8D, 0x8F, 0x90, 0x9D}


def game_text(text):
    """A report's text (one character a byte) as the page shows it: code page 1252, control
    bytes and undefined bytes as \\xNN."""
    out = ""
    for ch in text:
        byte = ord(ch)
        if byte < 0x20 or byte == 0x7F or byte in CP1252_UNDEFINED:
            out += "\\x%02X" % byte
        else:
            out += bytes([byte]).decode("cp1252")
    return out


def tool_view(tool, path):
    """What the page should show for a replay, from velkor-rwt."""
    shown = subprocess.run([tool, "show", "--json", path], capture_output=True)
    view = {"status": shown.returncode, "lines": [], "picture": None}
    if shown.returncode == 0:
        listing = json.loads(shown.stdout.decode())
        view["verdict"] = listing["verdict_text"]
        view["lines"] = [[line["time"], game_text(line["text"])] for line in listing["lines"]]
    elif shown.returncode == 2:
        view["verdict"] = "No Replay With Text section"
    else:
        view["verdict"] = shown.stderr.decode().split(path + ": ", 1)[1].rstrip("\n")
    if shown.returncode != 3:
        view["picture"] = subprocess.run([tool, "picture", path, "-o", "-"], capture_output=True, check=True).stdout.decode()
    return view


# Every card of the page as data: its parts' textContent, and its picture's SVG text as the image
# was given it.
CARDS = """(async () => Promise.all(Array.from(document.querySelectorAll('#results .replay'), async (card) => {
  const img = card.querySelector('img.picture');
  const saved = card.querySelector('.saved');
  return {
    name: card.querySelector('h2').textContent,
    verdict: card.querySelector('.verdict').textContent,
    saved: saved ? saved.textContent : null,
    lines: Array.from(card.querySelectorAll('.chat tr'), (row) => Array.from(row.cells, (cell) => cell.textContent)),
    picture: img ? await (await fetch(img.src)).text() : null,
    drawn: img ? (await img.decode().then(() => img.naturalWidth > 0, () => false)) : null,
  };
})))()"""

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
    check(card["lines"] == view["lines"], "%s: lines %r, velkor-rwt %r" % (name, card["lines"][:5], view["lines"][:5]))
    check(card["picture"] == view["picture"], "%s: the picture differs from velkor-rwt picture" % name)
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
