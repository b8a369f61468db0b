#!/usr/bin/python3
"""Which map outline is each candidate? The example polygons matched from
Python, step by step (run it as a script, or paste it cell by cell into a
notebook).

    PYTHONPATH=build/python/site /usr/bin/python3 examples/python/match_outlines.py
        [--dask] [--plot matches.png]

--dask matches again on a LocalCluster of two worker processes; --plot
draws the map, the candidates and the candidates carried onto the map
(needs matplotlib: apt-get install python3-matplotlib).
"""

import argparse
import math
import pickle
from pathlib import Path

import numpy as np
from shapely.geometry import Polygon

import fdmatch

EXAMPLES = Path(__file__).resolve().parents[1]
NAMES = ["L building", "star", "leaf", "F building", "trapezoid", "lake", "arrowhead"]


def read_polygon_text(path):
    """Polygon text, the format fdmatch reads: a count, then each polygon's
    point count and its points, as one (n, 2) float64 array per polygon."""
    words = Path(path).read_text().split()
    at, out = 1, []
    for _ in range(int(words[0])):
        n = int(words[at])
        out.append(np.array(words[at + 1:at + 1 + 2 * n], dtype=np.float64).reshape(n, 2))
        at += 1 + 2 * n
    return out


def carried(outline, row):
    """The candidate's points moved onto its map outline by the row's
    transform: x' = scale R(rotation) (x, -y if mirrored) + shift."""
    points = np.array(outline, dtype=np.float64)
    if row.mirrored:
        points[:, 1] = -points[:, 1]
    c, s = math.cos(row.rotation), math.sin(row.rotation)
    turned = points @ np.array([[c, s], [-s, c]])
    return row.scale * turned + np.array([row.shift_x, row.shift_y])


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--dask", action="store_true", help="match on a LocalCluster too")
    parser.add_argument("--plot", metavar="PNG", help="draw the matches (needs matplotlib)")
    args = parser.parse_args()

    # 1. The map outlines, as numpy arrays (viewed, not copied), described
    #    once into a catalogue; the ids name them in the rows.
    maps = read_polygon_text(EXAMPLES / "map.txt")
    cat = fdmatch.Catalogue(maps, ids=NAMES)
    print(cat)

    # 2. The candidates, as shapely polygons this time: one row each.
    candidates = [Polygon(c) for c in read_polygon_text(EXAMPLES / "candidates.txt")]
    labels = ["c0", "c1", "c2", "c3"]
    rows = cat.match(candidates, ids=labels)
    print(rows[["candidate", "map", "score", "second_map", "second_score", "scale",
                "rotation"]].to_string(index=False))

    # 3. Each map outline to at most one candidate, and a score limit.
    strict = cat.match(candidates, ids=labels, assign="one-to-one", max_score=0.05)
    print("one-to-one under 0.05:", ", ".join(f"{c} -> {m}" for c, m in
                                              zip(strict["candidate"], strict["map"])))

    # 4. A catalogue pickles: that is how it ships to other processes.
    shipped = pickle.loads(pickle.dumps(cat))
    assert shipped.match(candidates, ids=labels).equals(rows)
    print(f"pickled catalogue: {len(pickle.dumps(cat))} bytes, same rows")

    # 5. The same on a Dask cluster: candidates as a dask DataFrame.
    if args.dask:
        import dask.dataframe as dd
        import pandas as pd
        from distributed import Client, LocalCluster

        from fdmatch import dask as fdmatch_dask

        frame = pd.DataFrame({"geometry": candidates}, index=labels)
        with LocalCluster(n_workers=2, threads_per_worker=1, host="127.0.0.1",
                          dashboard_address=None) as cluster, Client(cluster):
            sharded = dd.from_pandas(frame, npartitions=2, sort=False)
            on_cluster = fdmatch_dask.match(cat, sharded, assign="one-to-one",
                                            max_score=0.05).compute()
        assert on_cluster.reset_index(drop=True).equals(strict)
        print("on a LocalCluster of two processes: the same rows")

    # 6. A picture: the map, the candidates where they lie, and each
    #    candidate carried onto its map outline.
    if args.plot:
        import matplotlib
        matplotlib.use("Agg")
        import matplotlib.pyplot as plt

        figure, (left, right) = plt.subplots(1, 2, figsize=(12, 6))
        for outline, name in zip(maps, NAMES):
            ring = np.vstack([outline, outline[:1]])
            right.fill(ring[:, 0], ring[:, 1], color="0.85", edgecolor="0.4")
            right.annotate(name, outline.mean(axis=0), ha="center", fontsize=8)
        for polygon, row in zip(candidates, rows.itertuples()):
            xy = np.array(polygon.exterior.coords)
            left.plot(xy[:, 0], xy[:, 1])
            left.annotate(row.candidate, xy.mean(axis=0), ha="center", fontsize=8)
            if row.map is not None:
                moved = carried(xy, row)
                right.plot(moved[:, 0], moved[:, 1], linestyle="--")
        left.set_title("candidates")
        right.set_title("the map, and the candidates carried onto it")
        for axes in (left, right):
            axes.set_aspect("equal")
        figure.savefig(args.plot, dpi=100)
        print(f"picture: {args.plot}")


if __name__ == "__main__":
    main()
