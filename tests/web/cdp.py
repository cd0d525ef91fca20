"""A small driver for headless Chromium over the DevTools protocol, for the web build's tests.

    with Chromium() as browser:
        page = browser.new_page()            # a phone: 412 x 915 CSS px, scale 2.625, touch
        page.goto("http://127.0.0.1:8080/play/")
        page.wait_for_console(r"^ready")
        page.tap(200, 450)
        png = page.screenshot()

Run it with Debian's /usr/bin/python3 (packages chromium and python3-websockets). Every wait has a
time-out and fails with what it waited for and the page's last console lines; the browser is always
killed on the way out, also when a test fails or times out.
"""

import asyncio
import base64
import ctypes
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
from collections import deque

try:
    import websockets
except ImportError as error:  # the message names the fix, not just the module
    raise ImportError(
        f"the Debian package python3-websockets is missing for {sys.executable} ({error}); "
        "install it (apt-get install python3-websockets) and run the tests with /usr/bin/python3"
    ) from error

PHONE = {"width": 412, "height": 915, "deviceScaleFactor": 2.625, "mobile": True}
FLAGS = [
    "--headless=new", "--disable-gpu", "--disable-quic", "--no-first-run",
    "--disable-background-networking", "--disable-component-update", "--disable-sync",
    "--remote-debugging-port=0",
]
# Keys by their DOM name: (code, Windows virtual key code, text the key types).
KEYS = {
    "Enter": ("Enter", 13, "\r"), "Backspace": ("Backspace", 8, ""), "Tab": ("Tab", 9, ""),
    "Escape": ("Escape", 27, ""), " ": ("Space", 32, " "), "ArrowLeft": ("ArrowLeft", 37, ""),
    "ArrowUp": ("ArrowUp", 38, ""), "ArrowRight": ("ArrowRight", 39, ""),
    "ArrowDown": ("ArrowDown", 40, ""),
}


class CdpError(RuntimeError):
    """The browser refused a command, a script threw, or the browser went away."""


class CdpTimeout(CdpError):
    """Something awaited did not happen in time."""


def _linux_parent_death_signal():
    # Chromium runs in a session of its own (so the whole group can be killed); should this
    # process be killed outright, the kernel still takes the browser down with it.
    libc = ctypes.CDLL(None, use_errno=True)
    libc.prctl(1, signal.SIGKILL)  # PR_SET_PDEATHSIG


class _Connection:
    """One DevTools WebSocket, pumped only while a caller waits (no thread)."""

    def __init__(self, loop, url, timeout, on_event, context):
        self.loop, self.url, self.on_event, self.context = loop, url, on_event, context
        self.next_id, self.replies = 0, {}

        async def connect():  # websockets 10 binds to the loop running when connect() is called
            return await websockets.connect(url, max_size=None, ping_interval=None, close_timeout=1)

        self.ws = self._run(connect(), timeout, f"connecting to {url}")

    def _run(self, coroutine, timeout, what):
        try:
            return self.loop.run_until_complete(asyncio.wait_for(coroutine, timeout))
        except asyncio.TimeoutError:
            raise CdpTimeout(f"timed out after {timeout:.1f} s {what}{self.context()}") from None
        except (OSError, websockets.ConnectionClosed) as error:
            raise CdpError(f"DevTools connection lost {what}: {error!r}{self.context()}") from None

    def pump(self, done, timeout, what):
        """Reads messages until done() holds; raises CdpTimeout naming `what` after `timeout`."""
        deadline = time.monotonic() + timeout
        while not done():
            left = deadline - time.monotonic()
            if left <= 0:
                raise CdpTimeout(f"timed out after {timeout:.1f} s waiting for {what}{self.context()}")
            try:
                raw = self.loop.run_until_complete(asyncio.wait_for(self.ws.recv(), left))
            except asyncio.TimeoutError:
                continue
            except websockets.ConnectionClosed as error:
                raise CdpError(f"the browser closed the connection while waiting for {what} "
                               f"({error}){self.context()}") from None
            message = json.loads(raw)
            if "id" in message:
                self.replies[message["id"]] = message
            else:
                self.on_event(message["method"], message.get("params", {}))

    def call(self, method, timeout, **params):
        self.next_id += 1
        key = self.next_id
        self._run(self.ws.send(json.dumps({"id": key, "method": method, "params": params})),
                  timeout, f"sending {method}")
        self.pump(lambda: key in self.replies, timeout, f"the reply to {method}")
        reply = self.replies.pop(key)
        if "error" in reply:
            raise CdpError(f"{method} failed: {reply['error'].get('message')}{self.context()}")
        return reply.get("result", {})

    def close(self):
        try:
            self.loop.run_until_complete(asyncio.wait_for(self.ws.close(), 2))
        except Exception:  # closing a connection the browser already dropped is fine
            pass


