#!/usr/bin/python3
"""Compares two renders of the test signal.

usage: compare.py A.wav B.wav [--tolerance T] [--max-lag N] [--skip S] [--fade-in N]

Aligns B to A by the lag (within +-N samples, default 4096) at which the first sound of each
lines up, then prints the lag, the max absolute difference and the RMS of the
difference over the common length (after skipping S samples at the start), and
each file's RMS. Exits 1 when a tolerance is given and the max difference
exceeds it.

With --fade-in N, B's first N samples (after alignment) may be A's times one gain, the same on
every channel, that rises from 0 to 1: a host's fade-in at the start of playback, after the
plug-in. That gain, read sample by sample from the channel where A is largest, scales A's first
N samples before the comparison, and its course is printed; a gain that falls, exceeds 1 or is not shared by the channels shows as a
difference.
"""
import argparse
import sys
import numpy as np
import soundfile as sf


def load(path):
    data, rate = sf.read(path, dtype="float64", always_2d=True)
    return data, rate


def onset(x, threshold=1e-4):
    above = np.nonzero(np.max(np.abs(x), axis=1) > threshold)[0]
    return int(above[0]) if len(above) else 0


def best_lag(a, b, max_lag):
    # The test signal is periodic (every 2400 samples at 48 kHz), so a correlation cannot tell
    # whole periods apart: the first sound in each file sets the lag, the smallest difference
    # within a few samples of it refines it.
    coarse = onset(b) - onset(a)
    if abs(coarse) > max_lag:
        coarse = 0
    best = None
    for lag in range(coarse - 3, coarse + 4):
        d = diff(a, b, lag, 0)
        if d is not None and (best is None or np.max(np.abs(d)) < best[1]):
            best = (lag, np.max(np.abs(d)))
    return best[0] if best else 0


def window_lag(a, b, start, end, max_lag):
    seg = a[start:end]
    best = None
    for lag in range(0, max_lag + 1):
        if start + lag + len(seg) > len(b):
            break
        m = np.max(np.abs(b[start + lag:start + lag + len(seg), :seg.shape[1]] - seg[:, :b.shape[1]]))
        if best is None or m < best[1]:
            best = (lag, m)
    return best[0] if best else 0


def diff(a, b, lag, skip):
    # b[i + lag] lines up with a[i]
    if lag >= 0:
        bb = b[lag:]
        aa = a
    else:
        aa = a[-lag:]
        bb = b
    n = min(len(aa), len(bb))
    if n <= skip:
        return None
    ch = min(aa.shape[1], bb.shape[1])
    return aa[skip:n, :ch] - bb[skip:n, :ch]


def fade_in_gains(aa, bb, n):
    """The gain, sample by sample, that B's first n samples have over A's: the ratio on the channel
    where A is largest, held where A is too small to tell, kept from falling and from exceeding 1."""
    gains = np.zeros(min(n, len(aa), len(bb)))
    g = 0.0
    for i in range(len(gains)):
        k = int(np.argmax(np.abs(aa[i])))
        if abs(aa[i, k]) > 1e-3:
            g = min(max(bb[i, k] / aa[i, k], g), 1.0)
        gains[i] = g
    return gains


def main():
    p = argparse.ArgumentParser()
    p.add_argument("a")
    p.add_argument("b")
    p.add_argument("--tolerance", type=float)
    p.add_argument("--max-lag", type=int, default=4096)
    p.add_argument("--lag", type=int, help="use this lag instead of searching")
    p.add_argument("--align-window", metavar="START:END",
                   help="find the lag (0..max-lag) whose difference over A[START:END] is smallest; "
                        "for a host that fades in or starts late")
    p.add_argument("--skip", type=int, default=0, help="leave out A's first S samples")
    p.add_argument("--until", type=int, help="leave out A's samples from this one on")
    p.add_argument("--fade-in", type=int, default=0, metavar="N",
                   help="B's first N samples may be A's times a rising gain common to the channels")
    args = p.parse_args()
    a, ra = load(args.a)
    b, rb = load(args.b)
    if ra != rb:
        sys.exit(f"rates differ: {ra} vs {rb}")
    if args.lag is not None:
        lag = args.lag
    elif args.align_window:
        start, end = (int(v) for v in args.align_window.split(":"))
        lag = window_lag(a, b, start, end, args.max_lag)
    else:
        lag = best_lag(a, b, args.max_lag)
    if args.fade_in:
        # line b up with a, then take the common gain out of a's first samples
        b = b[lag:] if lag >= 0 else np.concatenate([np.zeros((-lag, b.shape[1])), b])
        lag = 0
        ch = min(a.shape[1], b.shape[1])
        gains = fade_in_gains(a[:, :ch], b[:, :ch], args.fade_in)
        a = a.copy()
        a[:len(gains), :ch] *= gains[:, None]
        print(f"fade-in over the first {len(gains)} samples: gain {gains[0]:.3g} at the first, "
              f"{gains[len(gains) // 2]:.3g} halfway, {gains[-1]:.3g} at the last")
    d = diff(a[:args.until] if args.until else a, b, lag, args.skip)
    maxd = float(np.max(np.abs(d)))
    rmsd = float(np.sqrt(np.mean(d ** 2)))
    rms = lambda x: float(np.sqrt(np.mean(x ** 2)))
    print(f"frames a={len(a)} b={len(b)} channels a={a.shape[1]} b={b.shape[1]} lag={lag} "
          f"max_abs_diff={maxd:.3g} rms_diff={rmsd:.3g} rms_a={rms(a):.4g} rms_b={rms(b):.4g}")
    if args.tolerance is not None and maxd > args.tolerance:
        print(f"FAIL: max difference {maxd:.3g} > {args.tolerance:g}")
        sys.exit(1)


if __name__ == "__main__":
    main()
