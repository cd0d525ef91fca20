#!/usr/bin/python3
"""Checks the web build's storage and HTTP in headless Chromium against a running game server.

    scripts/web-store-check.py --server http://127.0.0.1:8470 [--progress PATH] [--desktop PATH]
    scripts/web-store-check.py --start-server build/release/server/velunor-server --web build/web

The server must serve the web build at /play/ (velunor-server --web build/web); --start-server
starts one of its own on a free port, with a few demo players, for the run. Exit code 77 (a skip,
for ctest) when chromium, python3-websockets or the desktop programs are not there. On one browser
profile: a Khmer stage played by the bot, then the page loaded again and again after the browser
was closed: each run goes on from the level the one before unlocked. The progress file is read
back from the page and from IndexedDB (the same bytes), shown with velunor-progress and compared
with the desktop game's file of the same run (build/release's programs by default). The
page's leaderboard must come through fetch from the server. With storage taken away (no
IndexedDB, then a quota of a few bytes), the game must still play and say so once in its log. Exit code 0 when all holds; each failure is printed.
"""

import argparse
import asyncio
import base64
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import urllib.request

try:
    import websockets
except ImportError:
    websockets = None

DONE = re.compile(r"^velunor: done, exit (-?\d+)$")
HERE = os.path.dirname(os.path.abspath(__file__))
PROGRESS_FILE = "saveddata_dictionary_KM.gd"

# The file as the page's IndexedDB holds it, as base64 (null when missing).
READ_STORED = """
new Promise((resolve) => {
  const folder = Module.velunorDataFolder;
  const opening = indexedDB.open(folder);
  opening.onerror = () => resolve(null);
  opening.onsuccess = () => {
    try {
      const store = opening.result.transaction(['FILE_DATA']).objectStore('FILE_DATA');
      const reading = store.get(folder + '/' + %s);
      reading.onerror = () => resolve(null);
      reading.onsuccess = () => {
        try {
          const stored = reading.result && reading.result.contents;
          if (!stored) return resolve(null);
          const bytes = ArrayBuffer.isView(stored)
              ? new Uint8Array(stored.buffer, stored.byteOffset, stored.byteLength)
              : Uint8Array.from(stored);
          let text = '';
          for (let i = 0; i < bytes.length; i += 0x8000)
            text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
          resolve(btoa(text));
        } catch (e) {
          resolve('failed: ' + e);
        }
      };
    } catch (e) {
      resolve('failed: ' + e);
    }
  };
})
"""

NO_INDEXEDDB = "Object.defineProperty(window, 'indexedDB', {get() { return undefined; }});"