class Chromium:
    """Headless Chromium on a fresh profile, or on `user_data_dir` to keep one across restarts."""

    def __init__(self, user_data_dir=None, timeout=30.0, args=()):
        self.timeout, self.args = timeout, list(args)
        self._tmp = tempfile.mkdtemp(prefix="velunor-chromium-")
        self.user_data_dir = user_data_dir or os.path.join(self._tmp, "profile")
        self.proc = self.browser = None
        self.pages = []
        self.loop = asyncio.new_event_loop()
        self.started_in = None  # seconds from spawning the browser to its DevTools answering

    def __enter__(self):
        try:
            self.start()
        except BaseException:
            self.close()
            raise
        return self

    def __exit__(self, *exc):
        self.close()

    def _log_tail(self, lines=15):
        try:
            with open(os.path.join(self._tmp, "chromium.log"), errors="replace") as log:
                # Without a system bus Chromium complains about D-Bus all the time: not the cause.
                tail = deque((line for line in log if "dbus" not in line), lines)
        except OSError:
            return ""
        return "\nChromium's last output:\n  " + "  ".join(tail) if tail else ""

    def start(self):
        binary = shutil.which(os.environ.get("VELUNOR_CHROMIUM") or "chromium")
        if not binary:
            raise CdpError("Chromium is missing: install the Debian package chromium "
                           "(or point VELUNOR_CHROMIUM at a Chromium binary)")
        os.makedirs(self.user_data_dir, exist_ok=True)
        port_file = os.path.join(self.user_data_dir, "DevToolsActivePort")
        if os.path.exists(port_file):  # left behind by a browser that was killed
            os.remove(port_file)
        flags = FLAGS + [f"--user-data-dir={self.user_data_dir}"] + self.args
        if os.geteuid() == 0:  # Chromium's sandbox refuses to run as root
            flags.append("--no-sandbox")
        began = time.monotonic()
        with open(os.path.join(self._tmp, "chromium.log"), "wb") as log:
            self.proc = subprocess.Popen([binary, *flags, "about:blank"], stdin=subprocess.DEVNULL,
                                         stdout=log, stderr=log, start_new_session=True,
                                         preexec_fn=_linux_parent_death_signal)
        deadline = began + self.timeout
        while True:
            try:
                with open(port_file) as f:
                    port, path = f.read().split("\n")[:2]
                if port and path:
                    break
            except (OSError, ValueError):
                pass
            if self.proc.poll() is not None:
                raise CdpError(f"Chromium exited with status {self.proc.returncode} before its "
                               f"DevTools answered{self._log_tail()}")
            if time.monotonic() > deadline:
                raise CdpTimeout(f"timed out after {self.timeout:.1f} s waiting for Chromium to "
                                 f"write {port_file}{self._log_tail()}")
            time.sleep(0.02)
        self.port = int(port)
        self.browser = _Connection(self.loop, f"ws://127.0.0.1:{self.port}{path}", self.timeout,
                                   lambda method, params: None, self._log_tail)
        self.started_in = time.monotonic() - began

    def new_page(self, phone=True, timeout=15.0):
        """A new tab, connected and ready to navigate; a phone with touch unless phone=False."""
        target = self.browser.call("Target.createTarget", self.timeout, url="about:blank")
        page = Page(self, target["targetId"], timeout)
        self.pages.append(page)
        if phone:
            page.emulate_phone()
        return page

    def close(self):
        """Asks the browser to quit (so the profile is written out), then kills what is left."""
        for page in self.pages:
            page.connection.close()
        self.pages = []
        polite = self.browser is not None
        if polite:
            try:
                self.browser.call("Browser.close", 5)
            except CdpError:  # it closes the connection as it goes, or it is gone already
                pass
            self.browser.close()
            self.browser = None
        if self.proc is not None:
            try:
                self.proc.wait(10 if polite else 0)
            except subprocess.TimeoutExpired:
                pass
            try:
                os.killpg(self.proc.pid, signal.SIGKILL)  # its helpers share its process group
            except ProcessLookupError:
                pass
            self.proc.wait()
            self.proc = None
        if not self.loop.is_closed():
            self.loop.close()
        shutil.rmtree(self._tmp, ignore_errors=True)


