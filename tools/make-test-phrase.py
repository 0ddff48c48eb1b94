#!/usr/bin/env python3
"""Writes a guitar-like test phrase for the offline renderer: single plucked notes over the open
strings, a short melody, then a strummed E major chord left to ring. Plucks are Karplus-Strong strings
(a noise burst through a damped delay loop), so each note has a harmonic spectrum that decays like a
string. Deterministic (fixed seed); 48 kHz, 16-bit stereo PCM.

usage: make-test-phrase.py OUT.wav [seconds]
"""
import math
import random
import struct
import sys
import wave

RATE = 48000


def pluck(out, start, freq, level, decay=0.996, brightness=0.5):
    """Adds one Karplus-Strong pluck at sample `start` to the mono buffer `out`."""
    rng = random.Random(int(freq * 1000) + start)
    period = RATE / freq
    length = int(period)
    frac = period - length  # first-order all-pass keeps the pitch exact
    coef = (1 - frac) / (1 + frac)
    line = [rng.uniform(-1, 1) for _ in range(length)]
    # Soften the burst: a pick is brighter than noise through a low-pass, darker than white noise.
    for i in range(1, length):
        line[i] = brightness * line[i] + (1 - brightness) * line[i - 1]
    prev_in = prev_out = 0.0
    pos = 0
    for n in range(start, len(out)):
        cur = line[pos]
        nxt = line[(pos + 1) % length]
        averaged = decay * 0.5 * (cur + nxt)
        tuned = coef * averaged + prev_in - coef * prev_out
        prev_in, prev_out = averaged, tuned
        line[pos] = tuned
        pos = (pos + 1) % length
        out[n] += level * cur
        if n - start > RATE * 3:
            break


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 9.0
    out = [0.0] * int(RATE * seconds)
    notes = [  # (time in seconds, frequency in Hz)
        (0.0, 82.41), (0.5, 110.0), (1.0, 146.83), (1.5, 196.0), (2.0, 246.94), (2.5, 329.63),
        (3.2, 392.0), (3.6, 440.0), (4.0, 493.88), (4.4, 440.0), (4.8, 392.0),
    ]
    for t, f in notes:
        pluck(out, int(t * RATE), f, 0.35)
    chord = [82.41, 123.47, 164.81, 207.65, 246.94, 329.63]  # E major, strummed down
    for i, f in enumerate(chord):
        pluck(out, int((5.6 + 0.025 * i) * RATE), f, 0.22, decay=0.998)
    peak = max(abs(v) for v in out) or 1.0
    scale = 0.8 / peak
    with wave.open(sys.argv[1], "wb") as w:
        w.setnchannels(2)
        w.setsampwidth(2)
        w.setframerate(RATE)
        frames = bytearray()
        for v in out:
            s = max(-32767, min(32767, int(round(v * scale * 32767))))
            frames += struct.pack("<hh", s, s)
        w.writeframes(bytes(frames))


if __name__ == "__main__":
    main()
