#!/usr/bin/python3
"""A synthetic catalogue matched on a Dask LocalCluster against one process
on one thread: prints both times, the speed-up, and whether the rows are
identical, and each worker's peak resident memory above the idle worker
(the package imported) against what it is given: while the catalogue
arrives, against its bytes; while matching, against them, the largest
partition of candidates and the working set (what the same tasks grow a
worker by over a catalogue of no map shapes); and what it holds once the
match is done, the catalogue still scattered. The catalogue is read where
it arrives, in the frame it is received in, so a worker holds it once.

    PYTHONPATH=build/python/site /usr/bin/python3 bench/dask_match.py \
        [--maps 5000] [--candidates 20000] [--workers 3] [--assign best|one-to-one] \
        [--memory-only]

--memory-only skips the one-process match (and so the times and the
comparison of rows) for the memory figures alone.

Each worker is a process of one thread, each task matches on one thread.
The catalogue is built once, before either clock starts; the cluster's
time counts scattering it and shipping the candidates.
"""

import argparse
import resource
import time

import numpy as np
import pandas as pd
from shapely.geometry import Polygon

import dask.dataframe as dd
from distributed import Client, LocalCluster

import fdmatch
import fdmatch.dask


def synthetic(map_count, candidate_count, seed=1, points=64):
    """Wobbly rings, and candidates each a turned, rescaled, moved and
    slightly noisy copy of one of them, some traced the other way round."""
    rng = np.random.default_rng(seed)
    maps = []
    for _ in range(map_count):
        angles = np.sort(rng.uniform(0, 2 * np.pi, points))
        radii = 1 + 0.25 * rng.standard_normal(points).clip(-2, 2)
        ring = np.column_stack([radii * np.cos(angles), radii * np.sin(angles)])
        maps.append(np.ascontiguousarray(ring * rng.uniform(50, 500) + rng.uniform(-1e5, 1e5, 2)))
    candidates = []
    for _ in range(candidate_count):
        source = maps[int(rng.integers(map_count))]
        turn = rng.uniform(-np.pi, np.pi)
        rotation = np.array([[np.cos(turn), -np.sin(turn)], [np.sin(turn), np.cos(turn)]])
        moved = source @ rotation.T * rng.uniform(0.5, 2) + rng.uniform(-1e3, 1e3, 2)
        moved = np.roll(moved, int(rng.integers(points)), axis=0)
        if rng.uniform() < 0.5:
            moved = moved[::-1]
        candidates.append(Polygon(moved + rng.normal(0, 0.2, moved.shape)))
    return maps, candidates


def peak_rss():
    """This process's peak resident set (VmHWM) since reset_peak, in bytes."""
    with open("/proc/self/status") as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) * 1024
    return 0


def reset_peak():
    """Starts the peak resident set afresh from what is resident now (Linux:
    5 to clear_refs), so that a worker's start-up is not counted; returns
    the resident set then, in bytes."""
    idle = current_rss()
    with open("/proc/self/clear_refs", "w") as refs:
        refs.write("5")
    return idle


def current_rss():
    """This process's resident set now, in bytes, once the package (and the
    libraries it links) is loaded: what a worker holds before any data."""
    import fdmatch.dask  # noqa: F401
    with open("/proc/self/statm") as statm:
        return int(statm.read().split()[1]) * resource.getpagesize()


def partition_bytes(partition):
    """What a partition of candidates holds: its points as float64 pairs and
    its ids, as they are shipped (pickled)."""
    import pickle
    return len(pickle.dumps(partition, protocol=pickle.HIGHEST_PROTOCOL))


def mib(size):
    return f"{size / 2**20:.1f} MiB"


