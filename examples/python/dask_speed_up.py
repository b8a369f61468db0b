#!/usr/bin/python3
"""A large synthetic catalogue matched on a Dask LocalCluster, against the
same match in this process on one thread: prints both times, the speed-up
and whether the rows are the same.

    PYTHONPATH=build/python/site /usr/bin/python3 examples/python/dask_speed_up.py
        [--maps 2000] [--candidates 8000] [--workers 3] [--assign best|one-to-one]

Each worker is a process of one thread; the catalogue is described once,
here, and scattered to the workers, which load it from its bytes.
(bench/dask_match.py measures the same at 5000 x 20000 with each worker's
memory.)
"""

import argparse
import time

import numpy as np
import pandas as pd
from shapely.geometry import Polygon

import dask.dataframe as dd
from distributed import Client, LocalCluster

import fdmatch
import fdmatch.dask


def wobbly_ring(rng, points=48):
    angles = np.sort(rng.uniform(0, 2 * np.pi, points))
    radii = 1 + 0.25 * rng.standard_normal(points).clip(-2, 2)
    return np.column_stack([radii * np.cos(angles), radii * np.sin(angles)])


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--maps", type=int, default=2000)
    parser.add_argument("--candidates", type=int, default=8000)
    parser.add_argument("--workers", type=int, default=3)
    parser.add_argument("--assign", choices=["best", "one-to-one"], default="best")
    args = parser.parse_args()

    # 1. Map shapes, anywhere in a 200 km square, and candidates each a
    #    turned, rescaled, moved and noisy copy of one of them.
    rng = np.random.default_rng(7)
    maps = [wobbly_ring(rng) * rng.uniform(50, 500) + rng.uniform(-1e5, 1e5, 2)
            for _ in range(args.maps)]
    truth = rng.integers(args.maps, size=args.candidates)
    candidates = []
    for source in truth:
        turn = rng.uniform(-np.pi, np.pi)
        c, s = np.cos(turn), np.sin(turn)
        moved = maps[source] @ np.array([[c, s], [-s, c]]) * rng.uniform(0.5, 2)
        candidates.append(Polygon(moved + rng.uniform(-1e3, 1e3, 2)
                                  + rng.normal(0, 0.2, moved.shape)))
    frame = pd.DataFrame({"geometry": candidates},
                         index=[f"c{k}" for k in range(args.candidates)])
    cat = fdmatch.Catalogue(maps)
    print(f"{len(cat)} map shapes, {len(frame)} candidates, assign {args.assign}")

    # 2. In this process, on one thread.
    start = time.perf_counter()
    alone = cat.match(frame, assign=args.assign, threads=1)
    one_thread = time.perf_counter() - start
    print(f"one process, one thread: {one_thread:.1f} s")

    # 3. On a LocalCluster: the candidates a dask DataFrame of 8 partitions
    #    a worker, in their own order.
    with LocalCluster(n_workers=args.workers, threads_per_worker=1, host="127.0.0.1",
                      dashboard_address=None) as cluster, Client(cluster) as client:
        client.wait_for_workers(args.workers)
        start = time.perf_counter()
        sharded = dd.from_pandas(frame, npartitions=8 * args.workers, sort=False)
        rows = fdmatch.dask.match(cat, sharded, assign=args.assign).compute()
        on_cluster = time.perf_counter() - start
    print(f"LocalCluster of {args.workers} processes: {on_cluster:.1f} s")
    print(f"speed-up: {one_thread / on_cluster:.2f}x")

    same = rows.reset_index(drop=True).equals(alone)
    print(f"the same rows: {'yes' if same else 'NO'}")
    found = (rows["map"].values == np.array([str(t) for t in truth], dtype=object)).mean()
    print(f"candidates matched to the shape they were made from: {100 * found:.1f} %")
    return 0 if same else 1


if __name__ == "__main__":
    raise SystemExit(main())
