#!/usr/bin/env python3
"""Bunnymark: pomki against LÖVE 11.4 on the same scene, side by side.

N sprites of 16x16 from one 64x32 sheet move under gravity, bounce off the
edges and are drawn every frame into a 320x180 target shown at 2x (a
640x360 window), vsync off, no audio. Both scenes share one simulation
module, so the motion and the draws are the same; each engine only adds its
own drawing calls. Each run measures the wall time of a fixed number of
frames after a warm-up (the sum of the frame times the engine hands its
update callback) and exits.

pomki paces its loop at 60 frames per second (a frame that takes less than
16.7 ms is reported as 16.7 ms), LÖVE does not. So LÖVE runs twice: paced
the same way (its main loop waits out the rest of each 1/60 s, as pomki's
window layer does), which is the like-for-like comparison, and unpaced, as
it runs by default, to show its raw frame time. Where both take longer than
16.7 ms the two LÖVE figures agree.

The runs alternate (pomki, paced LÖVE, unpaced LÖVE at N=10000, then at
N=30000, ...) for a number of rounds, so every engine sees the same load on
a shared machine; the medians and their ratios are printed at the end.

  bench/bunnymark.py [--pomki build/pomki] [--baseline OTHER/pomki] [--rounds 5] [--frames 120] [--sizes 10000,30000]

--baseline adds another pomki build (an earlier version, say) to the
alternation, so a change can be measured against it in the same run.

--profiler measures the frame profiler instead of LÖVE: `pomki run` (no
profiler at all), `pomki dev` with the profiler hidden, and `pomki dev` with
it shown from the first frame (POMKI_PROFILER_SHOWN, as if F3 were pressed),
alternating, with the shown/hidden and hidden/run ratios; with --baseline,
also the baseline's `pomki dev` shown. The 60 fps pacing
hides any cost below 16.7 ms a frame: give it build/bench/pomki_unpaced
(or any build configured with -DPOMKI_FRAME_CAP=0), whose loop is not paced.

Needs a display: DISPLAY is used when set, otherwise an Xvfb is started for
the run. LÖVE is Debian's `love` package; without it only pomki's figures
are printed.
"""
import argparse
import os
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import time
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
WARMUP = 30

# The simulation, shared by both scenes. Plain Lua 5.1 (LÖVE runs LuaJIT):
# no compound assignments, no integer division, no bit operators.
BUNNIES_LUA = r"""
local M = {}
local W, H = 320 - 16, 180 - 16
local GRAVITY, STEP = 600, 1 / 60

function M.new(n)
  local s = { n = n, x = {}, y = {}, vx = {}, vy = {}, tile = {} }
  local seed = 12345
  local function rnd()
    seed = (seed * 16807) % 2147483647
    return seed / 2147483647
  end
  for i = 1, n do
    s.x[i] = rnd() * W
    s.y[i] = rnd() * H
    s.vx[i] = (rnd() - 0.5) * 240
    s.vy[i] = (rnd() - 0.5) * 240
    s.tile[i] = 1 + i % 8
  end
  return s
end

-- A fixed step, so every engine moves the bunnies the same way whatever its frame rate.
function M.step(s)
  local x, y, vx, vy = s.x, s.y, s.vx, s.vy
  for i = 1, s.n do
    local nx, ny, nvy = x[i] + vx[i] * STEP, y[i] + vy[i] * STEP, vy[i] + GRAVITY * STEP
    if nx < 0 then nx = 0; vx[i] = -vx[i] elseif nx > W then nx = W; vx[i] = -vx[i] end
    -- Elastic bounces: the bunnies keep filling the whole target.
    if ny > H then ny = H; nvy = -vy[i] elseif ny < 0 then ny = 0; nvy = 0 end
    x[i], y[i], vy[i] = nx, ny, nvy
  end
end

-- Counts frames; after the warm-up sums the frame times. Returns the result line once done.
function M.clock(warmup, frames)
  local c = { frame = 0, sum = 0 }
  return function(dt)
    c.frame = c.frame + 1
    if c.frame > warmup + 1 then c.sum = c.sum + dt end
    if c.frame == warmup + 1 + frames then
      return string.format("BUNNYMARK frames=%d seconds=%.6f", frames, c.sum)
    end
  end
end

return M
"""

