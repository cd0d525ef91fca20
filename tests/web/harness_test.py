#!/usr/bin/python3
"""The browser harness (cdp.py) against a page of its own: a phone-sized canvas that logs what
reaches it. Needs Debian's chromium and python3-websockets; without them it fails, naming them."""

import functools
import http.server
import os
import struct
import sys
import tempfile
import threading
import time
import unittest

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import cdp  # noqa: E402

FIXTURES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixtures")


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


def png_size(data):
    """Width and height from a PNG's header chunk."""
    if data[:8] != b"\x89PNG\r\n\x1a\n" or data[12:16] != b"IHDR":
        raise AssertionError(f"not a PNG: {data[:16]!r}")
    return struct.unpack(">II", data[16:24])


def group_gone(pgid, wait=5.0):
    """Whether every process of the group has ended (a zombie waiting to be reaped has) in time."""
    deadline = time.monotonic() + wait
    while True:
        alive = []
        for entry in os.listdir("/proc"):
            try:
                with open(f"/proc/{entry}/stat") as stat:
                    fields = stat.read().rsplit(")", 1)[1].split()
            except (OSError, IndexError):
                continue
            if int(fields[2]) == pgid and fields[0] != "Z":
                alive.append(entry)
        if not alive or time.monotonic() > deadline:
            return not alive
        time.sleep(0.05)


class HarnessTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        handler = functools.partial(QuietHandler, directory=FIXTURES)
        cls.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        threading.Thread(target=cls.server.serve_forever, daemon=True).start()
        cls.url = f"http://127.0.0.1:{cls.server.server_address[1]}/"
        cls.browser = cdp.Chromium()
        cls.browser.__enter__()
        print(f"\nChromium answered {cls.browser.started_in:.2f} s after it was started",
              file=sys.stderr)

    @classmethod
    def tearDownClass(cls):
        cls.browser.close()
        cls.server.shutdown()
        cls.server.server_close()

    def setUp(self):
        self.page = self.browser.new_page()
        self.page.goto(self.url)
        self.ready = self.page.wait_for_console(r"^ready ")

    def tearDown(self):
        self.page.close()

    def test_page_is_a_touch_phone(self):
        self.assertEqual(self.ready.string, "ready 412x915 @2.625")
        self.assertTrue(self.page.evaluate("'ontouchstart' in window && navigator.maxTouchPoints > 0"))

    def test_tap_arrives_at_its_css_pixel(self):
        # Far corners too: coordinates sent in device pixels would land off the canvas.
        for x, y in [(100, 700), (3, 4), (409, 911), (206, 458)]:
            with self.subTest(x=x, y=y):
                before = len(self.page.console)
                self.page.tap(x, y)
                line = self.page.wait_for_console(r"^touch ", since=before).string
                self.assertEqual(line, f"touch {x} {y}")

    def test_keys_arrive_by_name(self):
        for key in ["a", "Z", "7", "Enter", "Backspace", "ArrowLeft", " "]:
            with self.subTest(key=key):
                before = len(self.page.console)
                self.page.press(key)
                self.assertEqual(self.page.wait_for_console(r"^key ", since=before).string,
                                 f"key {key}")

    def test_screenshot_is_the_viewport_in_device_pixels(self):
        first = self.page.screenshot()
        width, height = png_size(first)
        self.assertAlmostEqual(width, 412 * 2.625, delta=1)
        self.assertAlmostEqual(height, 915 * 2.625, delta=1)
        self.assertAlmostEqual(width / height, 412 / 915, places=3)
        self.page.tap(200, 400)  # draws a mark: the next picture must show it
        self.page.wait_for_console(r"^touch 200 400")
        self.assertNotEqual(self.page.screenshot(), first)

    def test_reload_starts_the_page_anew(self):
        self.page.evaluate("window.leftOver = 1")
        before = len(self.page.console)
        self.page.reload()
        self.page.wait_for_console(r"^ready ", since=before)
        self.assertIsNone(self.page.evaluate("window.leftOver"))

    def test_promises_settle_or_fail_clearly(self):
        state = self.page.await_js("navigator.serviceWorker.register('sw.js')"
                                   ".then(() => navigator.serviceWorker.ready)"
                                   ".then((r) => r.active.state)")
        self.assertIn(state, ("activating", "activated"))
        self.assertEqual(self.page.await_js("new Promise((ok) => setTimeout(() => ok(42), 50))"), 42)
        with self.assertRaisesRegex(cdp.CdpError, "threw: .*no such save"):
            self.page.await_js("Promise.reject(new Error('no such save'))")
        with self.assertRaisesRegex(cdp.CdpTimeout, r"(?s)new Promise\(\(\) => \{\}\).*ready 412"):
            self.page.await_js("new Promise(() => {})", timeout=0.5)
        # The page stays usable after a wait gave up on it.
        self.assertEqual(self.page.evaluate("1 + 1"), 2)

    def test_wait_names_what_it_waited_for_and_the_console(self):
        self.page.evaluate("console.warn('low on', 3, 'tiles')")
        with self.assertRaises(cdp.CdpTimeout) as caught:
            self.page.wait_for_console(r"^never$", timeout=0.3)
        message = str(caught.exception)
        for part in ["0.3 s", "'^never$'", "ready 412x915 @2.625", "warning: low on 3 tiles"]:
            self.assertIn(part, message)
        with self.assertRaisesRegex(cdp.CdpError, "ReferenceError: noSuchThing"):
            self.page.evaluate("noSuchThing()")

    def test_offline_fails_requests_until_back_online(self):
        fetch = "fetch('index.html', {cache: 'no-store'}).then(() => 'online', () => 'offline')"
        self.page.set_offline(True)
        self.assertEqual(self.page.await_js(fetch), "offline")
        self.page.set_offline(False)
        self.assertEqual(self.page.await_js(fetch), "online")

    def test_throttled_page_still_runs_and_reports_metrics(self):
        self.page.throttle_cpu(4)
        self.assertEqual(self.page.evaluate("[...Array(1000).keys()].reduce((a, b) => a + b)"),
                         499500)
        self.page.throttle_cpu(1)
        metrics = self.page.metrics()
        self.assertGreater(metrics["JSHeapUsedSize"], 0)
        self.assertGreater(metrics["Nodes"], 0)


class RestartTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        handler = functools.partial(QuietHandler, directory=FIXTURES)
        cls.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        threading.Thread(target=cls.server.serve_forever, daemon=True).start()
        cls.url = f"http://127.0.0.1:{cls.server.server_address[1]}/"

    @classmethod
    def tearDownClass(cls):
        cls.server.shutdown()
        cls.server.server_close()

    def test_local_storage_survives_a_restart_on_the_same_profile(self):
        token = f"saved-{os.getpid()}-{time.time()}"
        with tempfile.TemporaryDirectory() as profile:
            with cdp.Chromium(user_data_dir=profile) as browser:
                page = browser.new_page()
                page.goto(self.url)
                page.evaluate(f"localStorage.setItem('velunor.harness', {token!r})")
                group = browser.proc.pid
            self.assertTrue(group_gone(group), "Chromium outlived its context")
            with cdp.Chromium(user_data_dir=profile) as browser:
                page = browser.new_page()
                page.goto(self.url)
                self.assertEqual(page.evaluate("localStorage.getItem('velunor.harness')"), token)
            with cdp.Chromium() as browser:  # a fresh profile starts empty
                page = browser.new_page()
                page.goto(self.url)
                self.assertIsNone(page.evaluate("localStorage.getItem('velunor.harness')"))

    def test_browser_is_killed_when_a_test_fails_inside(self):
        with self.assertRaises(cdp.CdpTimeout):
            with cdp.Chromium() as browser:
                group = browser.proc.pid
                page = browser.new_page()
                page.goto(self.url)
                page.wait_for_console(r"^never$", timeout=0.2)
        self.assertTrue(group_gone(group), "Chromium outlived a failed wait")

    def test_missing_browser_names_the_package(self):
        saved = os.environ.get("VELUNOR_CHROMIUM")
        os.environ["VELUNOR_CHROMIUM"] = os.path.join(FIXTURES, "no-such-chromium")
        try:
            with self.assertRaisesRegex(cdp.CdpError, "Debian package chromium"):
                cdp.Chromium().__enter__()
        finally:
            if saved is None:
                del os.environ["VELUNOR_CHROMIUM"]
            else:
                os.environ["VELUNOR_CHROMIUM"] = saved


if __name__ == "__main__":
    began = time.monotonic()
    result = unittest.main(verbosity=2, exit=False).result
    print(f"browser harness tests took {time.monotonic() - began:.2f} s", file=sys.stderr)
    sys.exit(0 if result.wasSuccessful() and result.testsRun else 1)
