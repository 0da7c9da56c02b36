#!/usr/bin/env python3
"""Plays the exported probe game on an emulated phone in headless Chromium.

    browser_touch.py URL OUT_DIR

For a phone held sideways and one held upright (DevTools device metrics and
touch emulation), checks that the page shows no pad until it is touched, that
a tap on each control of the on-screen pad reaches the game as its action,
that a direction and a button held at once reach it together, that every
control is at least 48 CSS pixels and stays clear of the game where there is
room, that the canvas shows a whole number of screen pixels per game pixel,
that the pause button opens the pause menu (OUT_DIR/NAME-paused.png), that a
key hides the pad, that the full-screen button asks for full screen, and that
F8 offers a screenshot and F9 twice a recording as downloads (OUT_DIR/NAME-download/); turning the
phone re-fits the canvas; and a browser without WebAssembly or WebGL gets a
plain message instead of the game. Writes the
page's console to OUT_DIR/NAME-console.txt. Exits non-zero with a message on
the first failed check.
"""
import json
import os
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from browser_shots import Page, start_browser  # noqa: E402

PHONES = [
    # name, CSS width, CSS height, device pixels per CSS pixel
    ("landscape", 844, 390, 3),
    ("portrait", 390, 844, 3),
]


def fail(what):
    raise SystemExit(f"browser_touch: {what}")


