#!/usr/bin/python3
"""Measures the web build's budgets in headless Chromium, as a phone shows the page (412 x 915
CSS pixels at 2.625, mobile, touch), the site served by velunor-server --web:

    scripts/web-budgets.py [--site build/web/site] [--server build/release/server/velunor-server]
                           [--gpu] [--seconds 5]

  first visit     bytes the page's requests transferred on a fresh profile (compressed as
                  sent: wasm, script, fonts, pages), budget 1.5 MB
  first frame     milliseconds from the navigation to the first frame reaching the canvas (the
                  page's "velunor-first-frame" mark), budget 1000
  Khmer round     main-thread milliseconds a drawn frame costs at 4x CPU throttling, the bot
                  watching a Khmer round at rest (the timer ring moves), budget 4
  idle menu       frames drawn and the main thread's share of the time on the English start
                  menu left alone: none drawn (the page sends no frame that looks as the last)
                  and at most 5 %

--gpu runs Chromium's GPU path on SwiftShader (canvas raster off the main thread, as on a
phone with a GPU) instead of --disable-gpu's software canvas. Prints one line a budget and
exits 1 when one is over. Not part of ./test.sh: the figures depend on the machine.
"""

import argparse
import os
import re
import signal
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(ROOT, "tests", "web"))
import cdp  # noqa: E402

FIRST_VISIT_BYTES = 1.5e6
FIRST_FRAME_MS = 1000
ROUND_FRAME_MS = 4
# Nothing drawn, and the engine's steps that find nothing changed (a few per cent: each
# animation frame still wakes the wasm, steps and paints into the command buffer to compare).
IDLE_SHARE = 0.05


