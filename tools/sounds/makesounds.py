#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Makes the program's four sounds by additive synthesis: each note is a sum of sine partials
under an attack/decay envelope. Writes 16-bit mono WAV files into the folder given (default
data/sounds next to this tool's parent)."""

import math
import os
import struct
import sys
import wave

RATE = 44100


def note(freq, start, length, partials, attack=0.005, decay=None, release=0.03, level=1.0):
    """One note: (start sample, samples). partials: (multiple, amplitude) pairs. decay, in
    seconds, is the time the sound takes to fall to a third; None holds it until the release."""
    n = int(length * RATE)
    a = max(1, int(attack * RATE))
    r = max(1, int(release * RATE))
    out = [0.0] * n
    for i in range(n):
        t = i / RATE
        env = min(1.0, i / a)
        if decay:
            env *= math.exp(-t / decay)
        if i > n - r:
            env *= (n - i) / r
        s = 0.0
        for mult, amp in partials:
            s += amp * math.sin(2 * math.pi * freq * mult * t)
        out[i] = level * env * s
    return int(start * RATE), out


def mix(notes, length):
    buf = [0.0] * int(length * RATE)
    for start, samples in notes:
        for i, v in enumerate(samples):
            if start + i < len(buf):
                buf[start + i] += v
    return buf


def normalise(buf, peak):
    top = max(abs(v) for v in buf) or 1.0
    return [v * peak / top for v in buf]


# A bell: bright partials that die away faster than the fundamental would on its own.
BELL = [(1, 1.0), (2, 0.35), (3, 0.12), (4.2, 0.05)]
# A soft reed: odd partials falling off quickly, so that the buzz stays round.
REED = [(1, 1.0), (2, 0.25), (3, 0.18), (5, 0.05)]
# Brass-like: a full row of partials at 1/n.
BRASS = [(k, 1.0 / k) for k in range(1, 7)]


def right():
    # Two bell notes a fifth apart, the second higher: a rising chime.
    length = 0.28
    return normalise(mix([note(1046.5, 0.0, 0.16, BELL, decay=0.06),
                          note(1568.0, 0.07, 0.21, BELL, decay=0.07, release=0.05)],
                         length), 0.5)


def wrong():
    # A low note with a slightly detuned twin: a gentle beat instead of a harsh edge.
    length = 0.35
    return normalise(mix([note(196.0, 0.0, length, REED, attack=0.03, release=0.12),
                          note(194.0, 0.0, length, REED, attack=0.03, release=0.12, level=0.6)],
                         length), 0.28)


def fanfare():
    # G C E G, a short E, then a held C chord.
    seq = [(392.0, 0.00, 0.14), (523.3, 0.15, 0.14), (659.3, 0.30, 0.14),
           (784.0, 0.45, 0.24), (659.3, 0.70, 0.13)]
    notes = [note(f, s, l, BRASS, attack=0.015, release=0.04) for f, s, l in seq]
    for f, lvl in [(1046.5, 1.0), (784.0, 0.6), (659.3, 0.5), (523.3, 0.5)]:
        notes.append(note(f, 0.85, 0.65, BRASS, attack=0.02, decay=0.5, release=0.2, level=lvl))
    return normalise(mix(notes, 1.5), 0.5)


def best():
    # A quick run up the chord on bells, ending on a sparkle two octaves up.
    seq = [(1046.5, 0.00), (1318.5, 0.09), (1568.0, 0.18), (2093.0, 0.27)]
    notes = [note(f, s, 0.3, BELL, decay=0.08) for f, s in seq]
    notes.append(note(2093.0, 0.36, 0.5, BELL, decay=0.15, release=0.1))
    notes.append(note(3136.0, 0.36, 0.5, BELL, decay=0.1, release=0.1, level=0.4))
    return normalise(mix(notes, 0.9), 0.45)


SOUNDS = {"right": right, "wrong": wrong, "pass": fanfare, "best": best}


def write(path, buf):
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b"".join(struct.pack("<h", int(round(v * 32767))) for v in buf))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "..", "data", "sounds")
    os.makedirs(folder, exist_ok=True)
    for name, make in SOUNDS.items():
        write(os.path.join(folder, name + ".wav"), make())
        print(os.path.join(folder, name + ".wav"))


if __name__ == "__main__":
    main()
