#!/usr/bin/python3
"""The game in a phone's browser: the built site (build/web/site) served by the desktop build's
velunor-server --web, played in headless Chromium at a phone's metrics with touch (cdp.py).

    tests/web/game_test.py --site build/web/site --server build/test/server/velunor-server

The page's probe (Module.velunorFind, Module.velunorTiles: app/web_window_run.cpp) says where
a named object and the round's tiles are, in the page's CSS pixels, so the taps land where a
finger would. Without Chromium, python3-websockets or the server it exits 77 (a skip for
ctest), or 1 with VELUNOR_WEB_TESTS_REQUIRED=1.
"""

import argparse
import base64
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

ARGS = None
DONE = r"^velunor: done, exit (-?\d+)$"
# Khmer's dotted circle: what a shaper puts in where a mark has no base to sit on.
DOTTED_CIRCLE = 0x25CC
CANVAS_WIDTH, CANVAS_HEIGHT = 1080, 1920  # the game's canvas (platform/ui/canvas.h)
# A tile's glyphs are compared as the ink (darkness against the tile's face) of GRID x GRID
# cells over the middle INNER part of the tile, each cell a few strokes wide, so the two
# rasterisers' anti-aliasing, hinting and sub-pixel placement mostly average out, while a
# missing, extra or different glyph (a dotted circle is a ring the size of a letter) moves much
# of the ink to other cells.
GRID = 24
SHIFT = 2
INNER = 0.7
# Measured: a tile against the desktop's picture of the same piece 0.15-0.19; against another
# piece of the same board 0.32 (two one-letter pieces) to 0.64. A broken cluster's dotted circle
# adds a letter's worth of ink (a third to a half of a tile's) where the desktop has none.
TILE_TOLERANCE = 0.25