POMKI_MAIN = r"""
local bunnies = require("bunnies")
local N, FRAMES = tonumber(os.getenv("BUNNIES")), tonumber(os.getenv("FRAMES"))
local scene = bunnies.new(N)
local clock = bunnies.clock(%(warmup)d, FRAMES)

function _config() return { name = "bunnymark", game_width = 320, game_height = 180 } end

function _update(dt)
  bunnies.step(scene)
  local done = clock(dt)
  if done then print(done) os.exit(0) end
end

function _draw()
  gfx.clear(gfx.COLOR_DARK_BLUE)
  local spr, x, y, tile = gfx.spr, scene.x, scene.y, scene.tile
  for i = 1, scene.n do spr(tile[i], x[i], y[i]) end
end
"""

LOVE_CONF = r"""
function love.conf(t)
  t.window.title = "bunnymark"
  t.window.width, t.window.height = 640, 360
  t.window.vsync = 0
  t.modules.audio, t.modules.sound = false, false
  t.modules.joystick, t.modules.physics, t.modules.video = false, false, false
end
"""

LOVE_MAIN = r"""
io.stdout:setvbuf("no")
local PACED = os.getenv("PACED") == "1"
local bunnies = require("bunnies")
local N, FRAMES = tonumber(os.getenv("BUNNIES")), tonumber(os.getenv("FRAMES"))
local scene, clock, sheet, quads, canvas

function love.load()
  love.graphics.setDefaultFilter("nearest", "nearest")
  scene = bunnies.new(N)
  clock = bunnies.clock(%(warmup)d, FRAMES)
  sheet = love.graphics.newImage("sprites.png")
  quads = {}
  for i = 0, 7 do quads[i + 1] = love.graphics.newQuad((i %% 4) * 16, math.floor(i / 4) * 16, 16, 16, 64, 32) end
  canvas = love.graphics.newCanvas(320, 180)
end

function love.update(dt)
  bunnies.step(scene)
  local done = clock(dt)
  if done then print(done) love.event.quit() end
end

function love.draw()
  love.graphics.setCanvas(canvas)
  love.graphics.clear(29 / 255, 43 / 255, 83 / 255, 1)
  -- Whole pixels, as pomki rounds the positions it is given.
  local draw, floor, x, y, tile = love.graphics.draw, math.floor, scene.x, scene.y, scene.tile
  for i = 1, scene.n do draw(sheet, quads[tile[i]], floor(x[i] + 0.5), floor(y[i] + 0.5)) end
  love.graphics.setCanvas()
  love.graphics.draw(canvas, 0, 0, 0, 2, 2)
end

-- LÖVE's usual loop (events, update, draw, present, a 1 ms rest); paced, the
-- rest is whatever remains of the frame's 1/60 s instead: slept to within a
-- millisecond (its sleep counts whole milliseconds), then waited out exactly.
function love.run()
  love.load()
  love.timer.step()
  local frame_start = love.timer.getTime()
  return function()
    love.event.pump()
    for name, a in love.event.poll() do
      if name == "quit" then return a or 0 end
    end
    local dt = love.timer.step()
    love.update(dt)
    if love.graphics.isActive() then
      love.graphics.origin()
      love.graphics.clear(love.graphics.getBackgroundColor())
      love.draw()
      love.graphics.present()
    end
    if PACED then
      local deadline = frame_start + 1 / 60
      local rest = deadline - love.timer.getTime()
      if rest > 0.002 then love.timer.sleep(rest - 0.002) end
      while love.timer.getTime() < deadline do end
      frame_start = love.timer.getTime()
    else
      love.timer.sleep(0.001)
    end
  end
end
"""


