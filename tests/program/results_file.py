"""Reads a game's "results.txt" (without its date line) for the online whole-program tests."""
import re
import sys


def riders(path):
    """The riders of the results by race number: each one's table row and gate-time block."""
    lines = open(path).read().split('\n')
    rows = [l for l in lines if re.match(r'^ +\d+ \| ', l)]
    # After the table, one block per row in the table's order: a blank line, the gate count,
    # then the gate times a lap a line.
    tail = '\n'.join(lines[lines.index(rows[-1]) + 1:]) if rows else ''
    blocks = [b.strip() for b in re.split(r'\n\n', tail) if b.strip()]
    if len(blocks) != len(rows):
        print('%s: %d riders but %d gate blocks' % (path, len(rows), len(blocks)))
        sys.exit(1)
    return {r.split('|')[0].strip(): (r, b) for r, b in zip(rows, blocks)}
