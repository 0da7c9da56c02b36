#!/usr/bin/env python3
"""Scenes of everyday work, pomki against LÖVE 11.4, alternating rounds in one run.

  bench/compare_love.py [--pomki build/bench/pomki_unpaced] [--baseline OTHER/pomki_unpaced]
                        [--incremental] [--gc MODE,A,B] [--rounds 5] [--frames 120]
                        [--scenes circ_fill,circ,...]

The scenes, each written once for pomki and once for LÖVE over one shared
simulation module (plain Lua 5.1, as LÖVE runs LuaJIT), so both engines move
and draw the same things; only the drawing calls differ:

  circ_fill   10,000 filled circles, whole radii 2-6, drifting (320x180 target at 2x)
  circ        10,000 outlined circles, the same
  particles   50,000 particles as Lua tables under gravity, dead ones replaced by new
              tables; light drawing (every 20th as a pixel) (320x180 at 2x)
  tiles       a scrolling screen of 16x16 tiles at a 1280x720 target (81x46 tiles)
  text        8,000 short text strings (320x180 at 2x)
  bunnymark   100,000 bouncing 16x16 sprites (bench/bunnymark.py's scene, 320x180 at 2x)

Both engines run unpaced, to show raw frame times: pomki as the benchmarks'
`pomki_unpaced` (the engine without its 60 fps cap; `scripts/build` builds it
into build/bench/), LÖVE with vsync off and a main loop that does not rest
between frames (its stock loop sleeps 1 ms a frame). No audio for either. Each
run measures the sum of the frame times the engine hands its update callback
over --frames frames after a warm-up, and exits.

The runs alternate (every engine on one scene, then the next scene, ...) for
--rounds rounds, so every engine meets the same load on a shared machine. The
figure quoted is the median over the rounds of each round's pomki time over
LÖVE's, with the range of those per-round ratios beside it.

--baseline adds another pomki build to the alternation (an earlier version,
say), so a change can be measured against it in the same run; --incremental
adds pomki with the game switching Lua's collector from the engine's
generational mode to incremental mode at start; --gc MODE,A,B adds pomki with
the game calling collectgarbage(MODE, A, B) at start (generational,40,300
say: the minor and major multipliers; 0 keeps Lua's value).

Needs a display: DISPLAY is used when set, otherwise an Xvfb is started for
the run (Mesa's software renderer, llvmpipe, without a GPU). LÖVE is a
measuring tool only, not a dependency of pomki: install Debian's package by
hand (`sudo apt-get install love`). Without it only pomki's figures are printed.
"""
import argparse
import os
import shutil
import statistics
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import bunnymark  # noqa: E402  (the sheet, the bouncing simulation, the display and the run helpers)

ROOT = bunnymark.ROOT
WARMUP = bunnymark.WARMUP

# name -> (what it is, target width, height, shown at this scale)
SCENES = {
    "circ_fill": ("10,000 filled circles, radius 2-6", 320, 180, 2),
    "circ": ("10,000 outlined circles, radius 2-6", 320, 180, 2),
    "particles": ("50,000 particles as Lua tables, light drawing", 320, 180, 2),
    "tiles": ("a screen of 16x16 tiles at 1280x720", 1280, 720, 1),
    "text": ("8,000 text strings", 320, 180, 2),
    "bunnymark": ("bunnymark at 100,000 sprites", 320, 180, 2),
}