def sheet_png():
    """A 64x32 RGBA sheet of eight 16x16 tiles: a coloured blob each, transparent around it."""
    colours = [(255, 241, 232), (255, 0, 77), (255, 163, 0), (255, 236, 39),
               (0, 228, 54), (41, 173, 255), (131, 118, 156), (255, 119, 168)]
    rows = []
    for y in range(32):
        row = bytearray([0])  # filter type: none
        for x in range(64):
            tile = (y // 16) * 4 + x // 16
            dx, dy = x % 16 - 7.5, y % 16 - 7.5
            inside = dx * dx + dy * dy <= 7.5 * 7.5 or (abs(dx) < 3 and dy < 0)  # a body and ears
            r, g, b = colours[tile]
            row += bytes((r, g, b, 255)) if inside else bytes(4)
        rows.append(bytes(row))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", 64, 32, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(b"".join(rows)))
            + chunk(b"IEND", b""))


def write_scenes(root):
    png = sheet_png()
    scenes = {"pomki": os.path.join(root, "pomki"), "love": os.path.join(root, "love")}
    for d in scenes.values():
        os.makedirs(d)
        with open(os.path.join(d, "bunnies.lua"), "w") as f:
            f.write(BUNNIES_LUA)
        with open(os.path.join(d, "sprites.png"), "wb") as f:
            f.write(png)
    with open(os.path.join(scenes["pomki"], "main.lua"), "w") as f:
        f.write(POMKI_MAIN % {"warmup": WARMUP})
    with open(os.path.join(scenes["love"], "main.lua"), "w") as f:
        f.write(LOVE_MAIN % {"warmup": WARMUP})
    with open(os.path.join(scenes["love"], "conf.lua"), "w") as f:
        f.write(LOVE_CONF)
    return scenes