class Phone:
    def __init__(self, page, name, width, height, scale):
        self.page, self.name = page, name
        self.width, self.height, self.scale = width, height, scale
        page.call(page.ws, "Emulation.setDeviceMetricsOverride",
                  {"width": width, "height": height, "deviceScaleFactor": scale, "mobile": True})
        page.call(page.ws, "Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})

    def js(self, expression):
        result = self.page.call(self.page.ws, "Runtime.evaluate",
                                {"expression": expression, "returnByValue": True, "awaitPromise": True})
        if "exceptionDetails" in result:
            fail(f"{self.name}: {expression}: {result['exceptionDetails']}")
        return result["result"].get("value")

    def wait_for(self, expression, seconds, what):
        end = time.time() + seconds
        guarded = f"(() => {{ try {{ return !!({expression}); }} catch (e) {{ return false; }} }})()"
        while time.time() < end:
            if self.js(guarded):
                return
            self.page.pump(0.2)
        fail(f"{self.name}: {what} (waited {seconds} s for {expression})")

    def touch(self, kind, points):
        self.page.call(self.page.ws, "Input.dispatchTouchEvent", {
            "type": kind,
            "touchPoints": [{"x": x, "y": y, "id": i, "radiusX": 4, "radiusY": 4, "force": 1}
                            for i, (x, y) in enumerate(points)]})

    def hold(self, points, seconds=0.3):
        self.touch("touchStart", points)
        self.page.pump(seconds)
        self.touch("touchEnd", [])
        self.page.pump(0.2)

    def key(self, key, code, key_code):
        self.page.key("keyDown", key, code, key_code)
        self.page.pump(0.3)
        self.page.key("keyUp", key, code, key_code)
        self.page.pump(0.2)

    def rects(self):
        return self.js("""(() => {
          const r = (el) => { const b = el.getBoundingClientRect();
                              return {x: b.left, y: b.top, w: b.width, h: b.height}; };
          const out = {canvas: r(document.getElementById('canvas')), dpad: r(document.getElementById('dpad')),
                       pause: r(document.getElementById('pause')),
                       fullscreen: r(document.getElementById('fullscreen'))};
          document.querySelectorAll('#touch [data-action]').forEach((b) => { out['btn' + b.dataset.action] = r(b); });
          return out;
        })()""")

    def seen(self, line):
        return any(line == c.strip() for c in self.page.console)


def centre(r, dx=0.0, dy=0.0):
    return (r["x"] + r["w"] * (0.5 + dx), r["y"] + r["h"] * (0.5 + dy))


def overlaps(a, b):
    return a["x"] < b["x"] + b["w"] and b["x"] < a["x"] + a["w"] and a["y"] < b["y"] + b["h"] and b["y"] < a["y"] + a["h"]


def check_phone(page, url, out_dir, name, width, height, scale):
    phone = Phone(page, name, width, height, scale)
    downloads = os.path.join(out_dir, f"{name}-download")
    os.makedirs(downloads, exist_ok=True)
    page.call(page.browser, "Browser.setDownloadBehavior", {"behavior": "allow", "downloadPath": downloads})
    page.console.clear()
    page.call(page.ws, "Page.navigate", {"url": url})
    phone.wait_for("document.getElementById('status').textContent === 'tap to start'", 30,
                   "the page never said 'tap to start'")
    if not phone.js("document.getElementById('touch').hidden"):
        fail(f"{name}: the pad shows before any touch")
    title = phone.js("document.title")
    if title != "Release Probe":
        fail(f"{name}: the page's title is {title!r}, not the game's name")

    # The first touch lets sound start and brings the pad.
    canvas = phone.rects()["canvas"]
    phone.hold([centre(canvas)], 0.1)
    if phone.js("document.getElementById('touch').hidden"):
        fail(f"{name}: a touch did not show the pad")
    if phone.js("document.getElementById('status').textContent") != "":
        fail(f"{name}: 'tap to start' stayed after a touch")
    rects = phone.rects()
    canvas = rects["canvas"]

    # Crisp pixels: a whole number of device pixels per game pixel (320x180).
    device_w = round(canvas["w"] * scale)
    if device_w % 320 or round(canvas["h"] * scale) != device_w * 180 // 320:
        fail(f"{name}: the canvas shows {canvas['w']}x{canvas['h']} CSS pixels, no whole scale of 320x180")
    for control in ("dpad", "btn5", "btn6", "btn7", "pause", "fullscreen"):
        r = rects[control]
        if min(r["w"], r["h"]) < 48:
            fail(f"{name}: {control} is {r['w']}x{r['h']} CSS pixels, under 48")
        if control in ("dpad", "btn5", "btn6", "btn7") and overlaps(r, canvas):
            fail(f"{name}: {control} {r} covers the game {canvas} although the screen has room")

    dpad = rects["dpad"]
    taps = [(1, centre(dpad, -0.33)), (2, centre(dpad, 0.33)), (3, centre(dpad, 0, -0.33)),
            (4, centre(dpad, 0, 0.33)), (5, centre(rects["btn5"])), (6, centre(rects["btn6"])),
            (7, centre(rects["btn7"]))]
    for action, point in taps:
        phone.hold([point])
        if not phone.seen(f"pressed {action}"):
            fail(f"{name}: a tap at {point} did not reach the game as action {action}: {page.console[-5:]}")
    phone.hold([centre(dpad, 0.33), centre(rects["btn5"])], 0.5)
    if not phone.seen("held RIGHT+BTN1"):
        fail(f"{name}: a direction and a button held at once did not reach the game together")

    phone.hold([centre(rects["pause"])], 0.1)
    page.pump(0.5)
    page.shot(os.path.join(out_dir, f"{name}-paused.png"))
    phone.hold([centre(rects["pause"])], 0.1)

    phone.hold([centre(rects["fullscreen"])], 0.1)
    page.pump(0.5)
    if not phone.js("!!(document.fullscreenElement || document.webkitFullscreenElement)"):
        fail(f"{name}: the full-screen button did not bring the page to full screen")
    phone.js("document.exitFullscreen ? document.exitFullscreen().then(() => true, () => true) : true")
    page.pump(0.5)

    phone.key("a", "KeyA", 65)
    if not phone.js("document.getElementById('touch').hidden"):
        fail(f"{name}: a key press did not hide the pad")

    phone.key("F8", "F8", 119)
    end = time.time() + 10
    shots = []
    while time.time() < end and not shots:
        shots = [f for f in os.listdir(downloads) if f.endswith(".png")]
        page.pump(0.2)
    if not shots:
        fail(f"{name}: F8 offered no screenshot download: {os.listdir(downloads)}")
    with open(os.path.join(downloads, shots[0]), "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n" or int.from_bytes(head[16:20], "big") != 640 or \
            int.from_bytes(head[20:24], "big") != 360:
        fail(f"{name}: the downloaded {shots[0]} is no 640x360 PNG")
    phone.key("F9", "F9", 120)
    page.pump(1.0)
    phone.key("F9", "F9", 120)
    end = time.time() + 10
    gifs = []
    while time.time() < end and not gifs:
        gifs = [f for f in os.listdir(downloads) if f.endswith(".gif")]
        page.pump(0.2)
    if not gifs:
        fail(f"{name}: F9 twice offered no recording download: {os.listdir(downloads)}: {page.console[-5:]}")
    with open(os.path.join(downloads, gifs[0]), "rb") as f:
        if f.read(6) != b"GIF89a":
            fail(f"{name}: the downloaded {gifs[0]} is no GIF")
    with open(os.path.join(out_dir, f"{name}-console.txt"), "w") as f:
        f.write("\n".join(page.console) + "\n")

    # Turned the other way round without a reload, the canvas fits again.
    page.call(page.ws, "Emulation.setDeviceMetricsOverride",
              {"width": height, "height": width, "deviceScaleFactor": scale, "mobile": True})
    page.pump(0.5)
    canvas = phone.rects()["canvas"]
    device_w = round(canvas["w"] * scale)
    if device_w % 320 or canvas["x"] < 0 or canvas["x"] + canvas["w"] > height + 0.5 or \
            canvas["y"] + canvas["h"] > width + 0.5:
        fail(f"{name}: after turning the phone the canvas is {canvas} in a {height}x{width} page")


def check_missing(page, url, name, hide, word):
    """The page in a browser that lacks WebAssembly or WebGL: a message naming it."""
    script = page.call(page.ws, "Page.addScriptToEvaluateOnNewDocument", {"source": hide})["identifier"]
    try:
        phone = Phone(page, name, 844, 390, 3)
        page.call(page.ws, "Page.navigate", {"url": url})
        phone.wait_for(f"!document.getElementById('message').hidden && "
                       f"document.getElementById('message').textContent.includes('{word}')", 15,
                       f"no message that the browser lacks {word}")
    finally:
        page.call(page.ws, "Page.removeScriptToEvaluateOnNewDocument", {"identifier": script})


def main():
    if len(sys.argv) != 3:
        raise SystemExit(__doc__)
    url, out_dir = sys.argv[1], sys.argv[2]
    os.makedirs(out_dir, exist_ok=True)
    with tempfile.TemporaryDirectory(ignore_cleanup_errors=True) as profile:
        proc, browser_ws = start_browser(profile)
        try:
            page = Page(browser_ws)
            for phone in PHONES:
                check_phone(page, url, out_dir, *phone)
            check_missing(page, url, "no-wasm", "delete window.WebAssembly;", "WebAssembly")
            check_missing(page, url, "no-webgl",
                          "HTMLCanvasElement.prototype.getContext = function () { return null; };", "WebGL")
        finally:
            proc.kill()
            proc.wait()
    print(json.dumps({"phones": [p[0] for p in PHONES]}))


if __name__ == "__main__":
    main()
