#!/usr/bin/python3
"""Checks the web build's sound in headless Chromium: audio_check.html plays made-up clips through
WebAudio on the engine's frames while this script, over the developer tools, asks for sounds,
touches the page, hides and shows it, and reads what the page's audio graph did.

    scripts/web-audio-check.py [--build build/web] [-v]

Exit code 0 when every check holds, 1 naming the first that failed, 77 without Chromium (Debian's
chromium and python3-websockets, as for scripts/web-console.py).
"""

import argparse
import asyncio
import importlib.util
import json
import os
import shutil
import subprocess
import sys
import tempfile
import urllib.request

import websockets

HERE = os.path.dirname(os.path.abspath(__file__))
spec = importlib.util.spec_from_file_location("web_console", os.path.join(HERE, "web-console.py"))
web_console = importlib.util.module_from_spec(spec)
spec.loader.exec_module(web_console)

ONE_SHOT, PLAY, STOP, VOLUME = range(4)
TUNE, POP = 0, 1


class Failed(Exception):
    pass


class Page:
    def __init__(self, ws, verbose):
        self.ws = ws
        self.ids = iter(range(1, 1 << 30))
        self.log = []
        self.verbose = verbose

    async def call(self, method, **params):
        ident = next(self.ids)
        await self.ws.send(json.dumps({"id": ident, "method": method, "params": params}))
        while True:
            message = json.loads(await asyncio.wait_for(self.ws.recv(), 30))
            if message.get("method") == "Runtime.consoleAPICalled":
                line = " ".join(str(a.get("value", "")) for a in message["params"]["args"])
                self.log.append(line)
                if self.verbose:
                    print("  console: " + line)
            elif message.get("method") == "Runtime.exceptionThrown":
                raise Failed("page error: " + json.dumps(message["params"]["exceptionDetails"]))
            if message.get("id") == ident:
                if "error" in message:
                    raise Failed(f"{method}: {message['error']}")
                return message.get("result", {})

    async def js(self, expression):
        result = await self.call("Runtime.evaluate", expression=expression, awaitPromise=True,
                                 returnByValue=True)
        if "exceptionDetails" in result:
            raise Failed(f"{expression}: {result['exceptionDetails']}")
        return result["result"].get("value")

    async def load(self, url):
        self.log = []
        await self.call("Page.navigate", url=url)
        await self.js("new Promise(r => { const t = () => window.checkReady ? r() : "
                      "setTimeout(t, 20); t(); })")

    async def frames(self, n):
        await self.js(f"new Promise(r => {{ const end = Module._check_frames() + {n}; "
                      f"const t = () => Module._check_frames() >= end ? r() : "
                      f"requestAnimationFrame(t); t(); }})")

    async def sound(self, kind, clip, volume=1.0):
        await self.js(f"Module._check_sound({kind}, {clip}, {volume})")
        await self.frames(2)

    async def stats(self):
        return await self.js("({...velunorAudio.stats, state: velunorAudio.ctx ? "
                             "velunorAudio.ctx.state : 'none', waiting: velunorAudio.voices.size})")

    async def touch(self):
        for kind in ("mousePressed", "mouseReleased"):
            await self.call("Input.dispatchMouseEvent", type=kind, x=5, y=5, button="left",
                            clickCount=1)
        await self.js("new Promise(r => { const t = () => velunorAudio.ctx && "
                      "velunorAudio.ctx.state === 'running' ? r() : setTimeout(t, 20); "
                      "setTimeout(() => r(), 3000); t(); })")
        await self.frames(2)

    async def visibility(self, state):
        await self.js("Object.defineProperty(document, 'visibilityState', {configurable: true, "
                      f"get: () => '{state}'}}); document.dispatchEvent(new Event('visibilitychange'))")
        want = "suspended" if state == "hidden" else "running"
        await self.js("new Promise(r => { const t = () => velunorAudio.ctx.state === "
                      f"'{want}' ? r() : setTimeout(t, 20); setTimeout(() => r(), 3000); t(); }})")
        await self.frames(2)

    def said(self, part):
        return any(part in line for line in self.log)