class Page:
    """One tab. `console` holds the page's console lines in the order they came."""

    def __init__(self, browser, target_id, timeout):
        self.chromium, self.target_id, self.timeout = browser, target_id, timeout
        self.console, self.loads = [], 0
        url = f"ws://127.0.0.1:{browser.port}/devtools/page/{target_id}"
        self.connection = _Connection(browser.loop, url, timeout, self._on_event, self._context)
        for domain in ("Page", "Runtime", "Log"):
            self.call(f"{domain}.enable")

    def call(self, method, timeout=None, **params):
        """Any DevTools command on this page; returns its result."""
        return self.connection.call(method, timeout or self.timeout, **params)

    def _context(self):
        last = self.console[-12:]
        return "\nlast console lines:\n  " + "\n  ".join(last) if last else "\n(no console lines)"

    def _on_event(self, method, params):
        if method == "Runtime.consoleAPICalled":
            text = " ".join(_describe(arg) for arg in params.get("args", []))
            kind = params.get("type", "log")
            self.console.append(text if kind == "log" else f"{kind}: {text}")
        elif method == "Log.entryAdded":
            entry = params["entry"]
            self.console.append(f"{entry['level']} ({entry['source']}): {entry['text']}")
        elif method == "Runtime.exceptionThrown":
            details = params["exceptionDetails"]
            described = details.get("exception", {}).get("description") or details.get("text")
            self.console.append(f"uncaught: {described}")
        elif method == "Page.loadEventFired":
            self.loads += 1

    def emulate_phone(self, metrics=PHONE):
        self.call("Emulation.setDeviceMetricsOverride", **metrics)
        self.call("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=5)

    def _wait_for_load(self, before, what, timeout):
        self.connection.pump(lambda: self.loads > before, timeout or self.timeout, what)

    def goto(self, url, timeout=None):
        """Navigates and returns once the page's load event fired."""
        before = self.loads
        result = self.call("Page.navigate", timeout, url=url)
        if result.get("errorText"):
            raise CdpError(f"navigating to {url} failed: {result['errorText']}{self._context()}")
        self._wait_for_load(before, f"the load event of {url}", timeout)

    def reload(self, ignore_cache=False, timeout=None):
        before = self.loads
        self.call("Page.reload", timeout, ignoreCache=ignore_cache)
        self._wait_for_load(before, "the load event after a reload", timeout)

    def wait_for_console(self, pattern, timeout=None, since=0):
        """The first console line from index `since` on that matches `pattern` (re.search)."""
        regex = re.compile(pattern)
        found = []
        scanned = [since]  # lines already looked at need no second look

        def done():
            for index in range(scanned[0], len(self.console)):
                hit = regex.search(self.console[index])
                if hit:
                    found.append(hit)
                    return True
            scanned[0] = max(scanned[0], len(self.console))
            return False

        self.connection.pump(done, timeout or self.timeout,
                             f"a console line matching {pattern!r}")
        return found[0]

    def tap(self, x, y):
        """A one-finger tap at CSS pixel (x, y) of the viewport."""
        point = {"x": x, "y": y, "radiusX": 1, "radiusY": 1, "force": 1, "id": 0}
        self.call("Input.dispatchTouchEvent", type="touchStart", touchPoints=[point])
        self.call("Input.dispatchTouchEvent", type="touchEnd", touchPoints=[])

    def press(self, key):
        """Presses and releases one key: a character ("a", "7") or a name from KEYS ("Enter")."""
        if key in KEYS:
            code, vk, text = KEYS[key]
        elif len(key) == 1:
            upper = key.upper()
            code = f"Key{upper}" if upper.isalpha() else f"Digit{key}" if key.isdigit() else ""
            vk, text = ord(upper) if upper.isalnum() else 0, key
        else:
            raise ValueError(f"no key named {key!r}")
        common = {"key": key, "code": code, "windowsVirtualKeyCode": vk}
        self.call("Input.dispatchKeyEvent", type="keyDown", text=text, **common)
        self.call("Input.dispatchKeyEvent", type="keyUp", **common)

    def screenshot(self):
        """The viewport as PNG bytes, in device pixels."""
        return base64.b64decode(self.call("Page.captureScreenshot", format="png")["data"])

    def evaluate(self, expression, await_promise=False, timeout=None):
        """The value of a JavaScript expression (awaited if `await_promise`), as JSON data."""
        result = self.call("Runtime.evaluate", timeout, expression=expression, returnByValue=True,
                           awaitPromise=await_promise)
        if "exceptionDetails" in result:
            details = result["exceptionDetails"]
            described = details.get("exception", {}).get("description") or details.get("text")
            raise CdpError(f"evaluating {expression!r} threw: {described}{self._context()}")
        return result["result"].get("value")

    def await_js(self, expression, timeout=None):
        """The value a JavaScript promise resolves to, e.g. navigator.serviceWorker.ready.then(...)."""
        try:
            return self.evaluate(expression, await_promise=True, timeout=timeout)
        except CdpTimeout as error:
            raise CdpTimeout(f"the promise {expression!r} did not settle: {error}") from None

    def throttle_cpu(self, rate):
        """Runs the page `rate` times slower (1 turns throttling off)."""
        self.call("Emulation.setCPUThrottlingRate", rate=rate)

    def set_offline(self, offline=True):
        self.call("Network.enable")
        self.call("Network.emulateNetworkConditions", offline=offline, latency=0,
                  downloadThroughput=-1, uploadThroughput=-1)

    def metrics(self):
        """Performance.getMetrics as a dict (JSHeapUsedSize, Nodes, TaskDuration, ...)."""
        self.call("Performance.enable")
        return {m["name"]: m["value"] for m in self.call("Performance.getMetrics")["metrics"]}

    def close(self):
        self.connection.close()
        self.chromium.browser.call("Target.closeTarget", self.timeout, targetId=self.target_id)
        self.chromium.pages.remove(self)


def _describe(remote):
    """A console argument as the console would show it."""
    if "value" in remote:
        value = remote["value"]
        return value if isinstance(value, str) else json.dumps(value)
    return remote.get("unserializableValue") or remote.get("description") or remote.get("type", "")
