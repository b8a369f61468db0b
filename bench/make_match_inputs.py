#!/usr/bin/env python3
"""Map and candidate files for timing `fdmatch-tools match` at catalogue size.

Each map outline is a smooth random star (a radius of a few random harmonics,
traced at 48 to 160 vertices); its candidate is a copy moved, turned and
scaled, traced from another vertex, every other one the other way round, its
points disturbed by 1 % of the mean radius. Candidate k is a copy of map
outline (k * 7919) % N, so the answer is known.

usage: bench/make_match_inputs.py MAP_FILE CANDIDATE_FILE N [SEED]
"""
import math
import random
import sys


def star(rng):
    terms = [(k, rng.uniform(0.0, 0.35 / k), rng.uniform(0, 2 * math.pi)) for k in range(2, 7)]
    n = rng.randint(48, 160)
    points = []
    for i in range(n):
        t = 2 * math.pi * i / n
        r = 1.0 + sum(a * math.cos(k * t + p) for k, a, p in terms)
        points.append((r * math.cos(t), r * math.sin(t)))
    return points


def candidate(points, rng, noise=0.01):
    """A copy of `points` moved, turned, scaled, traced from another vertex
    (every other one the other way round), each point disturbed by `noise`."""
    scale = rng.uniform(0.5, 2.0)
    turn = rng.uniform(-math.pi, math.pi)
    dx, dy = rng.uniform(-100, 100), rng.uniform(-100, 100)
    start = rng.randrange(len(points))
    ring = points[start:] + points[:start]
    if rng.random() < 0.5:
        ring.reverse()
    c, s = math.cos(turn), math.sin(turn)
    out = []
    for x, y in ring:
        x += rng.gauss(0, noise)
        y += rng.gauss(0, noise)
        out.append((scale * (c * x - s * y) + dx, scale * (s * x + c * y) + dy))
    return out


def write(path, polygons):
    with open(path, "w") as f:
        f.write(f"{len(polygons)}\n")
        for p in polygons:
            f.write(f"{len(p)}\n")
            for x, y in p:
                f.write(f"{x!r} {y!r}\n")


def main():
    if len(sys.argv) not in (4, 5):
        sys.exit(__doc__.strip().splitlines()[-1])
    n = int(sys.argv[3])
    rng = random.Random(int(sys.argv[4]) if len(sys.argv) == 5 else 1)
    maps = [star(rng) for _ in range(n)]
    cands = [candidate(maps[(k * 7919) % n], rng) for k in range(n)]
    write(sys.argv[1], maps)
    write(sys.argv[2], cands)


if __name__ == "__main__":
    main()
