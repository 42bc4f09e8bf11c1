#!/usr/bin/python3
"""Writes the host checks' test signal: 5 s of 48 kHz stereo 32-bit float.

Left:  220 Hz sine at -12 dBFS plus 1.3 kHz at -24 dBFS.
Right: the same 220 Hz sine plus the 1.3 kHz tone a quarter cycle later, so a
swapped or summed channel shows in a comparison.
"""
import sys
import numpy as np
import soundfile as sf

RATE = 48000
SECONDS = 5


def make():
    t = np.arange(RATE * SECONDS) / RATE
    low = 10 ** (-12 / 20) * np.sin(2 * np.pi * 220 * t)
    high = 10 ** (-24 / 20) * np.sin(2 * np.pi * 1300 * t)
    high_r = 10 ** (-24 / 20) * np.cos(2 * np.pi * 1300 * t)
    return np.stack([low + high, low + high_r], axis=1).astype(np.float32)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: make_signal.py OUT.wav")
    sf.write(sys.argv[1], make(), RATE, subtype="FLOAT")