# The shared simulations. Every scene keeps its own state table; `step` moves
# it by one fixed step, so both engines do the same work whatever their frame rate.
SCENES_LUA = r"""
local bunnies = require("bunnies")
local M = {}
local STEP = 1 / 60

local seed = 12345
local function rnd()
  seed = (seed * 16807) % 2147483647
  return seed / 2147483647
end

local function circles(n, w, h)
  local s = { n = n, w = w, h = h, x = {}, y = {}, r = {}, c = {}, vx = {}, vy = {} }
  for i = 1, n do
    s.x[i], s.y[i] = rnd() * w, rnd() * h
    s.r[i] = 2 + i % 5
    s.c[i] = 1 + i % 15
    s.vx[i], s.vy[i] = (rnd() - 0.5) * 60, (rnd() - 0.5) * 60
  end
  return s
end

local function drift(s)
  local x, y, vx, vy, w, h = s.x, s.y, s.vx, s.vy, s.w, s.h
  for i = 1, s.n do
    local nx, ny = x[i] + vx[i] * STEP, y[i] + vy[i] * STEP
    if nx < 0 then nx = nx + w elseif nx >= w then nx = nx - w end
    if ny < 0 then ny = ny + h elseif ny >= h then ny = ny - h end
    x[i], y[i] = nx, ny
  end
end

local function particle(w)
  return { x = w * 0.5 + (rnd() - 0.5) * 40, y = 20, vx = (rnd() - 0.5) * 160,
           vy = (rnd() - 0.8) * 120, life = 0.5 + rnd() * 2.5, c = 8 + math.floor(rnd() * 4) }
end

local new = {
  circ_fill = function() return circles(10000, 320, 180) end,
  circ = function() return circles(10000, 320, 180) end,
  particles = function()
    local s = { n = 50000, w = 320, h = 180, p = {} }
    for i = 1, s.n do s.p[i] = particle(s.w) end
    return s
  end,
  tiles = function()
    local s = { w = 1280, h = 720, cols = 81, rows = 46, map = {}, t = 0 }
    for i = 1, s.cols * s.rows do s.map[i] = 1 + math.floor(rnd() * 8) end
    return s
  end,
  text = function()
    local s = circles(8000, 320, 180)
    s.label = {}
    for i = 1, s.n do s.label[i] = "item " .. i end
    return s
  end,
  bunnymark = function() return bunnies.new(100000) end,
}

local step = {
  circ_fill = drift,
  circ = drift,
  particles = function(s)
    local p, w, h = s.p, s.w, s.h
    local g = 200 * STEP
    for i = 1, s.n do
      local q = p[i]
      local life = q.life - STEP
      if life <= 0 or q.y > h then
        p[i] = particle(w)
      else
        q.life = life
        q.vy = q.vy + g
        q.x = q.x + q.vx * STEP
        q.y = q.y + q.vy * STEP
      end
    end
  end,
  tiles = function(s) s.t = s.t + 1 end,
  text = drift,
  bunnymark = bunnies.step,
}

function M.new(name)
  local s = assert(new[name], "unknown scene " .. tostring(name))()
  s.name = name
  return s
end

function M.step(s) step[s.name](s) end

-- The tile grid's scroll offset in whole pixels, for the frame.
function M.scroll(s) return s.t % 16, math.floor(s.t / 2) % 16 end

return M
"""

POMKI_MAIN = r"""
local scenes = require("scenes")
local bunnies = require("bunnies")
local SCENE, FRAMES = os.getenv("SCENE"), tonumber(os.getenv("FRAMES"))
-- The collector a game may choose over the engine's (--incremental, --gc).
if os.getenv("LUA_GC") then
  local mode, a, b = os.getenv("LUA_GC"):match("^(%%a+),?(%%d*),?(%%d*)$")
  collectgarbage(mode, tonumber(a) or 0, tonumber(b) or 0)
end
local s = scenes.new(SCENE)
local clock = bunnies.clock(%(warmup)d, FRAMES)

function _config() return { name = "compare", game_width = s.w or 320, game_height = s.h or 180 } end

function _update(dt)
  scenes.step(s)
  local done = clock(dt)
  if done then print(done) os.exit(0) end
end

-- gfx's drawing functions exist only while _draw runs: looked up there.
local function circles(f)
  local x, y, r, c = s.x, s.y, s.r, s.c
  for i = 1, s.n do f(x[i], y[i], r[i], c[i]) end
end

local draw = {
  circ_fill = function() circles(gfx.circ_fill) end,
  circ = function() circles(gfx.circ) end,
  particles = function()
    local pixel, p = gfx.pixel, s.p
    for i = 1, s.n, 20 do local q = p[i]; pixel(q.x, q.y, q.c) end
  end,
  tiles = function()
    local spr, map, cols = gfx.spr, s.map, s.cols
    local ox, oy = scenes.scroll(s)
    for ty = 0, s.rows - 1 do
      for tx = 0, cols - 1 do spr(map[ty * cols + tx + 1], tx * 16 - ox, ty * 16 - oy) end
    end
  end,
  text = function()
    local text, label, x, y, c = gfx.text, s.label, s.x, s.y, s.c
    for i = 1, s.n do text(label[i], x[i], y[i], c[i]) end
  end,
  bunnymark = function()
    local spr, x, y, tile = gfx.spr, s.x, s.y, s.tile
    for i = 1, s.n do spr(tile[i], x[i], y[i]) end
  end,
}

function _draw()
  gfx.clear(gfx.COLOR_DARK_BLUE)
  draw[SCENE]()
end
"""

LOVE_CONF = r"""
function love.conf(t)
  t.window.title = "compare"
  t.window.width, t.window.height = tonumber(os.getenv("WINDOW_W")), tonumber(os.getenv("WINDOW_H"))
  t.window.vsync = 0
  t.modules.audio, t.modules.sound = false, false
  t.modules.joystick, t.modules.physics, t.modules.video = false, false, false
end
"""

