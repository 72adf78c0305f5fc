#!/usr/bin/env python3
"""Reads the frames the game writes with --record-video (binary PPM, one after another) from
standard input and says, frame by frame, whether the results board is drawn: its title sits on
a black plate of 0.6 opacity, 19 lines of 50 wide at the window's top left (a single column of
rows), which darkens whatever the scene shows there by more than half. The darkening is read at two of the band's edges:
its right edge, over the band's height, and its top edge, the median over the band's width. A
tree standing across the right edge, lit inside and dark outside, makes that edge read as
undarkened with the board there; it never covers most of the top edge's columns. Prints one
line a frame: the frame's number, 1 or 0, and the darkening found at the right and the top edge
("dark" where the scene is too dark to tell); then a summary line:

  frames N first_board F missing M

F is the first of five frames in a row with the board (-1: none), M the frames after F
without it. A frame shows the board when either edge is darkened, or when neither can tell.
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


def pixel_sum(data, width, x, y):
    base = 3 * (y * width + x)
    return data[base] + data[base + 1] + data[base + 2]


def right_edge_ratio(data, width, height):
    """How much the band darkens the picture at its right edge: the mean brightness just inside
    the edge over the mean just outside, over the band's height (about 0.4 with the board,
    about 1 without). None where the picture there is too dark to tell."""
    unit = height / 50.0
    edge = int(round(19.25 * unit))
    top, bottom = int(0.25 * unit) + 2, int(1.75 * unit) - 2
    inside = outside = 0
    for y in range(top, bottom):
        inside += sum(pixel_sum(data, width, x, y) for x in range(edge - 5, edge - 1))
        outside += sum(pixel_sum(data, width, x, y) for x in range(edge + 1, edge + 5))
    if outside < 4 * 3 * 30 * (bottom - top):
        return None
    return inside / outside


def top_edge_ratio(data, width, height):
    """The same darkening across the band's top edge: for each column along the band, the rows
    just inside it over the rows above it; the median of those. None where most columns are too
    dark to tell."""
    unit = height / 50.0
    margin = int(0.25 * unit)   # the rows above the band
    if margin < 1:
        return None
    first, last = int(1 * unit), int(18.5 * unit)
    ratios = []
    for x in range(first, last):
        outside = sum(pixel_sum(data, width, x, y) for y in range(0, margin))
        inside = sum(pixel_sum(data, width, x, y) for y in range(margin + 1, 2 * margin + 1))
        if outside >= 3 * 30 * margin:
            ratios.append(inside / outside)
    if 2 * len(ratios) <= last - first:
        return None
    ratios.sort()
    return ratios[len(ratios) // 2]


def darkening(edges):
    """The stronger of the edges' darkenings; None when neither edge can tell."""
    known = [r for r in edges if r is not None]
    return min(known) if known else None


def main():
    stream = sys.stdin.buffer
    edges = []
    while True:
        size = header(stream)
        if size is None:
            break
        width, height = size
        data = stream.read(width * height * 3)
        if len(data) < width * height * 3:
            break
        edges.append((right_edge_ratio(data, width, height), top_edge_ratio(data, width, height)))
    darkened = [darkening(e) for e in edges]
    # The board's first frame: the first of five in a row that are plainly darkened, so that a
    # dark object passing the corner before the finish is not taken for it. The top edge judges
    # where it can tell: a rider riding past the band's right edge before the finish darkens it
    # for a few frames, and was once taken for the board's first showing.
    start = [e[1] if e[1] is not None else e[0] for e in edges]
    first = -1
    for k in range(len(start) - 4):
        if all(r is not None and r < 0.85 for r in start[k:k + 5]):
            first = k
            break
    missing = 0
    for k, r in enumerate(darkened):
        shown = r is None or r < 0.9
        if first >= 0 and k >= first and not shown:
            missing += 1
        print(k, int(shown), ' '.join('dark' if e is None else '%.3f' % e for e in edges[k]))
    print('frames %d first_board %d missing %d' % (len(darkened), first, missing))


if __name__ == '__main__':
    main()
