#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The committed sounds decode as 16-bit mono WAV, have the lengths the program relies on, are
moderately loud and never clip, the wrong-answer buzz stays low and soft, and the chime rises.
They must also be what the generator makes now, so that nobody edits one without the other."""

import math
import os
import struct
import subprocess
import sys
import tempfile
import wave

root = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
folder = os.path.join(root, "data", "sounds")

# name: (shortest, longest seconds, loudest peak dBFS)
EXPECTED = {
    "right": (0.15, 0.299, -3.0),
    "wrong": (0.2, 0.399, -6.0),
    "pass": (1.3, 1.7, -3.0),
    "best": (0.5, 1.2, -3.0),
}

failures = []


def fail(msg):
    failures.append(msg)
    print("FAIL: " + msg)


def read(path):
    with wave.open(path, "rb") as w:
        if (w.getnchannels(), w.getsampwidth()) != (1, 2):
            fail(f"{path}: {w.getnchannels()} channels of {8 * w.getsampwidth()} bits")
        rate = w.getframerate()
        data = w.readframes(w.getnframes())
    return rate, [v / 32768 for v in struct.unpack(f"<{len(data) // 2}h", data)]


def db(x):
    return 20 * math.log10(max(x, 1e-9))


def rms(xs):
    return math.sqrt(sum(v * v for v in xs) / max(1, len(xs)))


def brightness(xs, rate):
    """A mean frequency in Hz from how fast the signal changes against its size."""
    d = [b - a for a, b in zip(xs, xs[1:])]
    ratio = min(2.0, rms(d) / max(rms(xs), 1e-9))
    return rate * math.asin(ratio / 2) / math.pi


for name, (shortest, longest, loudest) in EXPECTED.items():
    path = os.path.join(folder, name + ".wav")
    try:
        rate, xs = read(path)
    except (OSError, wave.Error, struct.error) as e:
        fail(f"{name}: does not decode: {e}")
        continue
    seconds = len(xs) / rate
    peak = max(abs(v) for v in xs)
    level = db(rms([v for v in xs if abs(v) > 1e-4]))
    print(f"{name}: {seconds:.3f} s, peak {db(peak):.1f} dBFS, rms {level:.1f} dBFS, "
          f"brightness {brightness(xs, rate):.0f} Hz")
    if not shortest <= seconds <= longest:
        fail(f"{name}: {seconds:.3f} s, not within {shortest}..{longest} s")
    if db(peak) > loudest:
        fail(f"{name}: peak {db(peak):.1f} dBFS above {loudest} dBFS")
    if sum(1 for v in xs if abs(v) >= 32767 / 32768) > 0:
        fail(f"{name}: clipped samples")
    if level < -30:
        fail(f"{name}: too quiet, rms {level:.1f} dBFS")
    # A click at either end would sound like a fault: the envelope must start and end at rest.
    if abs(xs[0]) > 0.01 or abs(xs[-1]) > 0.01:
        fail(f"{name}: starts or ends away from silence")
    if name == "wrong" and brightness(xs, rate) > 600:
        fail(f"wrong: brightness {brightness(xs, rate):.0f} Hz, a harsh buzz")
    if name == "right":
        third = len(xs) // 3
        first, last = brightness(xs[:third], rate), brightness(xs[-third:], rate)
        if last <= first:
            fail(f"right: does not rise ({first:.0f} Hz then {last:.0f} Hz)")

with tempfile.TemporaryDirectory() as fresh:
    subprocess.run([sys.executable, os.path.join(root, "tools", "sounds", "makesounds.py"), fresh],
                   check=True, stdout=subprocess.DEVNULL)
    for name in EXPECTED:
        with open(os.path.join(fresh, name + ".wav"), "rb") as a, \
                open(os.path.join(folder, name + ".wav"), "rb") as b:
            if a.read() != b.read():
                fail(f"{name}: the committed file is not what tools/sounds/makesounds.py makes")

sys.exit(1 if failures else 0)
