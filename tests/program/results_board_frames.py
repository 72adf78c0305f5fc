#!/usr/bin/env python3
"""Reads the frames the game writes with --record-video (binary PPM, one after another) from
standard input and says, frame by frame, whether the results board is drawn: its title sits on
a black band of a quarter's opacity, 19 lines of 50 wide at the window's top left, which darkens
whatever the scene shows there by a quarter. Prints one line a frame: the frame's number, 1 or 0,
and the darkening found at the band's right edge ("dark" where the scene is too dark to tell,
taken as shown); then a summary line:

  frames N first_board F missing M

F is the first of five frames in a row with the board (-1: none), M the frames after F
without it.
"""
import sys


def header(stream):
    """Width and height of the next frame's PPM header; None at the end of the stream."""
    fields = []
    while len(fields) < 4:
        line = stream.readline()
        if not line:
            return None
        fields += line.split()
    if fields[0] != b'P6' or fields[3] != b'255':
        raise ValueError('not a binary PPM frame')
    return int(fields[1]), int(fields[2])


def band_ratio(data, width, height):
    """How much the board's dark title band darkens the picture at its right edge: the mean
    brightness just inside the edge over the mean just outside, over the band's height (about
    0.75 with the board, about 1 without). None where the picture there is too dark to tell."""
    unit = height / 50.0
    edge = int(round(19.25 * unit))
    top, bottom = int(0.25 * unit) + 2, int(1.75 * unit) - 2
    inside = outside = 0
    for y in range(top, bottom):
        base = 3 * y * width
        for x in range(edge - 5, edge - 1):
            inside += sum(data[base + 3 * x:base + 3 * x + 3])
        for x in range(edge + 1, edge + 5):
            outside += sum(data[base + 3 * x:base + 3 * x + 3])
    if outside < 4 * 3 * 30 * (bottom - top):
        return None
    return inside / outside


def main():
    stream = sys.stdin.buffer
    ratios = []
    while True:
        size = header(stream)
        if size is None:
            break
        width, height = size
        data = stream.read(width * height * 3)
        if len(data) < width * height * 3:
            break
        ratios.append(band_ratio(data, width, height))
    # The board's first frame: the first of five in a row that are plainly darkened, so that a
    # dark object passing the corner before the finish is not taken for it.
    first = -1
    for k in range(len(ratios) - 4):
        if all(r is not None and r < 0.85 for r in ratios[k:k + 5]):
            first = k
            break
    missing = 0
    for k, r in enumerate(ratios):
        shown = r is None or r < 0.9
        if first >= 0 and k >= first and not shown:
            missing += 1
        print(k, int(shown), 'dark' if r is None else '%.3f' % r)
    print('frames %d first_board %d missing %d' % (len(ratios), first, missing))


if __name__ == '__main__':
    main()
