#!/usr/bin/env python3
"""Draws sprites.png and synthesises sfx/*.wav and music/theme.wav for the snake example."""
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../..", "scripts"))
from asset_formats import write_png, write_wav  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
RATE = 22050


def sprites():
    # One 8x8 tile: the apple (the game sets sprite_size to 8).
    apple = [
        "....g...",
        "...g....",
        ".rrrrr..",
        "rrrrwrr.",
        "rrrrrwr.",
        "rrrrrrr.",
        ".rrrrr..",
        "..rrr...",
    ]
    colours = {".": (0, 0, 0, 0), "r": (255, 0, 77, 255), "g": (0, 228, 54, 255), "w": (255, 241, 232, 255)}
    size = 8
    pixels = [(0, 0, 0, 0)] * (size * size)
    for y, row in enumerate(apple):
        for x, c in enumerate(row):
            pixels[y * size + x] = colours[c]
    write_png(os.path.join(HERE, "sprites.png"), size, size, b"".join(bytes(px) for px in pixels))


def wav(path, samples):
    write_wav(path, RATE, [int(max(-1, min(1, s)) * 32000) for s in samples])


def tone(freq_from, freq_to, seconds, volume=0.5, square=False):
    n = int(RATE * seconds)
    out, phase = [], 0.0
    for i in range(n):
        f = freq_from + (freq_to - freq_from) * i / n
        phase += 2 * math.pi * f / RATE
        s = math.sin(phase)
        if square:
            s = 1.0 if s >= 0 else -1.0
        out.append(s * volume * (1 - i / n))
    return out


def theme():
    # A four-bar arpeggio that loops cleanly (each note ends at silence).
    notes = [220, 277, 330, 440, 196, 247, 294, 392, 175, 220, 262, 349, 196, 247, 294, 392]
    out = []
    for f in notes:
        out += tone(f, f, 0.25, 0.25, square=True)
    return out


if __name__ == "__main__":
    sprites()
    wav(os.path.join(HERE, "sfx", "eat.wav"), tone(660, 1320, 0.08))
    wav(os.path.join(HERE, "sfx", "die.wav"), tone(440, 55, 0.5, square=True))
    wav(os.path.join(HERE, "music", "theme.wav"), theme())
