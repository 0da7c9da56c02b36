#!/usr/bin/env python3
"""What `pomki dev` costs per frame over `pomki run` on a 1,000-file project.

The project: main.lua and 999 more Lua files in 110 nested folders
(w0..w9/l0..l9/m0..m9.lua, a notes.txt beside each), a .git folder and
meta/pomki.lua that live reload skips, a sprite sheet, sounds and music. Its
game clears the screen, draws a few rectangles and sums the frame times its
update callback is handed over a fixed number of frames after a warm-up,
then prints them and exits. Nothing changes while it runs, so the difference
between the two modes is what dev's change detection costs every frame.

Frames must not be paced: it runs build/bench/pomki_unpaced, the pomki
without its 60 fps cap that the build makes for benchmarks. A paced pomki
shows 16.7 ms in both modes.

The runs alternate (run, dev, run, dev, ...; the order flips every round) so
both modes see the same load on a shared machine; each round prints its
figures, and the end prints the medians, the median of the rounds'
differences and its spread.

  bench/dev_frame.py [--pomki build/bench/pomki_unpaced] [--baseline OTHER/pomki] [--rounds 7] [--frames 600]

--baseline measures another pomki build (an earlier version, say) the same
way in the same rounds.

Needs a display: DISPLAY is used when set, otherwise an Xvfb is started.
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import bunnymark  # noqa: E402  (its sprite sheet and its Xvfb)

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
WARMUP = 60

MAIN_LUA = r"""
local FRAMES = tonumber(os.getenv("FRAMES"))
local frame, sum = 0, 0

function _config() return { name = "devframe" } end

function _update(dt)
  frame = frame + 1
  if frame > %(warmup)d + 1 then sum = sum + dt end
  if frame == %(warmup)d + 1 + FRAMES then
    print(string.format("DEVFRAME frames=%%d seconds=%%.6f", FRAMES, sum))
    os.exit(0)
  end
end

function _draw()
  gfx.clear(1)
  for i = 0, 15 do gfx.rect_fill(i * 20, 80, 18, 18, i) end
end
"""


def write_project(root):
    """The 1,000-file project; answers its main.lua."""
    def write(rel, data):
        path = os.path.join(root, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data if isinstance(data, bytes) else data.encode())

    write("main.lua", MAIN_LUA % {"warmup": WARMUP})
    files = 1
    for a in range(10):
        for b in range(10):
            for c in range(10):
                if files == 1000:
                    break
                write(f"w{a}/l{b}/m{c}.lua", "return {}\n")
                files += 1
            write(f"w{a}/l{b}/notes.txt", "not Lua\n")
    for i in range(20):
        write(f".git/objects/{i}.lua", "x")
    write("meta/pomki.lua", "---@meta\n")
    write("sprites.png", bunnymark.sheet_png())
    for s in ("jump", "coin", "hit", "shoot"):
        write(f"sfx/{s}.wav", "RIFF")
    for m in ("theme.ogg", "boss.ogg"):
        write(f"music/{m}", "OggS")
    return os.path.join(root, "main.lua")


def run_once(exe, mode, main, env, timeout):
    out = subprocess.run([exe, mode, main], cwd=os.path.dirname(main), env=env, stdout=subprocess.PIPE,
                         stderr=subprocess.PIPE, text=True, timeout=timeout)
    for line in out.stdout.splitlines():
        if line.startswith("DEVFRAME "):
            fields = dict(kv.split("=") for kv in line.split()[1:])
            return float(fields["seconds"]) / int(fields["frames"])
    raise RuntimeError(f"{exe} {mode} printed no result (exit status {out.returncode}): {out.stderr.strip()}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    default_pomki = os.path.join(os.environ.get("POMKI_BUILD_DIR", os.path.join(ROOT, "build")), "bench", "pomki_unpaced")
    parser.add_argument("--pomki", default=default_pomki,
                        help="a pomki without the frame cap (default: %(default)s)")
    parser.add_argument("--baseline", help="another pomki executable to measure alongside")
    parser.add_argument("--rounds", type=int, default=7, help="alternating rounds (default: %(default)s)")
    parser.add_argument("--frames", type=int, default=600, help="measured frames per run (default: %(default)s)")
    args = parser.parse_args()
    builds = [("pomki", args.pomki)] + ([("baseline", args.baseline)] if args.baseline else [])
    for label, exe in builds:
        if not os.access(exe, os.X_OK):
            sys.exit(f"dev_frame: no pomki executable at {exe} (scripts/build makes one, or pass --pomki)")

    xvfb = None
    env = dict(os.environ)
    if not env.get("DISPLAY"):
        xvfb, env["DISPLAY"] = bunnymark.start_xvfb()
    env.pop("ALSA_CONFIG_PATH", None)  # no sound card: an ALSA null device's thread would spin
    env["FRAMES"] = str(args.frames)
    env["NO_COLOR"] = "1"

    times = {(label, mode): [] for label, _ in builds for mode in ("run", "dev")}
    try:
        with tempfile.TemporaryDirectory(prefix="dev-frame-") as tmp:
            main_lua = write_project(os.path.join(tmp, "game"))
            for r in range(args.rounds):
                modes = ("run", "dev") if r % 2 == 0 else ("dev", "run")
                for label, exe in builds:
                    line = []
                    for mode in modes:
                        t = run_once(exe, mode, main_lua, env, timeout=60 + args.frames // 10)
                        times[(label, mode)].append(t)
                        line.append(f"{mode} {t * 1e3:7.3f} ms")
                    diff = times[(label, "dev")][-1] - times[(label, "run")][-1]
                    print(f"round {r + 1}  {label:<9} {'   '.join(line)}   dev-run {diff * 1e3:+7.3f} ms", flush=True)
    finally:
        if xvfb:
            xvfb.kill()
            xvfb.wait()

    print(f"\nwall time per frame, medians over {args.rounds} alternating rounds of {args.frames} frames:")
    for label, _ in builds:
        run, dev = times[(label, "run")], times[(label, "dev")]
        diffs = [d - r for d, r in zip(dev, run)]
        ratios = [d / r for d, r in zip(dev, run)]
        paced = " (paced at 60 fps: pass an uncapped build)" if statistics.median(run) > 0.016 else ""
        print(f"{label:<9} run {statistics.median(run) * 1e3:7.3f} ms   dev {statistics.median(dev) * 1e3:7.3f} ms   "
              f"dev-run {statistics.median(diffs) * 1e3:+.3f} ms (rounds {min(diffs) * 1e3:+.3f}..{max(diffs) * 1e3:+.3f})"
              f"   dev/run {statistics.median(ratios):.2f}{paced}")


if __name__ == "__main__":
    main()
