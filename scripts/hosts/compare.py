#!/usr/bin/python3
"""Compares two renders of the test signal.

usage: compare.py A.wav B.wav [--tolerance T] [--max-lag N] [--skip S]

Aligns B to A by the lag (within +-N samples, default 4096) at which the first sound of each
lines up, then prints the lag, the max absolute difference and the RMS of the
difference over the common length (after skipping S samples at the start), and
each file's RMS. Exits 1 when a tolerance is given and the max difference
exceeds it.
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