def on_cluster(cat, sharded, args):
    """The rows of cat over the partitions on a fresh LocalCluster, the time
    it took (scattering the catalogue included), and each worker's memory:
    idle, its peak while the catalogue arrives and while matching, what it
    holds at the end while the catalogue is still scattered, and whether it
    still holds it then (Dask drops copies no task needs)."""
    with LocalCluster(n_workers=args.workers, threads_per_worker=1, processes=True,
                      host="127.0.0.1", dashboard_address=None) as cluster, \
            Client(cluster) as client:
        client.wait_for_workers(args.workers)
        idle = client.run(reset_peak)
        start = time.perf_counter()
        # Kept while the figures are read: its graph holds the scattered
        # catalogue. The catalogue is scattered when the graph is made.
        matched = fdmatch.dask.match(cat, sharded, assign=args.assign, threads=1, client=client)
        arrived = client.run(peak_rss)
        client.run(reset_peak)
        rows = matched.compute()
        seconds = time.perf_counter() - start
        peak = client.run(peak_rss)
        held = client.run(current_rss)
        holders = {worker for worker, keys in client.has_what().items()
                   if any(str(key).startswith("Catalogue-") for key in keys)}
        del matched
    return {"rows": rows, "seconds": seconds, "idle": idle, "arrived": arrived, "peak": peak,
            "held": held, "holders": holders}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--maps", type=int, default=5000)
    parser.add_argument("--candidates", type=int, default=20000)
    parser.add_argument("--workers", type=int, default=3)
    parser.add_argument("--partitions", type=int, default=0,
                        help="candidate partitions (default: 8 per worker)")
    parser.add_argument("--assign", choices=["best", "one-to-one"], default="best")
    parser.add_argument("--memory-only", action="store_true",
                        help="no one-process match: the workers' memory alone")
    args = parser.parse_args()

    maps, candidates = synthetic(args.maps, args.candidates)
    cat = fdmatch.Catalogue(maps)
    frame = pd.DataFrame({"geometry": candidates},
                         index=[f"c{k}" for k in range(len(candidates))])
    print(f"{args.maps} map shapes x {args.candidates} candidates, assign {args.assign}")

    alone = None
    if not args.memory_only:
        start = time.perf_counter()
        alone = cat.match(frame, assign=args.assign, threads=1)
        one_process = time.perf_counter() - start
        print(f"one process, one thread: {one_process:.2f} s")

    partitions = args.partitions or 8 * args.workers
    sharded = dd.from_pandas(frame, npartitions=partitions, sort=False)
    largest = max(partition_bytes(p.compute()) for p in sharded.partitions)
    # The same tasks over a catalogue of no map shapes: what a worker grows
    # by with no catalogue to hold (modules the tasks import, the
    # partitions, the rows, the allocator's free lists).
    control = on_cluster(fdmatch.Catalogue([]), sharded, args)
    measured = on_cluster(cat, sharded, args)
    print(f"LocalCluster of {args.workers} processes x 1 thread, {partitions} partitions: "
          f"{measured['seconds']:.2f} s")
    if alone is not None:
        print(f"speed-up: {one_process / measured['seconds']:.2f}x")
    catalogue = len(cat.to_bytes())
    print(f"catalogue {mib(catalogue)}, largest partition {mib(largest)}")
    working = max(control["peak"][a] - control["idle"][a] for a in control["peak"])
    kept = max(control["held"][a] - control["idle"][a] for a in control["held"])
    print(f"an empty catalogue's run (the working set): peak {mib(working)} above idle, "
          f"{mib(kept)} held at the end")
    for address in sorted(measured["peak"]):
        idle = measured["idle"][address]
        scattered = measured["arrived"][address] - idle
        grown = measured["peak"][address] - idle
        held = measured["held"][address] - idle
        holds = "holds" if address in measured["holders"] else "has let go of"
        print(f"worker {address}: idle {mib(idle)}; "
              f"peak while the catalogue arrives {mib(scattered)} above idle "
              f"({scattered / catalogue:.2f}x catalogue); "
              f"peak while matching {mib(grown)} above idle "
              f"({grown / (catalogue + largest + working):.2f}x catalogue + partition + working set); "
              f"{mib(held)} held at the end, and {holds} the catalogue")
    rows = measured["rows"]
    if alone is None:
        return 0
    identical = rows.reset_index(drop=True).equals(alone)
    print(f"rows identical: {'yes' if identical else 'NO'}")
    return 0 if identical else 1


if __name__ == "__main__":
    raise SystemExit(main())
