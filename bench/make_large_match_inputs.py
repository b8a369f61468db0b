#!/usr/bin/env python3
"""Map and candidate files of make_match_inputs.py's kind at a million or more.

The outlines are drawn as make_match_inputs.py draws them, but each from a
generator seeded by its own index, so that neither file is held in memory:
map outline i comes from seed (SEED, i), and candidate k is a copy of map
outline (k * 7919) % N drawn again from its seed, so the answer is known.
MAPS and CANDIDATES may differ (a million maps, a thousand candidates).

usage: bench/make_large_match_inputs.py MAP_FILE CANDIDATE_FILE MAPS CANDIDATES [SEED]
"""
import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_match_inputs import candidate, star  # noqa: E402


def write_polygon(f, points):
    f.write(f"{len(points)}\n")
    f.write("".join(f"{x!r} {y!r}\n" for x, y in points))


def main():
    if len(sys.argv) not in (5, 6):
        sys.exit(__doc__.strip().splitlines()[-1])
    maps, candidates = int(sys.argv[3]), int(sys.argv[4])
    seed = int(sys.argv[5]) if len(sys.argv) == 6 else 1
    map_of = lambda i: star(random.Random(seed * 1_000_003 + i))
    with open(sys.argv[1], "w") as f:
        f.write(f"{maps}\n")
        for i in range(maps):
            write_polygon(f, map_of(i))
    noise = random.Random(-seed)
    with open(sys.argv[2], "w") as f:
        f.write(f"{candidates}\n")
        for k in range(candidates):
            write_polygon(f, candidate(map_of((k * 7919) % maps), noise))


if __name__ == "__main__":
    main()