def expect(what, got, **want):
    wrong = {k: (got.get(k), v) for k, v in want.items() if got.get(k) != v}
    if wrong:
        raise Failed(f"{what}: " + ", ".join(f"{k} is {g!r}, not {w!r}" for k, (g, w) in
                                           wrong.items()))
    print(f"ok: {what}")


async def check(port, url, verbose):
    with urllib.request.urlopen(f"http://127.0.0.1:{port}/json/list") as reply:
        pages = [t for t in json.load(reply) if t.get("type") == "page"]
    async with websockets.connect(pages[0]["webSocketDebuggerUrl"], max_size=None) as ws:
        page = Page(ws, verbose)
        await page.call("Runtime.enable")
        await page.load(url)

        # Before any touch the browser holds the audio back: the one-shot goes, the music waits.
        await page.sound(PLAY, TUNE, 1)
        await page.sound(ONE_SHOT, POP, 1)
        expect("before the first touch nothing plays, the one-shot is dropped", await page.stats(),
               started=0, dropped=1, playing=0, waiting=1)
        if not page.said("audio: dropped pop: waiting for the first touch"):
            raise Failed("no trace line for the dropped one-shot")
        calls = (await page.stats())["calls"]
        await page.sound(ONE_SHOT, POP, 0)
        expect("a muted one-shot never reaches the page", await page.stats(), calls=calls)

        await page.touch()
        expect("the first touch starts the waiting music and nothing else", await page.stats(),
               state="running", resumed=1, playing=1, dropped=1, clips=2)
        if not page.said("audio: start tune at 1.00 (waited)"):
            raise Failed("no trace line for the music starting on the touch")

        await page.sound(ONE_SHOT, POP, 0.5)
        expect("a one-shot plays beside the music, its clip uploaded once", await page.stats(),
               started=1, playing=2, clips=2)
        await page.sound(ONE_SHOT, POP, 0.5)
        await page.frames(30)  # the pop is a tenth of a second
        expect("one-shots end by themselves", await page.stats(), started=2, playing=1, clips=2)
        voices = await page.js("Module._check_voices()")
        if voices != 1:
            raise Failed(f"the game still counts {voices} voices, not the music alone")

        await page.sound(VOLUME, TUNE, 0)
        expect("music at volume 0 is no node at all", await page.stats(), playing=0, volumes=1)
        await page.sound(VOLUME, TUNE, 0.75)
        expect("raised again it plays on", await page.stats(), playing=1, volumes=2)

        calls = (await page.stats())["calls"]
        await page.frames(60)
        expect("frames with nothing new cross nothing into the page", await page.stats(),
               calls=calls)

        await page.visibility("hidden")
        await page.sound(ONE_SHOT, POP, 1)
        expect("a hidden page is silent and drops one-shots", await page.stats(),
               state="suspended", suspended=1, dropped=2, playing=1)
        await page.visibility("visible")
        expect("shown again the music goes on", await page.stats(), state="running", playing=1,
               dropped=2)

        await page.sound(STOP, TUNE, 0.75)
        expect("stop ends the music", await page.stats(), playing=0, stopped=1, waiting=0)

        # Muted from the first frame: the music asked for at 0 before the touch stays silent.
        await page.load(url)
        await page.sound(PLAY, TUNE, 0)
        await page.touch()
        expect("music muted from the start plays nothing after the touch", await page.stats(),
               state="running", playing=0, waiting=1)
        await page.sound(VOLUME, TUNE, 1)
        expect("until its toggle raises it", await page.stats(), playing=1)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(HERE, "..", "build", "web"))
    parser.add_argument("-v", "--verbose", action="store_true", help="print the page's console")
    args = parser.parse_args()
    if not (shutil.which("chromium") or shutil.which("chromium-browser")):
        print("web-audio-check.py: no chromium here; skipped")
        sys.exit(1 if os.environ.get("VELUNOR_WEB_TESTS_REQUIRED") == "1" else 77)

    server = web_console.serve(os.path.abspath(args.build))
    profile = tempfile.mkdtemp(prefix="velunor-chromium-")
    process, port = web_console.start_chromium(profile)
    code = 0
    try:
        url = f"http://127.0.0.1:{server.server_address[1]}/audio_check.html"
        asyncio.run(check(port, url, args.verbose))
    except Failed as failure:
        print(f"web-audio-check.py: {failure}", file=sys.stderr)
        code = 1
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
