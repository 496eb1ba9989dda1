#!/usr/bin/env python3
"""The web checker against velkor-rwt on an hour's replay with first-person data.

usage: web_checker.py WEB_DIR VELKOR_RWT [RUNS]

The replay: the test fixture with an hour of records (82 800 frames, one position record a frame,
a chat line every 165 frames), made as the web checker's test makes it. Native: velkor-rwt show
--json and velkor-rwt picture -o - on the file, as two processes (wall time). Page: in headless
Chromium, the replay's bytes (already fetched) checked by the WebAssembly code, its card built and
its picture decoded as an image; and the check alone. Medians of RUNS runs (default 7) after one
run that is not counted (the page compiles its module then).
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "web"))
import browser  # noqa: E402
import replays  # noqa: E402

FETCH = "(async () => { window.benchBytes = new Uint8Array(await (await fetch('hour.rep')).arrayBuffer()); return benchBytes.length; })()"
# Both in milliseconds of the page's clock.
CHECKED_AND_DRAWN = """(async () => {
  results.replaceChildren();
  const start = performance.now();
  await show('hour.rep', benchBytes);
  await results.lastChild.querySelector('img.picture').decode();
  return performance.now() - start;
})()"""
CHECK_ONLY = "(async () => { const start = performance.now(); await check('hour.rep', benchBytes); return performance.now() - start; })()"


def native_ms(tool, path):
    start = time.perf_counter()
    for args in (["show", "--json", path], ["picture", path, "-o", "-"]):
        subprocess.run([tool, *args], stdout=subprocess.DEVNULL, check=True)
    return (time.perf_counter() - start) * 1000


def main():
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__)
    web, tool = sys.argv[1], os.path.abspath(sys.argv[2])
    runs = int(sys.argv[3]) if len(sys.argv) == 4 else 7
    root = tempfile.mkdtemp(prefix="velkor-web-bench-")
    for name in os.listdir(web):
        shutil.copy(os.path.join(web, name), root)
    path = replays.make_hour(tool, root)
    site = browser.Server(root, "127.0.3.3")
    chromium = browser.Browser()
    try:
        chromium.navigate(site.origin + "/index.html")
        size = chromium.evaluate(FETCH)
        timings = {"native": [], "page": [], "check": []}
        for run in range(runs + 1):
            native, page, check = native_ms(tool, path), chromium.evaluate(CHECKED_AND_DRAWN), chromium.evaluate(CHECK_ONLY)
            if run == 0:
                print("first run (not counted): native %.0f ms, page %.0f ms" % (native, page))
                continue
            timings["native"].append(native)
            timings["page"].append(page)
            timings["check"].append(check)
    finally:
        chromium.close()
        site.close()
        shutil.rmtree(root, ignore_errors=True)
    median = {k: statistics.median(v) for k, v in timings.items()}
    print("hour.rep: %d bytes, %d runs, medians in ms" % (size, runs))
    print("  native  velkor-rwt show --json + picture     %8.1f" % median["native"])
    print("  page    checked, shown and picture drawn     %8.1f" % median["page"])
    print("  page    the WebAssembly check alone          %8.1f" % median["check"])
    print("  ratio   page / native                        %8.2f" % (median["page"] / median["native"]))


if __name__ == "__main__":
    main()