LOVE_MAIN = r"""
io.stdout:setvbuf("no")
local scenes = require("scenes")
local bunnies = require("bunnies")
local SCENE, FRAMES = os.getenv("SCENE"), tonumber(os.getenv("FRAMES"))
local SCALE = tonumber(os.getenv("SCALE"))
local s, clock, sheet, quads, canvas
local lg = love.graphics

-- The same sixteen colours as pomki's palette.
local PAL = {
  {0, 0, 0}, {29, 43, 83}, {126, 37, 83}, {0, 135, 81}, {171, 82, 54}, {95, 87, 79}, {194, 195, 199},
  {255, 241, 232}, {255, 0, 77}, {255, 163, 0}, {255, 236, 39}, {0, 228, 54}, {41, 173, 255},
  {131, 118, 156}, {255, 119, 168}, {255, 204, 170},
}
for _, c in ipairs(PAL) do c[1], c[2], c[3] = c[1] / 255, c[2] / 255, c[3] / 255 end

function love.load()
  lg.setDefaultFilter("nearest", "nearest")
  s = scenes.new(SCENE)
  clock = bunnies.clock(%(warmup)d, FRAMES)
  sheet = lg.newImage("sprites.png")
  quads = {}
  for i = 0, 7 do quads[i + 1] = lg.newQuad((i %% 4) * 16, math.floor(i / 4) * 16, 16, 16, 64, 32) end
  canvas = lg.newCanvas(s.w or 320, s.h or 180)
end

function love.update(dt)
  scenes.step(s)
  local done = clock(dt)
  if done then print(done) love.event.quit() end
end

-- Whole pixels, as pomki rounds the positions it is given.
local floor = math.floor
local function circles(mode)
  local circle, setColor, x, y, r, c = lg.circle, lg.setColor, s.x, s.y, s.r, s.c
  for i = 1, s.n do
    setColor(PAL[c[i] + 1])
    circle(mode, floor(x[i] + 0.5), floor(y[i] + 0.5), r[i])
  end
end

local draw = {
  circ_fill = function() circles("fill") end,
  circ = function() circles("line") end,
  particles = function()
    local points, setColor, p = lg.points, lg.setColor, s.p
    for i = 1, s.n, 20 do
      local q = p[i]
      setColor(PAL[q.c + 1])
      points(floor(q.x) + 0.5, floor(q.y) + 0.5)
    end
  end,
  tiles = function()
    local d, map, cols = lg.draw, s.map, s.cols
    local ox, oy = scenes.scroll(s)
    for ty = 0, s.rows - 1 do
      for tx = 0, cols - 1 do d(sheet, quads[map[ty * cols + tx + 1]], tx * 16 - ox, ty * 16 - oy) end
    end
  end,
  text = function()
    local print, setColor, label, x, y, c = lg.print, lg.setColor, s.label, s.x, s.y, s.c
    for i = 1, s.n do
      setColor(PAL[c[i] + 1])
      print(label[i], floor(x[i] + 0.5), floor(y[i] + 0.5))
    end
  end,
  bunnymark = function()
    local d, x, y, tile = lg.draw, s.x, s.y, s.tile
    for i = 1, s.n do d(sheet, quads[tile[i]], floor(x[i] + 0.5), floor(y[i] + 0.5)) end
  end,
}

function love.draw()
  lg.setCanvas(canvas)
  lg.clear(29 / 255, 43 / 255, 83 / 255, 1)
  lg.setColor(1, 1, 1, 1)
  draw[SCENE]()
  lg.setCanvas()
  lg.setColor(1, 1, 1, 1)
  lg.draw(canvas, 0, 0, 0, SCALE, SCALE)
end

-- LÖVE's usual loop (events, update, draw, present) without the 1 ms rest
-- it takes after every frame: raw speed, like the unpaced pomki.
function love.run()
  love.load()
  love.timer.step()
  return function()
    love.event.pump()
    for name, a in love.event.poll() do
      if name == "quit" then return a or 0 end
    end
    love.update(love.timer.step())
    if lg.isActive() then
      lg.origin()
      lg.clear(lg.getBackgroundColor())
      love.draw()
      lg.present()
    end
  end
end
"""


def write_projects(root):
    png = bunnymark.sheet_png()
    dirs = {"pomki": os.path.join(root, "pomki"), "love": os.path.join(root, "love")}
    files = {
        "pomki": {"main.lua": POMKI_MAIN % {"warmup": WARMUP}},
        "love": {"main.lua": LOVE_MAIN % {"warmup": WARMUP}, "conf.lua": LOVE_CONF},
    }
    for engine, d in dirs.items():
        os.makedirs(d)
        shared = {"scenes.lua": SCENES_LUA, "bunnies.lua": bunnymark.BUNNIES_LUA}
        for name, text in dict(shared, **files[engine]).items():
            with open(os.path.join(d, name), "w") as f:
                f.write(text)
        with open(os.path.join(d, "sprites.png"), "wb") as f:
            f.write(png)
    return dirs


