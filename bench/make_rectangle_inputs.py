#!/usr/bin/env python3
"""A near-identical catalogue for `fdmatch-tools match`: where pruning is hardest.

Each map outline is a rectangle of aspect ratio 1.5 to 1.6 with each corner
moved by up to 2 % of its width and 4 to 9 points on each side; its
candidate is a copy moved, turned and scaled, traced from another vertex,
every other one the other way round, its points disturbed by 0.2 % of the
width. Candidate k is a copy of map outline (k * 7919) % N, as in
make_match_inputs.py, so the answer is known.

usage: bench/make_rectangle_inputs.py MAP_FILE CANDIDATE_FILE N [SEED]
"""
import random
import sys

from make_match_inputs import candidate, write


def rectangle(rng):
    w, h = 1.0, rng.uniform(1.5, 1.6)
    corners = [(0, 0), (w, 0), (w, h), (0, h)]
    corners = [(x + rng.uniform(-0.02, 0.02), y + rng.uniform(-0.02, 0.02)) for x, y in corners]
    points = []
    for i in range(4):
        (ax, ay), (bx, by) = corners[i], corners[(i + 1) % 4]
        steps = rng.randint(4, 9)
        for s in range(steps):
            t = s / steps
            points.append((ax + (bx - ax) * t, ay + (by - ay) * t))
    return points


def main():
    if len(sys.argv) not in (4, 5):
        sys.exit(__doc__.strip().splitlines()[-1])
    n = int(sys.argv[3])
    rng = random.Random(int(sys.argv[4]) if len(sys.argv) == 5 else 1)
    maps = [rectangle(rng) for _ in range(n)]
    write(sys.argv[1], maps)
    write(sys.argv[2], [candidate(maps[(k * 7919) % n], rng, noise=0.002) for k in range(n)])


if __name__ == "__main__":
    main()
