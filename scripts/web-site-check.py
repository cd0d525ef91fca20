#!/usr/bin/python3
"""Plays the web build's site as a phone's browser gets it from velunor-server, online and off.

    scripts/web-site-check.py [--site build/web/site] [--server build/release/server/velunor-server]
                              [--rebuild COMMAND] [--transfers]

A copy of the site is served by the game server at /play/ and opened in headless Chromium with a
fresh profile; each start is the bot's run ?autoplay=1&lang=en&seed=1, which must end with
"velunor: done, exit 0" on the console:

  1. first visit: the browser finds the site installable (its manifest and icons), the service
     worker installs and keeps the whole site in the cache of the site's build id; the bytes the visit transferred are counted against the budget of 1.5 MB;
  2. the server stopped: the page and the game still start from the cache, and a picture from
     the game server (/graph/...) is not answered from it;
  3. a new build (a changed page and a new build id, or with --rebuild what COMMAND makes: the
     site itself is served then, not a copy), the server back: the next start installs it, the
     older build's cache is dropped;
  4. the server stopped again: the new build starts offline.

Prints what it checked, the site's files and the first visit's transfers (each with
--transfers); exit code 0 when all held, 1 otherwise, 77 (a skip, for ctest) without Chromium,
python3-websockets or the server (1 with VELUNOR_WEB_TESTS_REQUIRED=1). Needs Debian's chromium and python3-websockets (for Debian's
own python3, which the first line names).
"""

import argparse
import asyncio
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import urllib.request

try:
    import websockets
except ImportError:
    websockets = None

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
QUERY = "?autoplay=1&lang=en&seed=1"
DONE = re.compile(r"^velunor: done, exit (-?\d+)$")
BUDGET = 1_500_000
CHANGED = "<!-- a later build -->"


class Failed(Exception):
    pass