class Server:
    """velunor-server serving the site at /play/ on a port of its choosing."""

    def __init__(self, binary, site):
        self.work = tempfile.mkdtemp(prefix="velunor-web-test-")
        self.process = subprocess.Popen(
            [binary, "--listen", "127.0.0.1:0", "--db",
             "sqlite:" + os.path.join(self.work, "players.sqlite"), "--web", site],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        line = self.process.stdout.readline()
        found = re.match(r"^listening on (http://127\.0\.0\.1:\d+)", line)
        if not found:
            self.stop()
            raise RuntimeError(f"velunor-server did not start: {line.strip()!r}")
        self.url = found.group(1) + "/play/"

    def stop(self):
        if self.process and self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.process = None


class GameTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.server = Server(ARGS.server, ARGS.site)

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()

    def setUp(self):
        self.browser = cdp.Chromium(timeout=60)
        self.browser.__enter__()
        self.page = self.browser.new_page(timeout=60)

    def tearDown(self):
        self.browser.close()

    def run_bot(self, query):
        """The bot's run of `query`; the console lines of its account and its exit code."""
        page = self.page
        before = len(page.console)
        page.goto(self.server.url + "?" + query)
        code = int(page.wait_for_console(DONE, since=before, timeout=120).group(1))
        return page.console[before:], code

    def wait_for(self, expression, what, timeout=30):
        """Polls a JavaScript expression until it is neither null nor false; its value."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            value = self.page.evaluate(expression)
            if value:
                return value
            time.sleep(0.1)
        self.fail(f"{what} did not come within {timeout} s; console:\n  " +
                  "\n  ".join(self.page.console[-15:]))

    def tap_until(self, path, then, what):
        """Taps the object at `path` (again while the screen is still changing) until the
        expression `then` holds."""
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline:
            box = self.wait_for(f"Module.velunorFind && Module.velunorFind({path!r})", path)
            self.page.tap(box["x"], box["y"])
            try:
                return self.wait_for(then, what, timeout=3)
            except AssertionError:
                continue
        self.fail(f"tapping {path} never brought {what}")

    def test_bot_wins_a_khmer_and_an_english_stage(self):
        for query in ("level=1&autoplay&lang=km&seed=3", "level=2&autoplay&lang=en&seed=5"):
            with self.subTest(query=query):
                lines, code = self.run_bot(query)
                self.assertEqual(code, 0, "\n".join(lines))
                self.assertTrue(any(re.match(r"^victory: score \d+", line) for line in lines),
                                "\n".join(lines))
                self.assertFalse([line for line in lines if line.startswith("uncaught")])

    def test_touch_picks_the_language_and_swaps_two_tiles(self):
        self.page.goto(self.server.url)
        self.tap_until("LanguagePanel/EnglishButton", "Module.velunorFind('CanvasMenu/PlayButton')",
                       "the English start menu")
        self.tap_until("CanvasMenu/PlayButton", "Module.velunorFind('StartCanvas/ButtonStart')",
                       "the round's start panel")
        ready = ("(() => { const r = Module.velunorTiles();"
                 " return !r.swapping && r.tiles.filter((t) => t.tappable).length >= 2 && r; })()")
        self.tap_until("StartCanvas/ButtonStart", ready, "a round with tiles to swap")
        tiles = self.page.evaluate(ready)["tiles"]
        texts = [t["text"] for t in tiles]
        free = [i for i, t in enumerate(tiles) if t["tappable"]]
        a = free[0]
        b = next((i for i in free[1:] if texts[i] != texts[a]), None)
        self.assertIsNotNone(b, f"no two tappable tiles with different pieces: {texts}")
        self.page.tap(tiles[a]["x"], tiles[a]["y"])
        time.sleep(0.2)
        self.page.tap(tiles[b]["x"], tiles[b]["y"])
        swapped = texts.copy()
        swapped[a], swapped[b] = texts[b], texts[a]
        # The word may be solved by the swap and the next one dealt: then the pieces change.
        after = self.wait_for(
            f"(() => {{ const was = {json.dumps(texts)}, r = Module.velunorTiles();"
            " return !r.swapping && r.tiles.some((t, i) => t.text !== was[i]) && r; })()",
            "the tiles after the two taps")
        now = [t["text"] for t in after["tiles"]]
        if now != swapped:
            self.assertNotEqual(sorted(now), sorted(texts), f"{texts} became {now}, not {swapped}")

    def test_typed_name_logs_in(self):
        # The login asks for a name: the page's hidden field takes the keyboard's text (a word
        # committed at once, as an input method does, and single keys), a space is text rather
        # than "Submit", backspace erases, and Enter presses the entry's OK.
        page = self.page
        page.goto(self.server.url)
        self.tap_until("LanguagePanel/EnglishButton", "Module.velunorFind('CanvasMenu/PlayButton')",
                       "the English start menu")
        focused = "document.activeElement && document.activeElement.id === 'velunor-text'"
        self.tap_until("CanvasMenu/LoginButton", focused, "the name field focused")
        field = self.page.evaluate(
            "(() => { const f = document.getElementById('velunor-text'), r = f.getBoundingClientRect();"
            " return {font: getComputedStyle(f).fontSize, right: r.right}; })()")
        self.assertEqual(field["font"], "16px")  # no phone zooms in on it
        self.assertLessEqual(field["right"], 0)  # out of sight
        page.call("Input.insertText", text="Sok")
        for key in (" ", "D", "a", "r", "x", "Backspace", "a", " "):
            page.press(key)
        # A Khmer syllable composed, then committed whole by the input method.
        page.call("Input.imeSetComposition", text="\u179f", selectionStart=1, selectionEnd=1)
        page.call("Input.imeSetComposition", text="\u179f\u17bb", selectionStart=2,
                  selectionEnd=2)
        page.call("Input.insertText", text="\u179f\u17bb\u1781")
        self.assertEqual(page.evaluate("document.getElementById('velunor-text').value"), "")
        page.press("Enter")
        self.wait_for(f"!Module.velunorFind('CanvasMenu/LoginButton') && !({focused})",
                      "the login button gone and the field let go")
        prefs = json.loads(base64.b64decode(page.evaluate("Module.velunorExportFile('prefs.json')")))
        self.assertEqual(prefs.get("PlayerName", {}).get("value"), "Sok Dara \u179f\u17bb\u1781",
                         prefs)

    def test_progress_survives_a_reload(self):
        # A stage won by the bot unlocks level 2; the page opened anew (a second bot run from the
        # start of the app, as a person's reload) plays that level, as the desktop build does
        # with the same data folder.
        lines, code = self.run_bot("level=1&autoplay&lang=en&seed=4")
        self.assertEqual(code, 0, "\n".join(lines))
        self.assertTrue(any(line.startswith("victory:") and "unlocked level 2" in line
                            for line in lines), "\n".join(lines))
        lines, code = self.run_bot("autoplay=1&lang=en&seed=4")
        self.assertEqual(code, 0, "\n".join(lines))
        self.assertIn("English stage 2 (1 of 1): 10 words", lines, "\n".join(lines))

    def test_khmer_round_tiles_shape_without_dotted_circles(self):
        # The round velunor-screenshots pictures for the README (seed 2: a first word with a
        # subscript), played by the bot on the page; it thinks a while before each tap, so the
        # board is at rest once the start panel has gone.
        shaper = KhmerShaper(ARGS.khmer_font)
        self.page.goto(self.server.url + "?autoplay=1&lang=km&seed=2&think=2&pace=1")
        at_rest = ("(() => { const r = Module.velunorTiles && Module.velunorTiles();"
                   " return r && !r.swapping && r.tiles.length >= 2 &&"
                   " !Module.velunorFind('StartCanvas/ButtonStart') && JSON.stringify(r); })()")
        seen = self.wait_for(at_rest, "a Khmer round's tiles", timeout=90)
        while True:  # dealt tiles slide in: at rest once two looks a moment apart agree
            time.sleep(0.3)
            now = self.wait_for(at_rest, "the Khmer round's tiles")
            if now == seen:
                break
            seen = now
        tiles = json.loads(seen)["tiles"]
        for tile in tiles:
            text = tile["drawn"]  # Unicode, as the canvas is given it to shape
            with self.subTest(text=text):
                self.assertTrue(any(0x1780 <= ord(c) <= 0x17FF for c in text), text)
                glyphs = shaper.glyphs(text)
                self.assertTrue(glyphs, f"{text!r} shapes to no glyph")
                self.assertNotIn(shaper.dotted_circle, glyphs,
                                 f"{text!r} shapes with a dotted circle")
        # The page's pixels of each tile against the desktop window's picture of the same board.
        left = min(t["x"] - t["w"] / 2 for t in tiles) - 4
        top = min(t["y"] - t["h"] / 2 for t in tiles) - 4
        width = max(t["x"] + t["w"] / 2 for t in tiles) + 4 - left
        height = max(t["y"] + t["h"] / 2 for t in tiles) + 4 - top
        shot_png = base64.b64decode(self.page.call(
            "Page.captureScreenshot", format="png",
            clip={"x": left, "y": top, "width": width, "height": height, "scale": 1})["data"])
        if os.environ.get("VELUNOR_KEEP_PICTURES"):  # to look at what was compared
            with open(os.path.join(os.environ["VELUNOR_KEEP_PICTURES"], "page-tiles.png"), "wb") as f:
                f.write(shot_png)
        shot = png.read(shot_png)
        if self.page.evaluate(at_rest) != seen:
            self.skipTest("the bot moved a tile while the page was pictured")  # not seen so far
        k = shot.width / width  # device pixels a CSS pixel
        desktop = desktop_round_picture()
        dk = desktop.width / CANVAS_WIDTH

        def ink(picture, to_pixels, box):
            # How much darker than the tile's face each of GRID x GRID cells over the middle of
            # the tile is (the glyphs; the face's rim and shadow stay out).
            x0, y0 = box["x"] - box["w"] * INNER / 2, box["y"] + box["h"] * INNER / 2
            w, h = box["w"] * INNER, box["h"] * INNER
            means = []
            for j in range(GRID):
                for i in range(GRID):
                    a = to_pixels(x0 + w * i / GRID, y0 - h * j / GRID)
                    b = to_pixels(x0 + w * (i + 1) / GRID, y0 - h * (j + 1) / GRID)
                    means.append(picture.mean_luma(a[0], a[1], b[0], b[1]))
            face = max(means)
            dark = [face - m for m in means]
            # Blurred over a cell's neighbours (the desktop's picture has half the page's
            # pixels, so its strokes are softer) and scaled to one in all, as a stroke's weight
            # differs between the rasterisers.
            soft = []
            for j in range(GRID):
                for i in range(GRID):
                    near = [dark[y * GRID + x] for y in range(max(0, j - 1), min(GRID, j + 2))
                            for x in range(max(0, i - 1), min(GRID, i + 2))]
                    soft.append(sum(near) / 9)
            total = sum(soft) or 1.0
            return [v / total for v in soft]

        def page_pixels(tile):
            css_per_unit = tile["w"] / tile["canvas"]["w"]
            return lambda x, y: ((tile["x"] + (x - tile["canvas"]["x"]) * css_per_unit - left) * k,
                                 (tile["y"] - (y - tile["canvas"]["y"]) * css_per_unit - top) * k)

        def desktop_pixels(x, y):
            return (x + CANVAS_WIDTH / 2) * dk, (CANVAS_HEIGHT / 2 - y) * dk

        page_cells = [ink(shot, page_pixels(t), t["canvas"]) for t in tiles]
        desktop_cells = [ink(desktop, desktop_pixels, t["canvas"]) for t in tiles]

        def difference(a, b):
            # The ink that is not where the other picture has it, over all the ink (0 for the
            # same glyphs in the same places, 1 for glyphs that share no cell), at the best of
            # a few cells' shift: the faces' line boxes may place a line a pixel or two apart.
            best = 1.0
            for dy in range(-SHIFT, SHIFT + 1):
                for dx in range(-SHIFT, SHIFT + 1):
                    apart = total = 0.0
                    for j in range(GRID):
                        for i in range(GRID):
                            p = a[j * GRID + i]
                            jj, ii = j + dy, i + dx
                            q = b[jj * GRID + ii] if 0 <= jj < GRID and 0 <= ii < GRID else 0.0
                            apart += abs(p - q)
                            total += max(p, q)
                    best = min(best, apart / max(total, 1e-9))
            return best

        report = []
        for i, tile in enumerate(tiles):
            same = difference(page_cells[i], desktop_cells[i])
            # The same measure between two tiles of different pieces: what a wrong or broken
            # glyph in the tile costs, so the tolerance is known to tell them apart.
            others = [difference(page_cells[i], desktop_cells[j]) for j in range(len(tiles))
                      if tiles[j]["drawn"] != tile["drawn"]]
            report.append(f"{tile['drawn']}: {same:.2f} (other pieces {min(others, default=0):.2f})")
            with self.subTest(text=tile["drawn"]):
                self.assertLess(same, TILE_TOLERANCE, "; ".join(report))
                if others:
                    self.assertGreater(min(others), TILE_TOLERANCE, "; ".join(report))
        print(f"tile ink, page vs desktop (share of the ink in other cells of {GRID}x{GRID}): " +
              "; ".join(report), file=sys.stderr)


def desktop_round_picture():
    """The desktop window's picture of the same round: velunor-screenshots' khmer-round.png."""
    work = tempfile.mkdtemp(prefix="velunor-desktop-shots-")
    env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
    subprocess.run([ARGS.screenshots, work], env=env, check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, timeout=300)
    with open(os.path.join(work, "khmer-round.png"), "rb") as f:
        picture = png.read(f.read())
    shutil.rmtree(work, ignore_errors=True)
    return picture


class KhmerShaper:
    """HarfBuzz (through GObject introspection) on the page's Khmer face."""

    def __init__(self, font):
        import gi
        gi.require_version("HarfBuzz", "0.0")
        from gi.repository import GLib, HarfBuzz
        self.hb = HarfBuzz
        with open(font, "rb") as f:
            data = f.read()
        blob = HarfBuzz.glib_blob_create(GLib.Bytes.new(data))
        self.font = HarfBuzz.font_create(HarfBuzz.face_create(blob, 0))
        found, self.dotted_circle = HarfBuzz.font_get_nominal_glyph(self.font, DOTTED_CIRCLE)
        assert found, f"{font} has no dotted circle to look for"

    def glyphs(self, text):
        hb = self.hb
        buffer = hb.buffer_create()
        hb.buffer_add_utf8(buffer, text.encode(), 0, -1)
        hb.buffer_set_direction(buffer, hb.direction_t.LTR)
        hb.buffer_set_script(buffer, hb.script_t.KHMER)
        hb.shape(self.font, buffer, [])
        return [info.codepoint for info in hb.buffer_get_glyph_infos(buffer)]


def main():
    global ARGS, cdp, png
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--site", required=True)
    parser.add_argument("--server", required=True)
    parser.add_argument("--screenshots", required=True,
                        help="the desktop build's velunor-screenshots")
    parser.add_argument("--khmer-font", default="/usr/share/fonts/truetype/khmeros/KhmerOS.ttf")
    ARGS, rest = parser.parse_known_args()
    skip = 1 if os.environ.get("VELUNOR_WEB_TESTS_REQUIRED") == "1" else 77
    try:
        import cdp  # noqa: F811 (needs python3-websockets)
        import png  # noqa: F811
    except ImportError as error:
        print(f"game_test.py: {error} (skipped)", file=sys.stderr)
        sys.exit(skip)
    for missing, what in ((not os.path.exists(os.path.join(ARGS.site, "index.html")),
                           f"no site in {ARGS.site}"),
                          (not os.access(ARGS.server, os.X_OK), f"no server at {ARGS.server}"),
                          (not os.access(ARGS.screenshots, os.X_OK),
                           f"no velunor-screenshots at {ARGS.screenshots}")):
        if missing:
            print(f"game_test.py: {what} (skipped)", file=sys.stderr)
            sys.exit(skip)
    began = time.monotonic()
    result = unittest.main(argv=[sys.argv[0], *rest], verbosity=2, exit=False).result
    print(f"browser game tests took {time.monotonic() - began:.1f} s", file=sys.stderr)
    sys.exit(0 if result.wasSuccessful() and result.testsRun else 1)


if __name__ == "__main__":
    main()
