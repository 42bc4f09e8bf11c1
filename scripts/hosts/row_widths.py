#!/usr/bin/python3
"""Prints the width of the text in each of N equal rows of a picture of a list (as PGM on stdin).

usage: convert list.png pgm:- | row_widths.py N

The width of a row's text tells its label apart where the labels differ in length (a choice list
whose order the host does not keep): a text pixel is one far from its row's most common grey,
which works for the highlighted row (light text on a dark bar) as for the others.
"""
import sys
import numpy as np


def read_pgm(data):
    parts = []
    pos = 0
    while len(parts) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            pos = data.index(b"\n", pos) + 1
            continue
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        parts.append(data[pos:end])
        pos = end
    width, height, maxval = int(parts[1]), int(parts[2]), int(parts[3])
    pixels = np.frombuffer(data[pos + 1:pos + 1 + width * height * (2 if maxval > 255 else 1)],
                           dtype=">u2" if maxval > 255 else np.uint8)
    return pixels.reshape(height, width).astype(float) / maxval


def main():
    rows = int(sys.argv[1])
    image = read_pgm(sys.stdin.buffer.read())
    height, width = image.shape
    margin, edge = 3, 5   # columns, rows: clear of the list's frame and of the bar's edges
    widths = []
    for r in range(rows):
        band = image[r * height // rows + edge:(r + 1) * height // rows - edge, margin:width - margin]
        values, counts = np.unique(np.round(band, 2), return_counts=True)
        background = values[np.argmax(counts)]
        columns = np.nonzero(np.any(np.abs(band - background) > 0.3, axis=0))[0]
        widths.append(int(columns[-1] - columns[0] + 1) if len(columns) else 0)
    print(" ".join(str(w) for w in widths))


if __name__ == "__main__":
    main()