def ratio_text(mine, theirs):
    per_round = [a / b for a, b in zip(mine, theirs)]
    return f"{statistics.median(per_round):.2f} ({min(per_round):.2f}–{max(per_round):.2f})"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    build = os.environ.get("POMKI_BUILD_DIR", os.path.join(ROOT, "build"))
    parser.add_argument("--pomki", default=os.path.join(build, "bench", "pomki_unpaced"),
                        help="the pomki executable (default: %(default)s)")
    parser.add_argument("--baseline", help="another pomki executable to measure alongside")
    parser.add_argument("--rounds", type=int, default=5, help="alternating rounds (default: %(default)s)")
    parser.add_argument("--frames", type=int, default=120, help="measured frames per run (default: %(default)s)")
    parser.add_argument("--incremental", action="store_true",
                        help="also run pomki with the game switching Lua's collector to incremental mode")
    parser.add_argument("--gc", metavar="MODE,A,B",
                        help="also run pomki with the game calling collectgarbage(MODE, A, B) at start")
    parser.add_argument("--scenes", default=",".join(SCENES), help="scenes to run (default: %(default)s)")
    args = parser.parse_args()
    chosen = [s for s in args.scenes.split(",") if s]
    unknown = [s for s in chosen if s not in SCENES]
    if unknown:
        sys.exit(f"compare_love: unknown scene {', '.join(unknown)} (the scenes: {', '.join(SCENES)})")

    # The engines run in their project folders.
    args.pomki = os.path.abspath(args.pomki)
    args.baseline = args.baseline and os.path.abspath(args.baseline)
    for label, path in (("--pomki", args.pomki), ("--baseline", args.baseline)):
        if path and not os.access(path, os.X_OK):
            sys.exit(f"compare_love: no pomki executable at {path} ({label}; scripts/build builds pomki_unpaced)")
    love = shutil.which("love")
    if not love:
        print("compare_love: LÖVE is not installed (a measuring tool only: `sudo apt-get install love`);"
              " measuring pomki alone, no ratios.")

    xvfb = None
    env = dict(os.environ)
    if not env.get("DISPLAY"):
        xvfb, env["DISPLAY"] = bunnymark.start_xvfb()
    env.pop("ALSA_CONFIG_PATH", None)  # no sound for either engine
    env["FRAMES"] = str(args.frames)

    # (label, project, command, extra environment)
    engines = [("pomki", "pomki", lambda d: [args.pomki, "run", os.path.join(d, "main.lua")], {})]
    if args.incremental:
        engines.append(("pomki inc", "pomki", engines[0][2], {"LUA_GC": "incremental"}))
    if args.gc:
        engines.append(("pomki gc", "pomki", engines[0][2], {"LUA_GC": args.gc}))
    if args.baseline:
        engines.append(("baseline", "pomki", lambda d: [args.baseline, "run", os.path.join(d, "main.lua")], {}))
    if love:
        engines.append(("LÖVE", "love", lambda d: [love, d], {}))

    times = {(e[0], s): [] for e in engines for s in chosen}
    try:
        with tempfile.TemporaryDirectory(prefix="compare-love-") as tmp:
            dirs = write_projects(tmp)
            for r in range(args.rounds):
                for scene in chosen:
                    _, w, h, scale = SCENES[scene]
                    run_env = dict(env, SCENE=scene, SCALE=str(scale), WINDOW_W=str(w * scale),
                                   WINDOW_H=str(h * scale))
                    for name, project, cmd, extra in engines:
                        t = bunnymark.run_once(cmd(dirs[project]), dirs[project], dict(run_env, **extra),
                                               timeout=120 + args.frames * 3)
                        times[(name, scene)].append(t)
                        print(f"round {r + 1}  {scene:<10} {name:<9} {t * 1e3:8.2f} ms/frame", flush=True)
    finally:
        if xvfb:
            xvfb.kill()
            xvfb.wait()

    others = [e[0] for e in engines[1:]]
    print(f"\nms per frame, medians over {args.rounds} alternating rounds of {args.frames} frames;"
          " ratios: median of the rounds' ratios (their range)\n")
    header = "| scene | pomki ms |" + "".join(f" {o} ms | pomki / {o} |" for o in others)
    print(header)
    print("|---" * (2 + 2 * len(others)) + "|")
    for scene in chosen:
        mine = times[("pomki", scene)]
        row = f"| {SCENES[scene][0]} | {statistics.median(mine) * 1e3:.2f} |"
        for o in others:
            theirs = times[(o, scene)]
            row += f" {statistics.median(theirs) * 1e3:.2f} | {ratio_text(mine, theirs)} |"
        print(row)


if __name__ == "__main__":
    main()