def start_server(binary, site, work):
    process = subprocess.Popen(
        [binary, "--listen", "127.0.0.1:0", "--db", "sqlite:" + os.path.join(work, "p.sqlite"),
         "--web", site], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    found = re.match(r"^listening on (http://127\.0\.0\.1:\d+)", process.stdout.readline())
    if not found:
        process.kill()
        sys.exit("web-budgets.py: the server did not start")
    return process, found.group(1) + "/play/"


def wait_for(page, expression, timeout=60):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = page.evaluate(expression)
        if value:
            return value
        time.sleep(0.05)
    raise cdp.CdpTimeout(f"{expression} did not hold within {timeout} s")


def task_seconds(page):
    return page.metrics()["TaskDuration"]


def first_visit(browser, url):
    """Bytes transferred and the first frame's time after the navigation, on a fresh profile."""
    page = browser.new_page()
    sizes = {}
    original = page._on_event

    def on_event(method, params):
        if method == "Network.responseReceived":
            sizes.setdefault(params["requestId"], [params["response"]["url"], 0])
        elif method == "Network.loadingFinished" and params["requestId"] in sizes:
            sizes[params["requestId"]][1] = params["encodedDataLength"]
        original(method, params)

    page.connection.on_event = on_event
    page.call("Network.enable")
    page.call("Network.setCacheDisabled", cacheDisabled=True)
    page.goto(url)
    first = wait_for(page, "(performance.getEntriesByName('velunor-first-frame')[0] || {}).startTime")
    time.sleep(1)  # what the page still loads after its first frame counts too
    page.evaluate("1")  # reads the events that came meanwhile
    total = sum(size for _, size in sizes.values())
    files = sorted(((size, url.rsplit("/", 1)[-1]) for url, size in sizes.values()), reverse=True)
    page.close()
    return total, first, files


def round_frame(browser, url, seconds):
    """Main-thread ms per drawn frame of a Khmer round at 4x throttling."""
    page = browser.new_page()
    # The bot thinks before each tap: the round stays on screen, its timer ring turning.
    page.goto(url + "?level=1&autoplay&lang=km&seed=2&think=60&pace=1")
    wait_for(page, "Module.velunorFind && !Module.velunorFind('StartCanvas/ButtonStart') &&"
                   " Module.velunorTiles().tiles.length > 0", timeout=120)
    time.sleep(0.5)
    page.throttle_cpu(4)
    time.sleep(0.5)
    # The sampling profiler tells the page's own script and wasm from what Chromium does
    # outside them ("(program)": mostly the canvas's raster on the software path).
    page.call("Profiler.enable")
    page.call("Profiler.setSamplingInterval", interval=500)
    page.call("Profiler.start")
    # The browser's animation frames, counted beside the game's (which wakes on each).
    page.evaluate("window.velunorTicks = 0;"
                  " (function tick() { ++velunorTicks; requestAnimationFrame(tick); })()")
    busy, frames = task_seconds(page), page.evaluate("Module.velunorFramesDrawn")
    ticks = page.evaluate("velunorTicks")
    time.sleep(seconds)
    busy, frames = task_seconds(page) - busy, page.evaluate("Module.velunorFramesDrawn") - frames
    ticks = page.evaluate("velunorTicks") - ticks
    profile = page.call("Profiler.stop")["profile"]
    page.throttle_cpu(1)
    page.close()
    hits = {"own": 0, "other": 0}
    for node in profile["nodes"]:
        name = node["callFrame"]["functionName"]
        if name == "(idle)":
            continue
        hits["other" if name in ("(program)", "(garbage collector)") else "own"] += \
            node.get("hitCount", 0)
    own = hits["own"] / max(1, hits["own"] + hits["other"])
    # Per frame drawn (the budget's), and per animation frame: on a slow GPU path fewer frames
    # are drawn than animation frames come, each of which steps the engine all the same.
    per_frame = 1000 * busy / max(1, frames)
    return per_frame, per_frame * own, frames / seconds, 1000 * busy / max(1, ticks)


def idle_menu(browser, url, seconds):
    """The main thread's share of the time on an untouched start menu, and frames drawn."""
    page = browser.new_page()
    page.goto(url)
    box = wait_for(page, "Module.velunorFind && Module.velunorFind('LanguagePanel/EnglishButton')")
    page.tap(box["x"], box["y"])
    wait_for(page, "Module.velunorFind('CanvasMenu/PlayButton')")
    time.sleep(2)  # the menu's entrance settles
    busy, frames = task_seconds(page), page.evaluate("Module.velunorFramesDrawn")
    time.sleep(seconds)
    busy, frames = task_seconds(page) - busy, page.evaluate("Module.velunorFramesDrawn") - frames
    page.close()
    return busy / seconds, frames


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--site", default=os.path.join(ROOT, "build", "web", "site"))
    parser.add_argument("--server",
                        default=os.path.join(ROOT, "build", "release", "server", "velunor-server"))
    parser.add_argument("--gpu", action="store_true",
                        help="Chromium's GPU path on SwiftShader instead of the software canvas")
    parser.add_argument("--seconds", type=float, default=5)
    args = parser.parse_args()
    args_gpu = []
    if args.gpu:
        cdp.FLAGS[:] = [f for f in cdp.FLAGS if f != "--disable-gpu"]
        args_gpu = ["--use-angle=swiftshader", "--enable-unsafe-swiftshader"]
    work = tempfile.mkdtemp(prefix="velunor-budgets-")
    server, url = start_server(args.server, args.site, work)
    over = []
    try:
        with cdp.Chromium(args=args_gpu, timeout=60) as browser:
            total, first, files = first_visit(browser, url)
            print(f"first visit: {total / 1e6:.3f} MB transferred (budget 1.5 MB): " +
                  ", ".join(f"{name} {size / 1e3:.0f} kB" for size, name in files if size > 2000))
            print(f"first frame: {first:.0f} ms after the navigation (budget {FIRST_FRAME_MS} ms)")
            per_frame, own, rate, per_tick = round_frame(browser, url, args.seconds)
            print(f"Khmer round: {per_frame:.2f} ms of main thread a drawn frame at 4x throttling, "
                  f"{own:.2f} ms of it in the page's script, wasm and canvas calls "
                  f"({rate:.0f} frames/s drawn; "
                  f"{per_tick:.2f} ms an animation frame; budget {ROUND_FRAME_MS} ms)"
                  + (" [GPU: SwiftShader]" if args.gpu else " [software canvas]"))
            share, idle_frames = idle_menu(browser, url, args.seconds)
            print(f"idle menu: {100 * share:.2f} % main thread, {idle_frames} frames drawn in "
                  f"{args.seconds:.0f} s (budget near 0)")
        over += ["first visit"] if total > FIRST_VISIT_BYTES else []
        over += ["first frame"] if first > FIRST_FRAME_MS else []
        over += ["Khmer round"] if per_frame > ROUND_FRAME_MS else []
        over += ["idle menu"] if share > IDLE_SHARE or idle_frames else []
    finally:
        server.send_signal(signal.SIGTERM)
        server.wait(10)
    if over:
        print("over budget: " + ", ".join(over))
    sys.exit(1 if over else 0)


if __name__ == "__main__":
    main()