def start_xvfb():
    """A private Xvfb on the first free display number; returns (process, display)."""
    for n in range(90, 200):
        if os.path.exists(f"/tmp/.X11-unix/X{n}") or os.path.exists(f"/tmp/.X{n}-lock"):
            continue
        proc = subprocess.Popen(["Xvfb", f":{n}", "-screen", "0", "1280x720x24", "-nolisten", "tcp"],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for _ in range(50):
            if os.path.exists(f"/tmp/.X11-unix/X{n}"):
                return proc, f":{n}"
            if proc.poll() is not None:
                break
            time.sleep(0.1)
        proc.kill()
        proc.wait()
    sys.exit("bunnymark: no display: set DISPLAY or install Xvfb")


def run_once(cmd, cwd, env, timeout):
    out = subprocess.run(cmd, cwd=cwd, env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                         text=True, timeout=timeout)
    for line in out.stdout.splitlines():
        if line.startswith("BUNNYMARK "):
            fields = dict(kv.split("=") for kv in line.split()[1:])
            return float(fields["seconds"]) / int(fields["frames"])
    raise RuntimeError(f"{cmd[0]} printed no result (exit status {out.returncode})")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    default_pomki = os.path.join(os.environ.get("POMKI_BUILD_DIR", os.path.join(ROOT, "build")), "pomki")
    parser.add_argument("--pomki", default=default_pomki, help="the pomki executable (default: %(default)s)")
    parser.add_argument("--baseline", help="another pomki executable to measure alongside")
    parser.add_argument("--rounds", type=int, default=5, help="alternating rounds (default: %(default)s)")
    parser.add_argument("--frames", type=int, default=120, help="measured frames per run (default: %(default)s)")
    parser.add_argument("--sizes", default="10000,30000", help="sprite counts (default: %(default)s)")
    parser.add_argument("--profiler", action="store_true",
                        help="measure pomki dev with the frame profiler hidden and shown against pomki run")
    args = parser.parse_args()
    sizes = [int(s) for s in args.sizes.split(",")]

    if not os.access(args.pomki, os.X_OK):
        sys.exit(f"bunnymark: no pomki executable at {args.pomki} (build it, or pass --pomki)")
    if args.baseline and not os.access(args.baseline, os.X_OK):
        sys.exit(f"bunnymark: no pomki executable at {args.baseline} (the --baseline)")
    love = None if args.profiler else shutil.which("love")
    if not love and not args.profiler:
        print("LÖVE is not installed (Debian package `love`): measuring pomki alone, no ratios.")

    xvfb = None
    env = dict(os.environ)
    if not env.get("DISPLAY"):
        xvfb, env["DISPLAY"] = start_xvfb()
    # No sound card: both engines run silent. An ALSA null device would make
    # the audio thread spin and steal time from the frames.
    env.pop("ALSA_CONFIG_PATH", None)
    env["FRAMES"] = str(args.frames)

    # (label, scene, command, extra environment)
    engines = [("pomki", "pomki", lambda d: [args.pomki, "run", os.path.join(d, "main.lua")], {})]
    if args.baseline:
        engines.append(("baseline", "pomki", lambda d: [args.baseline, "run", os.path.join(d, "main.lua")], {}))
    if args.profiler:
        dev = lambda d: [args.pomki, "dev", os.path.join(d, "main.lua")]
        engines.append(("dev hidden", "pomki", dev, {}))
        engines.append(("dev shown", "pomki", dev, {"POMKI_PROFILER_SHOWN": "1"}))
        if args.baseline:
            engines.append(("base shown", "pomki", lambda d: [args.baseline, "dev", os.path.join(d, "main.lua")],
                            {"POMKI_PROFILER_SHOWN": "1"}))
    if love:
        engines.append(("LÖVE paced", "love", lambda d: [love, d], {"PACED": "1"}))
        engines.append(("LÖVE", "love", lambda d: [love, d], {"PACED": "0"}))

    times = {(e[0], n): [] for e in engines for n in sizes}
    try:
        with tempfile.TemporaryDirectory(prefix="bunnymark-") as tmp:
            scenes = write_scenes(tmp)
            for r in range(args.rounds):
                for n in sizes:
                    env["BUNNIES"] = str(n)
                    for name, scene, cmd, extra in engines:
                        t = run_once(cmd(scenes[scene]), scenes[scene], dict(env, **extra), timeout=60 + args.frames)
                        times[(name, n)].append(t)
                        print(f"round {r + 1}  N={n:<6} {name:<10} {t * 1e3:8.2f} ms/frame", flush=True)
    finally:
        if xvfb:
            xvfb.kill()
            xvfb.wait()

    # Each round's runs met the same load: the median of the rounds' ratios is
    # the figure to quote; the ratio of the medians is shown beside it.
    print(f"\nwall time per frame, medians over {args.rounds} alternating rounds of {args.frames} frames:")
    for n in sizes:
        p = statistics.median(times[("pomki", n)])
        print(f"N={n:<6} pomki      {p * 1e3:8.2f} ms")
        for name, _, _, _ in engines[1:]:
            other = statistics.median(times[(name, n)])
            per_round = [a / b for a, b in zip(times[("pomki", n)], times[(name, n)])]
            print(f"N={n:<6} {name:<10} {other * 1e3:8.2f} ms   pomki/{name} {statistics.median(per_round):5.2f}"
                  f" (rounds {min(per_round):.2f}..{max(per_round):.2f}, ratio of medians {p / other:.2f})")
        if args.profiler:
            pairs = [("dev shown", "dev hidden"), ("dev hidden", "pomki")]
            if args.baseline:
                pairs += [("base shown", "dev hidden"), ("dev shown", "base shown")]
            for a, b in pairs:
                per_round = [x / y for x, y in zip(times[(a, n)], times[(b, n)])]
                print(f"N={n:<6} {a} / {b if b != 'pomki' else 'run'} {statistics.median(per_round):5.3f}"
                      f" (rounds {min(per_round):.3f}..{max(per_round):.3f})")


if __name__ == "__main__":
    main()
