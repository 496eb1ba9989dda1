#!/usr/bin/env python3
"""velkor-rwt list over a tournament's folder of 1000 replays, against jssuh (the JavaScript
replay parser on npm) reading the same files' headers and commands in one Node process, and
against the web checker's table of the same folder in headless Chromium.

usage: list_folder.py WEB_DIR VELKOR_RWT NODE_MODULES [RUNS]

The folder: copies of the test fixtures' replays of the older format (1.20 and before), some
with a chat section embedded (each a different chat), and small replays written by the web
test's helpers with different player names, in ten subfolders. Native: velkor-rwt list --json
FOLDER (wall time of the process). jssuh: the time inside its Node process (and the process's
wall time, with Node's start). Page: the folder dropped on the page until its 1000 rows are
there (wall time; above 50 replays the page draws a replay's card when its row is opened).
Medians of RUNS runs (default 5) after one run that is not counted.
"""
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "web"))
import browser  # noqa: E402
import replays  # noqa: E402

FILES = 1000
OLDER = ["public-replay-korean-names.rep", "public-replay-korean-map.rep"]


def make_folder(tool, folder):
    """FILES replays in ten subfolders; returns their paths."""
    sources = []
    for name in OLDER:
        with open(os.path.join(replays.FIXTURES, name), "rb") as f:
            sources.append(f.read())
    work = os.path.join(folder, "..", "made")
    os.makedirs(work, exist_ok=True)
    variants = list(sources)
    for i in range(40):  # a chat section each, embedded by velkor-rwt as a player's game would get it
        path = replays.embed(tool, work, "chat%d.rep" % i,
                             [(1, "Replay saved by Player%d with Velkor 1.0.0.0" % i), (23 * (i + 1), "gl hf %d" % i),
                              (1000 + i, "gg")], sources[i % len(sources)])
        with open(path, "rb") as f:
            variants.append(f.read())
    for i in range(40):  # the web test's small replays, other names each
        variants.append(replays.small_replay([b"Alice%d" % i, b"Bob%d" % (i * 7)]))
    shutil.rmtree(work)
    paths = []
    for i in range(FILES):
        path = os.path.join(folder, "round %02d" % (i % 10), "game %04d.rep" % i)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as out:
            out.write(variants[i % len(variants)])
        paths.append(path)
    return sorted(paths)


def native_ms(tool, folder):
    start = time.perf_counter()
    subprocess.run([tool, "list", "--json", folder], stdout=subprocess.DEVNULL)
    return (time.perf_counter() - start) * 1000


def jssuh_ms(modules, paths):
    start = time.perf_counter()
    done = subprocess.run(["node", os.path.join(HERE, "list_jssuh.js"), modules], input="\n".join(paths).encode(),
                          capture_output=True, check=True)
    wall = (time.perf_counter() - start) * 1000
    return json.loads(done.stdout), wall


def page_ms(chromium, page, folder):
    chromium.navigate(page)
    start = time.perf_counter()
    chromium.drop_files([folder])
    chromium.wait_for("document.getElementById('results').dataset.checked === '%d'" % FILES, seconds=900)
    took = (time.perf_counter() - start) * 1000
    rows = chromium.evaluate("document.querySelectorAll('#rows tbody tr').length")
    if rows != FILES:
        raise RuntimeError("the page listed %d rows" % rows)
    return took


def main():
    if len(sys.argv) not in (4, 5):
        sys.exit(__doc__)
    web, tool, modules = sys.argv[1], os.path.abspath(sys.argv[2]), os.path.abspath(sys.argv[3])
    runs = int(sys.argv[4]) if len(sys.argv) == 5 else 5
    root = tempfile.mkdtemp(prefix="velkor-list-bench-")
    for name in os.listdir(web):
        shutil.copy(os.path.join(web, name), root)
    folder = os.path.join(root, "cup")
    paths = make_folder(tool, folder)
    site = browser.Server(root, "127.0.3.4")
    chromium = browser.Browser()
    timings = {"native": [], "jssuh": [], "node": [], "page": []}
    try:
        for run in range(runs + 1):
            native = native_ms(tool, folder)
            read, node = jssuh_ms(modules, paths)
            page = page_ms(chromium, site.origin + "/index.html", folder)
            if run == 0:
                print("first run (not counted): native %.0f ms, jssuh %.0f ms, page %.0f ms" % (native, read["ms"], page))
                print("jssuh read %d headers and %d commands of %d files (%d errors)" %
                      (read["headers"], read["actions"], read["files"], read["errors"]))
                continue
            timings["native"].append(native)
            timings["jssuh"].append(read["ms"])
            timings["node"].append(node)
            timings["page"].append(page)
    finally:
        chromium.close()
        site.close()
        shutil.rmtree(root, ignore_errors=True)
    median = {k: statistics.median(v) for k, v in timings.items()}
    print("%d replays in ten folders, %d runs, medians in ms" % (FILES, runs))
    print("  native  velkor-rwt list --json                 %9.1f" % median["native"])
    print("  jssuh   headers and commands, in Node          %9.1f  (%.1f with Node's start)" % (median["jssuh"], median["node"]))
    print("  page    folder dropped, table done             %9.1f" % median["page"])
    print("  ratio   jssuh / native                         %9.2f" % (median["jssuh"] / median["native"]))
    print("  ratio   page / native                          %9.2f" % (median["page"] / median["native"]))


if __name__ == "__main__":
    main()