class Browser:
    def __init__(self, profile):
        browser = shutil.which("chromium") or shutil.which("chromium-browser")
        if not browser:
            sys.exit("web-store-check.py: chromium is not installed")
        # A browser that ran on this profile before left its port behind.
        if os.path.exists(os.path.join(profile, "DevToolsActivePort")):
            os.remove(os.path.join(profile, "DevToolsActivePort"))
        self.process = subprocess.Popen(
            [browser, "--headless=new", "--no-sandbox", "--disable-gpu", "--no-first-run",
             "--remote-debugging-port=0", "--user-data-dir=" + profile, "about:blank"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        port_file = os.path.join(profile, "DevToolsActivePort")
        for _ in range(200):
            if self.process.poll() is not None:
                break
            if os.path.exists(port_file):
                with open(port_file) as f:
                    port = f.readline().strip()
                if port:
                    self.port = int(port)
                    return
            time.sleep(0.05)
        self.close()
        sys.exit("web-store-check.py: chromium did not open its debugging port")

    def close(self):
        self.process.terminate()
        try:
            self.process.wait(10)
        except subprocess.TimeoutExpired:
            self.process.kill()


class Page:
    def __init__(self, ws):
        self.ws = ws
        self.ids = iter(range(1, 1 << 30))
        self.lines = []
        self.errors = []

    async def call(self, method, **params):
        id_ = next(self.ids)
        await self.ws.send(json.dumps({"id": id_, "method": method, "params": params}))
        while True:
            message = json.loads(await self.ws.recv())
            if message.get("id") == id_:
                return message.get("result", {})
            self.note(message)

    def note(self, message):
        if message.get("method") != "Runtime.consoleAPICalled":
            return
        call = message["params"]
        line = " ".join(str(a.get("value", a.get("description", ""))) for a in call["args"])
        (self.lines if call["type"] == "log" else self.errors).append(line)

    async def run(self, url, timeout=90):
        """Loads url and waits for its last console line; returns the exit code."""
        self.lines, self.errors = [], []
        await self.call("Page.navigate", url=url)
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            try:
                raw = await asyncio.wait_for(self.ws.recv(), deadline - time.monotonic())
            except asyncio.TimeoutError:
                break
            self.note(json.loads(raw))
            for line in self.lines[-1:]:
                done = DONE.match(line)
                if done:
                    return int(done.group(1))
        return None

    async def evaluate(self, expression):
        result = await self.call("Runtime.evaluate", expression=expression, awaitPromise=True,
                                 returnByValue=True)
        return result.get("result", {}).get("value")


async def open_page(browser):
    with urllib.request.urlopen(f"http://127.0.0.1:{browser.port}/json/list") as reply:
        pages = [t for t in json.load(reply) if t.get("type") == "page"]
    ws = await websockets.connect(pages[0]["webSocketDebuggerUrl"], max_size=None)
    page = Page(ws)
    await page.call("Runtime.enable")
    await page.call("Page.enable")
    return page


class Checks:
    def __init__(self):
        self.failed = 0

    def expect(self, ok, what, detail=""):
        print(("ok    " if ok else "FAIL  ") + what + (f": {detail}" if detail and not ok else ""))
        if not ok:
            self.failed += 1


def stage_line(lines):
    return next((l for l in lines if re.match(r"^Khmer stage \d+ \(1 of", l)), "")


async def storage_runs(args, checks, profile, work):
    play = args.server.rstrip("/") + "/play/index.html"
    stage_url = play + "?autoplay=1&lang=km&seed=1"
    browser = Browser(profile)
    try:
        page = await open_page(browser)
        code = await page.run(stage_url)
        checks.expect(code == 0, "first run ends with exit 0", f"{code} {page.errors[-3:]}")
        first = stage_line(page.lines)
        checks.expect(first.startswith("Khmer stage 1 "), "first run plays stage 1", first)
        exported = await page.evaluate(f"Module.velunorExportFile('{PROGRESS_FILE}')")
        stored = await page.evaluate(READ_STORED % json.dumps(PROGRESS_FILE))
        checks.expect(exported is not None and exported == stored,
                      "the progress file in IndexedDB is the one the game wrote")
        if exported:
            path = os.path.join(work, PROGRESS_FILE)
            with open(path, "wb") as f:
                f.write(base64.b64decode(exported))
            shown = subprocess.run([args.progress, "show", path], capture_output=True, text=True)
            checks.expect(shown.returncode == 0, "velunor-progress reads the page's file",
                          shown.stderr.strip())
            print("      " + "\n      ".join(shown.stdout.strip().splitlines()[:12]))
            # The desktop game's file of the same run, byte for byte.
            desktop_dir = os.path.join(work, "desktop")
            subprocess.run([args.desktop, "--headless", "--autoplay", "1", "--lang", "km",
                            "--seed", "1", "--data-dir", desktop_dir], capture_output=True)
            with open(os.path.join(desktop_dir, PROGRESS_FILE), "rb") as f:
                same = f.read() == base64.b64decode(exported)
            checks.expect(same, "it is the desktop game's file of the same run, byte for byte")

        code = await page.run(stage_url)
        second = stage_line(page.lines)
        checks.expect(code == 0 and second.startswith("Khmer stage 2 "),
                      "after a reload the bot goes on at stage 2", second)
        await page.ws.close()
    finally:
        browser.close()

    # The browser closed and opened again on the same profile.
    browser = Browser(profile)
    try:
        page = await open_page(browser)
        code = await page.run(stage_url)
        third = stage_line(page.lines)
        checks.expect(code == 0 and third.startswith("Khmer stage 3 "),
                      "after the browser was closed the bot goes on at stage 3", third)

        code = await page.run(play + "?leaderboard&lang=km&verbose=1")
        rows = [l for l in page.lines if l.startswith("#")]
        checks.expect(code == 0 and rows, "the leaderboard comes through fetch",
                      f"exit {code}, {page.errors[-3:]}")
        print("      " + "\n      ".join(rows[:5]))
        # Each player's picture decoded by the browser, shrunk and cut round as on the desktop.
        pictures = [l.split("\t")[-1] for l in rows]
        checks.expect(rows and all(p == "200x200" for p in pictures),
                      "every row shows its player's 200x200 picture", " ".join(pictures))
        asked = any("results respone" in l for l in page.errors)
        checks.expect(asked, "the log shows the server's reply, parsed")
        await page.ws.close()
    finally:
        browser.close()


async def refused_runs(args, checks, profile):
    play = args.server.rstrip("/") + "/play/index.html?autoplay=1&lang=km&seed=1&verbose=1"
    browser = Browser(profile)
    try:
        page = await open_page(browser)
        await page.call("Page.addScriptToEvaluateOnNewDocument", source=NO_INDEXEDDB)
        code = await page.run(play)
        said = [l for l in page.errors if "Progress is not kept" in l]
        checks.expect(code == 0 and len(said) == 1,
                      "without IndexedDB the game plays and logs it once", f"{code} {said}")
        await page.ws.close()
    finally:
        browser.close()


async def full_runs(args, checks, profile):
    play = args.server.rstrip("/") + "/play/index.html?autoplay=2&lang=km&seed=1&verbose=1"
    browser = Browser(profile)
    try:
        page = await open_page(browser)
        origin = args.server.rstrip("/")
        result = await page.call("Storage.overrideQuotaForOrigin", origin=origin, quotaSize=16)
        code = await page.run(play)
        said = [l for l in page.errors if "Progress is not kept" in l]
        checks.expect(code == 0 and len(said) == 1,
                      "with a full quota the game plays and logs it once",
                      f"{code} {said} {result}")
        await page.ws.close()
    finally:
        browser.close()


def start_server(program, web, work):
    """velunor-server on a free port with a few players; returns (process, its address)."""
    db = "sqlite:" + os.path.join(work, "players.sqlite")
    subprocess.run([program, "seed", "5", "--db", db], check=True, capture_output=True)
    import socket
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        port = probe.getsockname()[1]
    process = subprocess.Popen([program, "--listen", f"127.0.0.1:{port}", "--db", db, "--web", web],
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    address = f"http://127.0.0.1:{port}"
    for _ in range(100):
        try:
            urllib.request.urlopen(address + "/play/index.html").close()
            return process, address
        except OSError:
            time.sleep(0.1)
    process.kill()
    sys.exit("web-store-check.py: the game server did not start")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--server")
    parser.add_argument("--start-server", metavar="VELUNOR_SERVER")
    parser.add_argument("--web", help="the web build's folder, for --start-server")
    parser.add_argument("--progress",
                        default=os.path.join(HERE, "..", "build", "release", "app",
                                             "velunor-progress"))
    parser.add_argument("--desktop",
                        default=os.path.join(HERE, "..", "build", "release", "app", "velunor"))
    args = parser.parse_args()
    if not args.server and not (args.start_server and args.web):
        parser.error("give --server, or --start-server with --web")
    needed = [args.progress, args.desktop] + ([args.start_server] if args.start_server else [])
    missing = [p for p in needed if not os.access(p, os.X_OK)]
    if missing or websockets is None or not (shutil.which("chromium") or
                                             shutil.which("chromium-browser")):
        print("web-store-check.py: needs chromium, python3-websockets and " +
              (", ".join(missing) or "the desktop programs") + " (skipped)", file=sys.stderr)
        sys.exit(77)
    checks = Checks()
    work = tempfile.mkdtemp(prefix="velunor-store-check-")
    server = None
    if args.start_server:
        server, args.server = start_server(args.start_server, args.web, work)
    try:
        asyncio.run(storage_runs(args, checks, os.path.join(work, "profile"), work))
        asyncio.run(refused_runs(args, checks, os.path.join(work, "refused")))
        asyncio.run(full_runs(args, checks, os.path.join(work, "full")))
    finally:
        if server:
            server.terminate()
            server.wait(10)
        shutil.rmtree(work, ignore_errors=True)
    sys.exit(1 if checks.failed else 0)


if __name__ == "__main__":
    main()
