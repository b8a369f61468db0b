#!/usr/bin/env python3
"""Writes a conflation scene as two GeoJSON layers in UTM zone 33N
(EPSG:32633): a block of building footprints (map.geojson) and a second
survey of it (survey.geojson), each footprint shifted by up to 30 % of its
size, turned by up to 2 degrees, scaled by up to 2 %, its corners jittered,
with a few footprints left out and a few new ones added away from the block.
With --rebuilt N, N surveyed footprints are another shape in the same place
(a building pulled down and built anew), shifted and jittered as the rest:
their place is in the map, their shape is not.

    bench/conflation_make_scene.py OUT_DIR [--side 20] [--seed 1] [--rebuilt N]

Ids are "b<row>_<column>" in both layers (new ones "new<k>", rebuilt ones
"rebuilt_<row>_<column>"), so a match's rows can be checked by their ids
alone.
"""
import argparse
import json
import math
import os
import random

PITCH = 16.0   # metres between footprint centres
LONG = 10.0    # a footprint's longer side


def footprint(kind, w, h):
    if kind == 1:  # L
        return [(0, 0), (w, 0), (w, 0.4 * h), (0.4 * w, 0.4 * h), (0.4 * w, h), (0, h)]
    if kind == 3:  # U
        return [(0, 0), (w, 0), (w, h), (0.7 * w, h), (0.7 * w, 0.35 * h), (0.3 * w, 0.35 * h),
                (0.3 * w, h), (0, h)]
    if kind == 2:  # T
        return [(0.35 * w, 0), (0.65 * w, 0), (0.65 * w, 0.6 * h), (w, 0.6 * h), (w, h), (0, h),
                (0, 0.6 * h), (0.35 * w, 0.6 * h)]
    return [(0, 0), (w, 0), (w, h), (0, h)]


def placed(points, cx, cy, angle=0.0, scale=1.0):
    mx = sum(p[0] for p in points) / len(points)
    my = sum(p[1] for p in points) / len(points)
    c, s = scale * math.cos(angle), scale * math.sin(angle)
    return [(cx + c * (x - mx) - s * (y - my), cy + s * (x - mx) + c * (y - my)) for x, y in points]


def layer(features):
    return {"type": "FeatureCollection",
            "crs": {"type": "name", "properties": {"name": "urn:ogc:def:crs:EPSG::32633"}},
            "features": [{"type": "Feature", "properties": {"id": ident},
                          "geometry": {"type": "Polygon", "coordinates": [ring + [ring[0]]]}}
                         for ident, ring in features]}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("out_dir")
    parser.add_argument("--side", type=int, default=20)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--rebuilt", type=int, default=0)
    args = parser.parse_args()
    rng = random.Random(args.seed)
    origin = (500000.0, 6650000.0)
    block, survey = [], []
    for r in range(args.side):
        for c in range(args.side):
            kind = rng.choice([0, 0, 1, 2])
            shape = footprint(kind, LONG * rng.uniform(0.99, 1.01), 0.6 * LONG * rng.uniform(0.99, 1.01))
            cx, cy = origin[0] + PITCH * c, origin[1] + PITCH * r
            ident = "b%d_%d" % (r, c)
            block.append((ident, [list(p) for p in placed(shape, cx, cy)]))
            if rng.random() < 0.02:
                continue  # not in the survey
            turn = math.radians(rng.uniform(-2, 2))
            offset, direction = 0.3 * LONG * rng.random(), rng.uniform(-math.pi, math.pi)
            moved = placed(shape, cx + offset * math.cos(direction), cy + offset * math.sin(direction),
                           turn, 1 + rng.uniform(-0.02, 0.02))
            survey.append((ident, [[x + rng.uniform(-0.1, 0.1), y + rng.uniform(-0.1, 0.1)] for x, y in moved]))
    # Drawn apart from the scene's own numbers, so the rest of it is the
    # same with any count.
    rebuild = random.Random(args.seed + 7919)
    places = [i for i, (ident, _) in enumerate(survey) if ident.startswith("b")]
    for i in sorted(rebuild.sample(places, min(args.rebuilt, len(places)))):
        ident, ring = survey[i]
        cx = sum(x for x, _ in ring) / len(ring)
        cy = sum(y for _, y in ring) / len(ring)
        kind = 3 if len(ring) == 4 else 0  # a rectangle becomes a U, the others rectangles
        w, h = LONG * rebuild.uniform(0.8, 1.0), LONG * rebuild.uniform(0.5, 0.8)
        shape = placed(footprint(kind, w, h), cx, cy, math.radians(rebuild.uniform(-2, 2)))
        survey[i] = ("rebuilt_" + ident[1:], [[x + rebuild.uniform(-0.1, 0.1), y + rebuild.uniform(-0.1, 0.1)]
                                              for x, y in shape])
    for k in range(3):  # new buildings north of the block
        shape = placed(footprint(k % 3, LONG, 0.6 * LONG), origin[0] + PITCH * 4 * k,
                       origin[1] + PITCH * (args.side + 4))
        survey.append(("new%d" % k, [list(p) for p in shape]))
    os.makedirs(args.out_dir, exist_ok=True)
    for name, features in (("map.geojson", block), ("survey.geojson", survey)):
        with open(os.path.join(args.out_dir, name), "w") as out:
            json.dump(layer(features), out)


if __name__ == "__main__":
    main()
