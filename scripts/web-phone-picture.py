#!/usr/bin/python3
"""The README's phone picture: a Khmer round in the web build's page as a phone shows it (412 x
915 CSS pixels at 2.625, touch), its board at rest, written as a PNG 540 pixels wide.

    scripts/web-phone-picture.py [--site build/web/site] [--server .../velunor-server] OUT.png

The bot plays the round velunor-screenshots pictures for the window (seed 2), thinking a while
before each tap so the board is at rest when it is pictured.
"""

import argparse
import base64
import os
import re
import signal
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True
ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "web"))
import cdp  # noqa: E402

WIDTH = 540


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--site", default=os.path.join(ROOT, "build", "web", "site"))
    parser.add_argument("--server",
                        default=os.path.join(ROOT, "build", "release", "server", "velunor-server"))
    parser.add_argument("out")
    args = parser.parse_args()
    work = tempfile.mkdtemp(prefix="velunor-phone-picture-")
    server = subprocess.Popen(
        [args.server, "--listen", "127.0.0.1:0", "--db", "sqlite:" + os.path.join(work, "p.sqlite"),
         "--web", args.site], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    try:
        found = re.match(r"^listening on (http://127\.0\.0\.1:\d+)", server.stdout.readline())
        if not found:
            sys.exit("web-phone-picture.py: the server did not start")
        with cdp.Chromium(timeout=60) as browser:
            page = browser.new_page()
            page.goto(found.group(1) + "/play/?autoplay=1&lang=km&seed=2&think=3&pace=1")
            at_rest = ("(() => { const r = Module.velunorTiles && Module.velunorTiles();"
                       " return r && !r.swapping && r.tiles.length >= 2 &&"
                       " !Module.velunorFind('StartCanvas/ButtonStart') && JSON.stringify(r); })()")
            deadline, seen = time.monotonic() + 120, None
            while time.monotonic() < deadline:
                now = page.evaluate(at_rest)
                if now and now == seen:
                    break
                seen = now
                time.sleep(0.3)
            else:
                sys.exit("web-phone-picture.py: the round's board did not come to rest")
            metrics = cdp.PHONE
            scale = WIDTH / (metrics["width"] * metrics["deviceScaleFactor"])
            data = page.call("Page.captureScreenshot", format="png", clip={
                "x": 0, "y": 0, "width": metrics["width"], "height": metrics["height"],
                "scale": scale})["data"]
        with open(args.out, "wb") as f:
            f.write(base64.b64decode(data))
    finally:
        server.send_signal(signal.SIGTERM)
        server.wait(10)


if __name__ == "__main__":
    main()
