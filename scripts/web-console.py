#!/usr/bin/python3
"""Opens the web build's page in headless Chromium and prints what its console says.

    scripts/web-console.py [--build build/web] [--timeout 60] autoplay=2 lang=km seed=1
    scripts/web-console.py --phone --shot round.png@"word 1:" autoplay=1 lang=km think=2 pace=1
    scripts/web-console.py --phone --tap 206,600@2 --shot menu.png@4s --until-shots

Serves the build folder on a local port, loads index.html with the given query, prints each
console line the page logs until its last one ("velunor: done, exit N") and exits with that N
(134 when the page says the game aborted, 3 when it never said it was done). --phone shows the
page as a phone does (412 x 915 CSS pixels at a ratio of 2.625, mobile, touch). --shot
FILE@WHEN writes a PNG of the page: WHEN is seconds after the page loaded ("4s") or a text the
console says (the picture is taken --shot-delay seconds later); --tap X,Y@SECONDS touches the
page at that CSS point, --eval SCRIPT@SECONDS runs a script in it (history.back() is the
phone's back key); --clip X,Y,W,H pictures only that part of the page;
--metrics FROM,TO says how busy the main thread was between two times, --throttle N slows the
CPU N times; --until-shots ends once every picture is written (exit 0). Needs
Debian's chromium and python3-websockets (for Debian's own python3, which the first line names).
"""

import argparse
import asyncio
import base64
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


PHONE = {"width": 412, "height": 915, "deviceScaleFactor": 2.625, "mobile": True}


def parse_when(text):
    """"4s" -> 4.0 seconds; anything else is a console text to wait for."""
    if re.fullmatch(r"\d+(\.\d+)?s", text):
        return float(text[:-1]), None
    return None, text


