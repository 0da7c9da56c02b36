#!/usr/bin/env python3
"""Opens a page in headless Chromium and photographs it after each load.

    browser_shots.py URL OUT_DIR LOADS [SECONDS]

Loads the page LOADS times in one browser profile (the first load, then
reloads), waits SECONDS after each load and writes OUT_DIR/load-N.png, plus
OUT_DIR/console.txt with the page's console lines. After the last load it
holds Space down over the page (OUT_DIR/key-space.png, taken while held) and
then the left mouse button at the page's centre (OUT_DIR/mouse-left.png), and last
taps F5 and Ctrl+R, which must reach the game (its console says "reset") and
not the browser: OUT_DIR/reset-keys.txt tells whether the page kept running
and whether each key's default (reloading) was prevented. Talks to the browser over
its DevTools protocol, since --screenshot waits for a page to become idle and
a game's page never does.
"""
import base64
import json
import os
import re
import subprocess
import sys
import tempfile
import time

import websocket  # python3-websocket


def start_browser(profile):
    args = [
        "chromium", "--headless=new", "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
        "--window-size=640,360", "--mute-audio", "--autoplay-policy=no-user-gesture-required",
        "--remote-debugging-port=0", "--remote-allow-origins=*", "--no-first-run",
        f"--user-data-dir={profile}", "about:blank",
    ]
    # Chromium's sandbox refuses to run as root; elsewhere it stays on.
    if os.geteuid() == 0:
        args.insert(1, "--no-sandbox")
    proc = subprocess.Popen(args, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    deadline = time.time() + 30
    while time.time() < deadline:
        line = proc.stderr.readline()
        if not line:
            break
        m = re.search(r"DevTools listening on (ws://\S+)", line)
        if m:
            return proc, m.group(1)
    proc.kill()
    raise SystemExit("chromium did not open its DevTools port")


class Page:
    def __init__(self, browser_ws):
        self.browser = websocket.create_connection(browser_ws, timeout=30)
        self.next_id = 0
        self.console = []
        target = self.call(self.browser, "Target.createTarget", {"url": "about:blank"})["targetId"]
        port = re.search(r":(\d+)/", browser_ws).group(1)
        self.ws = websocket.create_connection(f"ws://127.0.0.1:{port}/devtools/page/{target}", timeout=30)
        self.call(self.ws, "Page.enable")
        self.call(self.ws, "Runtime.enable")
        # The whole 640x360 page, without the browser's own window decorations.
        self.call(self.ws, "Emulation.setDeviceMetricsOverride",
                  {"width": 640, "height": 360, "deviceScaleFactor": 1, "mobile": False})

    def call(self, ws, method, params=None):
        self.next_id += 1
        ws.send(json.dumps({"id": self.next_id, "method": method, "params": params or {}}))
        while True:
            msg = json.loads(ws.recv())
            if msg.get("id") == self.next_id:
                if "error" in msg:
                    raise SystemExit(f"{method}: {msg['error']}")
                return msg.get("result", {})
            self.note(msg)

    def note(self, msg):
        if msg.get("method") == "Runtime.consoleAPICalled":
            args = msg["params"].get("args", [])
            self.console.append(" ".join(str(a.get("value", a.get("description", ""))) for a in args))
        elif msg.get("method") == "Runtime.exceptionThrown":
            self.console.append("exception: " + json.dumps(msg["params"]["exceptionDetails"].get("exception", {}).get("description", "")))

    def pump(self, seconds):
        end = time.time() + seconds
        self.ws.settimeout(0.2)
        while time.time() < end:
            try:
                self.note(json.loads(self.ws.recv()))
            except websocket.WebSocketTimeoutException:
                pass
        self.ws.settimeout(30)

    def key(self, kind, key, code, key_code):
        self.call(self.ws, "Input.dispatchKeyEvent", {
            "type": kind, "key": key, "code": code, "windowsVirtualKeyCode": key_code,
            "nativeVirtualKeyCode": key_code})

    def key_with(self, kind, key, code, key_code, modifiers):
        self.call(self.ws, "Input.dispatchKeyEvent", {
            "type": kind, "key": key, "code": code, "windowsVirtualKeyCode": key_code,
            "nativeVirtualKeyCode": key_code, "modifiers": modifiers})

    def mouse(self, kind, x, y):
        self.call(self.ws, "Input.dispatchMouseEvent", {
            "type": kind, "x": x, "y": y, "button": "left", "buttons": 1 if kind != "mouseReleased" else 0,
            "clickCount": 1})

    def shot(self, path):
        data = self.call(self.ws, "Page.captureScreenshot", {"format": "png"})["data"]
        with open(path, "wb") as f:
            f.write(base64.b64decode(data))


def main():
    if len(sys.argv) not in (4, 5):
        raise SystemExit(__doc__)
    url, out_dir, loads = sys.argv[1], sys.argv[2], int(sys.argv[3])
    seconds = float(sys.argv[4]) if len(sys.argv) == 5 else 4.0
    os.makedirs(out_dir, exist_ok=True)
    with tempfile.TemporaryDirectory(ignore_cleanup_errors=True) as profile:
        proc, browser_ws = start_browser(profile)
        try:
            page = Page(browser_ws)
            for n in range(1, loads + 1):
                if n == 1:
                    page.call(page.ws, "Page.navigate", {"url": url})
                else:
                    page.call(page.ws, "Page.reload", {"ignoreCache": True})
                page.pump(seconds)
                page.shot(os.path.join(out_dir, f"load-{n}.png"))
                page.console.append(f"--- load {n} photographed")
            # Held for several frames, so the game samples it at least once.
            page.key("keyDown", " ", "Space", 32)
            page.pump(0.5)
            page.shot(os.path.join(out_dir, "key-space.png"))
            page.key("keyUp", " ", "Space", 32)
            page.pump(0.3)
            page.mouse("mouseMoved", 320, 180)
            page.mouse("mousePressed", 320, 180)
            page.pump(0.5)
            page.shot(os.path.join(out_dir, "mouse-left.png"))
            page.mouse("mouseReleased", 320, 180)
            page.pump(0.3)
            # A mark that a reload would lose, and a listener after the page's own.
            page.call(page.ws, "Runtime.evaluate", {"expression":
                "window.__kept = true; window.__prevented = [];"
                "window.addEventListener('keydown', function (e) {"
                " if (e.key === 'F5' || e.key === 'r') window.__prevented.push(e.key + ' ' + e.defaultPrevented); });"})
            page.key("rawKeyDown", "F5", "F5", 116)
            page.pump(0.3)
            page.key("keyUp", "F5", "F5", 116)
            page.pump(0.5)
            page.key_with("rawKeyDown", "Control", "ControlLeft", 17, 2)
            page.key_with("rawKeyDown", "r", "KeyR", 82, 2)
            page.pump(0.3)
            page.key_with("keyUp", "r", "KeyR", 82, 2)
            page.key_with("keyUp", "Control", "ControlLeft", 17, 0)
            page.pump(1.0)
            state = page.call(page.ws, "Runtime.evaluate", {
                "expression": "JSON.stringify({kept: window.__kept === true, prevented: window.__prevented})",
                "returnByValue": True})["result"].get("value")
            with open(os.path.join(out_dir, "reset-keys.txt"), "w") as f:
                f.write(str(state) + "\n")
        finally:
            proc.kill()
            proc.wait()
    with open(os.path.join(out_dir, "console.txt"), "w") as f:
        f.write("\n".join(page.console) + "\n")


if __name__ == "__main__":
    main()
