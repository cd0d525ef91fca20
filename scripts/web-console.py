#!/usr/bin/python3
"""Opens the web build's page in headless Chromium and prints what its console says.

    scripts/web-console.py [--build build/web] [--timeout 60] autoplay=2 lang=km seed=1

Serves the build folder on a local port, loads index.html with the given query, prints each
console line the page logs until its last one ("velunor: done, exit N") and exits with that N
(134 when the page says the game aborted, 3 when it never said it was done). Needs Debian's chromium and python3-websockets (for
Debian's own python3, which the first line names).
"""

import argparse
import asyncio
import functools
import http.server
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse
import urllib.request

import websockets

DONE = re.compile(r"^velunor: done, exit (-?\d+)$")
ABORTED = "velunor: aborted"


class Quiet(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".js": "text/javascript"}

    def log_message(self, *args):
        pass


def serve(folder):
    handler = functools.partial(Quiet, directory=folder)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def start_chromium(profile):
    browser = shutil.which("chromium") or shutil.which("chromium-browser")
    if not browser:
        sys.exit("web-console.py: chromium is not installed (Debian's chromium package)")
    process = subprocess.Popen(
        [browser, "--headless=new", "--no-sandbox", "--disable-gpu", "--no-first-run",
         "--remote-debugging-port=0", "--user-data-dir=" + profile, "about:blank"],
        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    port_file = os.path.join(profile, "DevToolsActivePort")
    for _ in range(200):
        if os.path.exists(port_file):
            with open(port_file) as f:
                port = f.readline().strip()
            if port:
                return process, int(port)
        time.sleep(0.05)
    process.kill()
    sys.exit("web-console.py: chromium did not open its debugging port")


async def read_console(port, url, timeout):
    with urllib.request.urlopen(f"http://127.0.0.1:{port}/json/list") as reply:
        pages = [t for t in json.load(reply) if t.get("type") == "page"]
    async with websockets.connect(pages[0]["webSocketDebuggerUrl"], max_size=None) as ws:
        ids = iter(range(1, 1 << 30))

        async def send(method, **params):
            await ws.send(json.dumps({"id": next(ids), "method": method, "params": params}))

        await send("Runtime.enable")
        await send("Page.navigate", url=url)
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            try:
                raw = await asyncio.wait_for(ws.recv(), deadline - time.monotonic())
            except asyncio.TimeoutError:
                break
            message = json.loads(raw)
            if message.get("method") == "Runtime.exceptionThrown":
                details = message["params"]["exceptionDetails"]
                print("web-console.py: page error: " +
                      details.get("exception", {}).get("description", details.get("text", "")),
                      file=sys.stderr)
            if message.get("method") != "Runtime.consoleAPICalled":
                continue
            call = message["params"]
            line = " ".join(str(a.get("value", a.get("description", ""))) for a in call["args"])
            if call["type"] != "log":
                print(line, file=sys.stderr)
                if line.startswith(ABORTED):
                    return 134
                continue
            print(line, flush=True)
            done = DONE.match(line)
            if done:
                return int(done.group(1))
    print("web-console.py: the page did not finish in time", file=sys.stderr)
    return 3


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(os.path.dirname(__file__), "..",
                                                        "build", "web"))
    parser.add_argument("--timeout", type=float, default=60)
    parser.add_argument("query", nargs="*", help="name=value pairs of the page's address")
    args = parser.parse_args()
    query = urllib.parse.urlencode([tuple((q.split("=", 1) + [""])[:2]) for q in args.query])

    server = serve(os.path.abspath(args.build))
    profile = tempfile.mkdtemp(prefix="velunor-chromium-")
    process, port = start_chromium(profile)
    try:
        url = f"http://127.0.0.1:{server.server_address[1]}/index.html?{query}"
        code = asyncio.run(read_console(port, url, args.timeout))
    finally:
        process.terminate()
        try:
            process.wait(10)
        except subprocess.TimeoutExpired:
            process.kill()
        server.shutdown()
        shutil.rmtree(profile, ignore_errors=True)
    sys.exit(code)


if __name__ == "__main__":
    main()