async def read_console(port, url, args):
    with urllib.request.urlopen(f"http://127.0.0.1:{port}/json/list") as reply:
        pages = [t for t in json.load(reply) if t.get("type") == "page"]
    async with websockets.connect(pages[0]["webSocketDebuggerUrl"], max_size=None) as ws:
        ids = iter(range(1, 1 << 30))
        replies = {}

        async def send(method, **params):
            number = next(ids)
            await ws.send(json.dumps({"id": number, "method": method, "params": params}))
            return number

        # What to do and when (seconds after the navigation): pictures and taps.
        actions = []
        waiting = []  # pictures waiting for a console text: (text, file)
        clip = {}
        if args.clip:
            x, y, w, h = (float(v) for v in args.clip.split(","))
            clip = {"clip": {"x": x, "y": y, "width": w, "height": h, "scale": 1}}
        for shot in args.shot:
            file, _, when = shot.rpartition("@")
            seconds, text = parse_when(when)
            if text is None:
                actions.append((seconds, "shot", file))
            else:
                waiting.append((text, file))
        for tap in args.tap:
            point, _, when = tap.partition("@")
            x, y = (float(v) for v in point.split(","))
            actions.append((float(when or 0), "tap", (x, y)))
        for script in args.eval:
            code, _, when = script.rpartition("@")
            actions.append((float(when or 0), "eval", code))
        if args.metrics:
            first, last = (float(v) for v in args.metrics.split(","))
            actions.append((first, "metrics", "from"))
            actions.append((last, "metrics", "to"))
        metrics = {}  # request id -> "from" / "to"
        sampled = {}
        shots_left = len(args.shot)

        await send("Runtime.enable")
        if args.metrics:
            await send("Performance.enable", timeDomain="threadTicks")
        if args.throttle:
            await send("Emulation.setCPUThrottlingRate", rate=args.throttle)
        if args.phone:
            metrics = {**PHONE, "deviceScaleFactor": args.ratio or PHONE["deviceScaleFactor"]}
            if args.landscape:
                metrics.update(width=PHONE["height"], height=PHONE["width"],
                               screenOrientation={"type": "landscapePrimary", "angle": 90})
            await send("Emulation.setDeviceMetricsOverride", **metrics)
            await send("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=5)
        await send("Page.navigate", url=url)
        start = time.monotonic()
        deadline = start + args.timeout
        pending_shots = {}  # request id -> file
        while time.monotonic() < deadline:
            now = time.monotonic() - start
            actions.sort(key=lambda a: a[0])
            while actions and actions[0][0] <= now:
                _, kind, what = actions.pop(0)
                if kind == "shot":
                    pending_shots[await send("Page.captureScreenshot", format="png", **clip)] = what
                elif kind == "metrics":
                    metrics[await send("Performance.getMetrics")] = (what, time.monotonic())
                elif kind == "eval":
                    await send("Runtime.evaluate", expression=what)
                else:
                    point = [{"x": what[0], "y": what[1], "id": 1}]
                    await send("Input.dispatchTouchEvent", type="touchStart", touchPoints=point)
                    await asyncio.sleep(0.08)
                    await send("Input.dispatchTouchEvent", type="touchEnd", touchPoints=[])
            wait = deadline - time.monotonic()
            if actions:
                wait = min(wait, max(0.01, actions[0][0] - (time.monotonic() - start)))
            try:
                raw = await asyncio.wait_for(ws.recv(), max(wait, 0.01))
            except asyncio.TimeoutError:
                continue
            message = json.loads(raw)
            if message.get("id") in metrics:
                which, at = metrics.pop(message["id"])
                values = {m["name"]: m["value"] for m in message["result"]["metrics"]}
                sampled[which] = (at, values)
                if which == "to" and "from" in sampled:
                    (t0, a), (t1, b) = sampled["from"], sampled["to"]
                    frames = (t1 - t0) * 60
                    task = (b["TaskDuration"] - a["TaskDuration"]) * 1000
                    script = (b["ScriptDuration"] - a["ScriptDuration"]) * 1000
                    print(f"web-console.py: {t1 - t0:.1f} s: main thread busy {task:.0f} ms "
                          f"({task / frames:.2f} ms a 60 Hz frame), script {script:.0f} ms "
                          f"({script / frames:.2f} ms a frame)", file=sys.stderr)
                continue
            if message.get("id") in pending_shots:
                file = pending_shots.pop(message["id"])
                with open(file, "wb") as f:
                    f.write(base64.b64decode(message["result"]["data"]))
                print(f"web-console.py: wrote {file}", file=sys.stderr)
                shots_left -= 1
                if args.until_shots and shots_left == 0:
                    return 0
                continue
            if message.get("method") == "Runtime.exceptionThrown":
                details = message["params"]["exceptionDetails"]
                print("web-console.py: page error: " +
                      details.get("exception", {}).get("description", details.get("text", "")),
                      file=sys.stderr)
            if message.get("method") != "Runtime.consoleAPICalled":
                continue
            call = message["params"]
            line = " ".join(str(a.get("value", a.get("description", ""))) for a in call["args"])
            for text, file in list(waiting):
                if text in line:
                    waiting.remove((text, file))
                    actions.append((time.monotonic() - start + args.shot_delay, "shot", file))
            if call["type"] != "log":
                print(line, file=sys.stderr)
                if line.startswith(ABORTED):
                    return 134
                continue
            print(line, flush=True)
            done = DONE.match(line)
            if done and not (args.until_shots and shots_left):
                return int(done.group(1))
    print("web-console.py: the page did not finish in time", file=sys.stderr)
    return 3


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(os.path.dirname(__file__), "..",
                                                        "build", "web"))
    parser.add_argument("--timeout", type=float, default=60)
    parser.add_argument("--phone", action="store_true", help="a phone's screen and touch")
    parser.add_argument("--ratio", type=float, help="the phone's device-pixel ratio (2.625)")
    parser.add_argument("--landscape", action="store_true", help="the phone turned on its side")
    parser.add_argument("--shot", action="append", default=[], metavar="FILE@WHEN")
    parser.add_argument("--shot-delay", type=float, default=1.0)
    parser.add_argument("--tap", action="append", default=[], metavar="X,Y@SECONDS")
    parser.add_argument("--eval", action="append", default=[], metavar="SCRIPT@SECONDS",
                        help="runs the script in the page then, e.g. history.back()@5")
    parser.add_argument("--until-shots", action="store_true")
    parser.add_argument("--metrics", metavar="FROM,TO",
                        help="the main thread's busy time between two times (seconds)")
    parser.add_argument("--throttle", type=float, help="CPU throttling rate (4: a mid-range phone)")
    parser.add_argument("--clip", metavar="X,Y,W,H", help="only this part of the page (CSS px)")
    parser.add_argument("query", nargs="*", help="name=value pairs of the page's address")
    args = parser.parse_args()
    query = urllib.parse.urlencode([tuple((q.split("=", 1) + [""])[:2]) for q in args.query])

    server = serve(os.path.abspath(args.build))
    profile = tempfile.mkdtemp(prefix="velunor-chromium-")
    process, port = start_chromium(profile)
    try:
        url = f"http://127.0.0.1:{server.server_address[1]}/index.html?{query}"
        code = asyncio.run(read_console(port, url, args))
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