class Server:
    """velunor-server serving a folder at /play/, stopped and started again on one port."""

    def __init__(self, binary, site, work):
        self.binary, self.site, self.work = binary, site, work
        self.port = 0
        self.process = None

    def start(self):
        self.process = subprocess.Popen(
            [self.binary, "--listen", f"127.0.0.1:{self.port}", "--db",
             "sqlite:" + os.path.join(self.work, "players.sqlite"), "--web", self.site],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        line = self.process.stdout.readline()
        found = re.match(r"^listening on http://127\.0\.0\.1:(\d+)", line)
        if not found:
            raise Failed("the server did not start: " + line.strip())
        self.port = int(found.group(1))

    def stop(self):
        if self.process:
            self.process.send_signal(signal.SIGTERM)
            self.process.wait(10)
            self.process = None


class Page:
    """One page of Chromium over the DevTools protocol, with its console and its transfers."""

    def __init__(self, ws):
        self.ws = ws
        self.ids = iter(range(1, 1 << 30))
        self.replies = {}
        self.console = []
        self.transferred = {}  # request id → (url, bytes), the page's and its workers'
        self.urls = {}

    async def send(self, method, session=None, **params):
        number = next(self.ids)
        message = {"id": number, "method": method, "params": params}
        if session:
            message["sessionId"] = session
        await self.ws.send(json.dumps(message))
        while number not in self.replies:
            await self.pump(30)
        reply = self.replies.pop(number)
        if "error" in reply:
            raise Failed(f"{method}: {reply['error']}")
        return reply.get("result", {})

    async def post(self, method, session):
        """Sends without waiting for the answer (from within pump)."""
        await self.ws.send(json.dumps({"id": next(self.ids), "method": method, "params": {},
                                       "sessionId": session}))

    async def pump(self, timeout):
        message = json.loads(await asyncio.wait_for(self.ws.recv(), timeout))
        if "id" in message:
            self.replies[message["id"]] = message
            return
        method, params = message.get("method"), message.get("params", {})
        session = message.get("sessionId", "")
        if method == "Runtime.consoleAPICalled":
            self.console.append(" ".join(str(a.get("value", a.get("description", "")))
                                         for a in params["args"]))
        elif method == "Target.attachedToTarget":
            # The service worker's own requests (its copy of the site) count as well.
            await self.post("Network.enable", params["sessionId"])
        elif method == "Network.requestWillBeSent":
            self.urls[session + params["requestId"]] = params["request"]["url"]
        elif method == "Network.loadingFinished":
            key = session + params["requestId"]
            self.transferred[key] = (self.urls.get(key, "?"), params["encodedDataLength"])

    async def wait_for(self, what, test, timeout=60):
        deadline = time.monotonic() + timeout
        while not test():
            left = deadline - time.monotonic()
            if left <= 0:
                raise Failed(f"{what} did not happen in {timeout} s; the console said: " +
                             " | ".join(self.console[-5:]))
            try:
                await self.pump(min(left, 0.25))
            except asyncio.TimeoutError:
                pass

    async def evaluate(self, expression):
        result = await self.send("Runtime.evaluate", expression=expression, awaitPromise=True,
                                 returnByValue=True)
        if "exceptionDetails" in result:
            raise Failed(f"{expression}: {result['exceptionDetails'].get('text')}")
        return result["result"].get("value")

    async def poll(self, what, expression, expected, timeout=30):
        deadline = time.monotonic() + timeout
        while True:
            value = await self.evaluate(expression)
            if value == expected:
                return
            if time.monotonic() > deadline:
                raise Failed(f"{what}: {expression} gave {value!r}, not {expected!r}")
            await asyncio.sleep(0.2)

    async def start_game(self, url, what):
        """Navigates to the game and waits for the bot's last line."""
        since = len(self.console)
        await self.send("Page.navigate", url=url)
        await self.wait_for(what, lambda: any(DONE.match(line) for line in self.console[since:]))
        done = next(DONE.match(line) for line in self.console[since:] if DONE.match(line))
        if done.group(1) != "0":
            raise Failed(f"{what}: the game ended with exit {done.group(1)}")


CACHES = "caches.keys()"
CACHED_URLS = ("caches.keys().then((keys) => Promise.all(keys.map((k) => caches.open(k)"
               ".then((c) => c.keys())))).then((all) => all.flat().map((r) => r.url))")


def build_id(site):
    with open(os.path.join(site, "build-id.txt")) as f:
        return f.read().strip()


def precache_count(site):
    with open(os.path.join(site, "sw.js")) as f:
        return len(re.findall(r"^  '[^']+',$", f.read(), re.M))


def sizes(site):
    """name → (raw bytes, gzip bytes or None, brotli bytes or None) of what the site serves."""
    rows = {}
    for name in sorted(os.listdir(site)):
        if name.endswith((".gz", ".br")):
            continue
        path = os.path.join(site, name)
        packed = [os.path.getsize(path + s) if os.path.exists(path + s) else None
                  for s in (".gz", ".br")]
        rows[name] = (os.path.getsize(path), *packed)
    return rows


def make_later_build(site):
    """What a rebuild with a changed page leaves: another page and, with it, another build id."""
    page = os.path.join(site, "index.html")
    with open(page) as f:
        html = f.read()
    with open(page, "w") as f:
        f.write(html.replace("</head>", CHANGED + "\n</head>", 1))
    for compressed in (page + ".gz", page + ".br"):
        if os.path.exists(compressed):
            os.remove(compressed)
    old = build_id(site)
    new = old[::-1]
    worker = os.path.join(site, "sw.js")
    with open(worker) as f:
        text = f.read()
    with open(worker, "w") as f:
        f.write(text.replace(f"'{old}'", f"'{new}'", 1))
    for compressed in (worker + ".gz", worker + ".br"):
        if os.path.exists(compressed):
            os.remove(compressed)
    with open(os.path.join(site, "build-id.txt"), "w") as f:
        f.write(new + "\n")
    return new


async def check(port, server, site, rebuild, report):
    with urllib.request.urlopen(f"http://127.0.0.1:{port}/json/list") as reply:
        target = next(t for t in json.load(reply) if t.get("type") == "page")
    async with websockets.connect(target["webSocketDebuggerUrl"], max_size=None) as ws:
        page = Page(ws)
        for domain in ("Runtime", "Page", "Network"):
            await page.send(domain + ".enable")
        await page.send("Target.setAutoAttach", autoAttach=True, waitForDebuggerOnStart=False,
                        flatten=True)
        origin = f"http://127.0.0.1:{server.port}"
        url = f"{origin}/play/{QUERY}"

        first = build_id(site)
        await page.start_game(url, "the first visit's game")
        await page.evaluate("navigator.serviceWorker.ready.then((r) => r.active.scriptURL)")
        await page.poll("the first build's cache", CACHES, [f"velunor-{first}"])
        await page.poll("the whole site in the cache",
                        f"caches.open('velunor-{first}').then((c) => c.keys()).then((k) => k.length)",
                        precache_count(site))
        first_visit = dict(page.transferred)
        manifest = await page.send("Page.getAppManifest")
        problems = [e.get("message") for e in manifest.get("errors", [])]
        installable = await page.send("Page.getInstallabilityErrors")
        problems += [e.get("errorId") for e in installable.get("installabilityErrors", [])]
        if problems:
            raise Failed("the browser would not install the site: " + "; ".join(problems))
        # The game server's answers are the network's alone.
        await page.evaluate(f"fetch('{origin}/graph/1/picture?type=small').then((r) => r.status)")
        cached = await page.evaluate(CACHED_URLS)
        if any("/play/" not in u for u in cached):
            raise Failed("the service worker kept a request outside the site: " + str(cached))
        report.append(f"1. first visit: the game ran, the site is installable, the worker keeps "
                      f"{len(cached)} files in velunor-{first}")

        server.stop()
        await page.start_game(url, "the game with the server stopped")
        failed = await page.evaluate(f"fetch('{origin}/graph/1/picture?type=small')"
                                     ".then(() => 'answered', () => 'failed')")
        if failed != "failed":
            raise Failed("a picture from the stopped server came from the cache")
        report.append("2. server stopped: the page and the game started from the cache; "
                      "the game server's requests fail as they should")

        if rebuild:
            subprocess.run(rebuild, shell=True, check=True, stdout=subprocess.DEVNULL)
            later = build_id(site)
            if later == first:
                raise Failed(f"{rebuild} left the build id as it was")
        else:
            later = make_later_build(site)
        server.start()
        await page.start_game(url, "the first start after a new build")
        await page.poll("the new build's cache alone", CACHES, [f"velunor-{later}"])
        report.append(f"3. new build {later}: installed on the next start, velunor-{first} "
                      "dropped")

        server.stop()
        await page.start_game(url, "the new build with the server stopped")
        with open(os.path.join(site, "index.html")) as f:
            wanted = f.read()
        shown = await page.evaluate("document.documentElement.outerHTML")
        scripts = [m for m in re.findall(r'src="([^"]+)"', wanted) if m.endswith(".js")]
        if (not rebuild and CHANGED not in shown) or any(m not in shown for m in scripts):
            raise Failed("the offline start did not get the new build's page")
        await page.poll("the new build's cache, offline", CACHES, [f"velunor-{later}"])
        report.append("4. server stopped: the new build's page and game started from the cache")
        return first_visit


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--site", default=os.path.join(ROOT, "build", "web", "site"))
    parser.add_argument("--server",
                        default=os.path.join(ROOT, "build", "release", "server", "velunor-server"))
    parser.add_argument("--rebuild", help="a command that rebuilds the site with a change")
    parser.add_argument("--transfers", action="store_true",
                        help="list the first visit's requests")
    args = parser.parse_args()
    if not os.path.exists(os.path.join(args.site, "index.html")):
        sys.exit(f"web-site-check.py: no site in {args.site} (scripts/web-build.sh makes it)")
    # What may be missing on a machine that builds the site only: a skip for ctest.
    browser = shutil.which("chromium")
    for missing, what in ((not os.path.exists(args.server), f"no server at {args.server}"),
                          (not browser, "no chromium (Debian's chromium package)"),
                          (not websockets, "no python3-websockets")):
        if missing:
            print(f"web-site-check.py: {what} (skipped)", file=sys.stderr)
            sys.exit(1 if os.environ.get("VELUNOR_WEB_TESTS_REQUIRED") == "1" else 77)

    work = tempfile.mkdtemp(prefix="velunor-site-check-")
    site = os.path.abspath(args.site)
    if not args.rebuild:
        site = os.path.join(work, "site")
        shutil.copytree(args.site, site)
    rows = sizes(site)
    server = Server(args.server, site, work)
    profile = os.path.join(work, "profile")
    chromium = None
    report = []
    code = 0
    try:
        server.start()
        chromium = subprocess.Popen(
            [browser, "--headless=new", "--no-sandbox", "--disable-gpu", "--no-first-run",
             "--disable-background-networking", "--remote-debugging-port=0",
             "--user-data-dir=" + profile, "about:blank"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        port_file = os.path.join(profile, "DevToolsActivePort")
        for _ in range(200):
            if os.path.exists(port_file) and open(port_file).readline().strip():
                break
            time.sleep(0.05)
        port = int(open(port_file).readline())
        first_visit = asyncio.run(check(port, server, site, args.rebuild, report))
    except Failed as failure:
        report.append("FAILED: " + str(failure))
        code = 1
        first_visit = None
    finally:
        server.stop()
        if chromium:
            chromium.terminate()
            try:
                chromium.wait(10)
            except subprocess.TimeoutExpired:
                chromium.kill()
        shutil.rmtree(work, ignore_errors=True)

    print("\n".join(report))
    print(f"\n{'file':40} {'bytes':>10} {'gzip':>10} {'brotli':>10}")
    for name, (raw, gz, br) in rows.items():
        print(f"{name:40} {raw:>10} {gz or '-':>10} {br or '-':>10}")
    if first_visit is not None:
        if args.transfers:
            print()
            for url, size in sorted(first_visit.values()):
                print(f"{size:>10}  {url}")
        first_visit = sum(size for _, size in first_visit.values())
        verdict = "within" if first_visit <= BUDGET else "OVER"
        print(f"\nfirst visit transferred {first_visit} bytes (headers included, the service "
              f"worker's copy too): {verdict} the budget of {BUDGET}")
        if first_visit > BUDGET:
            code = 1
    sys.exit(code)


if __name__ == "__main__":
    main()
