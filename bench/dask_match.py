#!/usr/bin/python3
"""A synthetic catalogue matched on a Dask LocalCluster against one process
on one thread: prints both times, the speed-up, whether the rows are
identical, and what each worker holds against what it is given.

Memory is each worker's peak resident set (its high-water mark) above its
own baseline, the idle worker with the package imported:
- while the catalogue arrives (scattered to every worker), against the
  catalogue's bytes;
- while matching, against the catalogue's bytes plus the largest
  partition's (its candidates, pickled as they are shipped).
The working set that needs no data is measured, not assumed: the same
tasks over a catalogue of no map shapes and partitions of one candidate
each (modules the tasks import, Dask's bookkeeping, the allocator's free
lists). So is what the candidates alone cost (the same tasks over every
partition, no map shapes): the partitions a worker holds at once, their
outlines and their rows. Each worker's peak is then printed net of the
working set, against the catalogue and the largest partition, and net of
the candidates alone, against the catalogue as loaded: its bytes and what
loading adds beside them (measured in a fresh process: the ids, and what
the library decodes). The rows of each partition are gathered straight
to the client (a dask DataFrame's compute would first concatenate them
on one worker).

    PYTHONPATH=build/python/site /usr/bin/python3 bench/dask_match.py \
        [--maps 5000] [--candidates 20000] [--workers 3] \
        [--assign best|one-to-one|both] [--memory-only] [--keep-replicas]

--memory-only skips the one-process match (and so the times and the
comparison of rows) for the memory figures alone. Dask's active memory
manager drops a worker's copy of the scattered catalogue whenever no task
waiting for it is there (between a one-to-one match's search and its
rows, and as a match ends), and the worker fetches it again for its next
task, which can leave it holding two copies for a while.
--keep-replicas turns it off on the clusters to show the figures without.

Each worker is a process of one thread, each task matches on one thread.
The catalogue is built once, before either clock starts; the cluster's
time counts scattering it and shipping the candidates.
"""

import argparse
import concurrent.futures
import multiprocessing
import os
import resource
import sys
import tempfile
import time

import numpy as np
import pandas as pd
from shapely.geometry import Polygon

import dask
import dask.dataframe as dd
from distributed import Client, LocalCluster, get_task_stream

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


def loaded_in_place(path):
    """What a catalogue read in place in the frame saved at `path` (read
    into a writable buffer, as Dask's receiver allocates one) adds to a
    fresh process's resident set, and how much of that its ids are."""
    buffer = np.empty(os.path.getsize(path), dtype=np.uint8)
    with open(path, "rb") as saved:
        saved.readinto(memoryview(buffer))
    before = current_rss()
    cat = fdmatch.Catalogue._from_frame(memoryview(buffer))
    after = current_rss()
    ids = sys.getsizeof(cat._ids) + sum(sys.getsizeof(i) for i in cat._ids)
    return after - before, ids


def load_cost(cat):
    """(bytes, of which ids) that loading the catalogue adds beside its
    frame, measured in a fresh process that has held nothing else."""
    context = multiprocessing.get_context("spawn")
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "catalogue")
        with open(path, "wb") as out:
            out.write(cat.to_bytes())
        with concurrent.futures.ProcessPoolExecutor(1, mp_context=context) as pool:
            return pool.submit(loaded_in_place, path).result()


def mib(size):
    return f"{size / 2**20:.1f} MiB"


def on_cluster(cat, sharded, assign, args):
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
        [shipped] = client.scatter([cat], broadcast=True, hash=False)
        arrived = client.run(peak_rss)
        client.run(reset_peak)
        with get_task_stream(client=client) as stream:
            matched = fdmatch.dask.match(shipped, sharded, assign=assign, threads=1, client=client)
            parts = client.gather(client.compute(matched.to_delayed()))
        seconds = time.perf_counter() - start
        # The partitions each worker searched: Dask may give one worker more.
        searched = {}
        for task in stream.data:
            if str(task["key"]).startswith(("_best_rows-", "_shortlists-")):
                searched[task["worker"]] = searched.get(task["worker"], 0) + 1
        peak = client.run(peak_rss)
        held = client.run(current_rss)
        holders = {worker for worker, keys in client.has_what().items() if shipped.key in keys}
        del matched, shipped
    return {"rows": pd.concat(parts), "seconds": seconds, "idle": idle, "arrived": arrived,
            "peak": peak, "held": held, "holders": holders, "searched": searched}


def growth(run, phase):
    """Each worker's peak in `phase` above its own idle resident set."""
    return {a: run[phase][a] - run["idle"][a] for a in run[phase]}


def run_mode(cat, frame, sharded, assign, args):
    partitions = sharded.npartitions
    largest = max(partition_bytes(p.compute()) for p in sharded.partitions)
    catalogue = len(cat.to_bytes())
    print(f"\nassign {assign}: catalogue {mib(catalogue)}, "
          f"largest of {partitions} partitions {mib(largest)}")
    added, ids = load_cost(cat)
    print(f"read in place in a fresh process, the catalogue adds {mib(added)} beside its bytes "
          f"({added / catalogue:.3f}x; its ids {mib(ids)}, the rest what loading decodes)")

    alone = None
    if not args.memory_only:
        start = time.perf_counter()
        alone = cat.match(frame, assign=assign, threads=1)
        one_process = time.perf_counter() - start
        print(f"one process, one thread: {one_process:.2f} s")

    nothing = fdmatch.Catalogue([])
    singles = dd.from_pandas(
        pd.concat([p.compute().iloc[:1] for p in sharded.partitions]), npartitions=partitions,
        sort=False)
    # The least any worker grew by: what is set apart is never more than
    # every worker needed.
    fixed = min(growth(on_cluster(nothing, singles, assign, args), "peak").values())
    alone_candidates = min(growth(on_cluster(nothing, sharded, assign, args), "peak").values())
    measured = on_cluster(cat, sharded, assign, args)
    print(f"LocalCluster of {args.workers} processes x 1 thread: {measured['seconds']:.2f} s")
    if alone is not None:
        print(f"speed-up: {one_process / measured['seconds']:.2f}x")
    print(f"working set needing no data (no map shapes, one candidate a partition): "
          f"peak {mib(fixed)} above idle (the least of any worker)")
    print(f"the candidates alone (no map shapes): peak {mib(alone_candidates)} above idle "
          f"(the least of any worker), "
          f"{mib(alone_candidates - fixed)} over the working set "
          f"({(alone_candidates - fixed) / largest:.2f}x the largest partition)")
    budget = catalogue + largest
    arrived, matching = growth(measured, "arrived"), growth(measured, "peak")
    within = {"raw": True, "net": True, "catalogue": True}
    for address in sorted(matching):
        held = measured["held"][address] - measured["idle"][address]
        net = matching[address] - fixed
        share = matching[address] - alone_candidates
        within["raw"] &= matching[address] <= budget
        within["net"] &= net <= budget
        within["catalogue"] &= share <= catalogue + added
        holds = "holds" if address in measured["holders"] else "has let go of"
        print(f"worker {address}: idle {mib(measured['idle'][address])}, "
              f"{measured['searched'].get(address, 0)} partitions searched\n"
              f"  catalogue arriving: peak {mib(arrived[address])} above idle "
              f"({arrived[address] / catalogue:.3f}x catalogue, "
              f"{arrived[address] / (catalogue + added):.3f}x catalogue as loaded)\n"
              f"  matching: peak {mib(matching[address])} above idle "
              f"({matching[address] / budget:.3f}x catalogue + partition); "
              f"{mib(net)} over the working set ({net / budget:.3f}x); "
              f"{mib(share)} over the candidates alone "
              f"({share / catalogue:.3f}x catalogue, {share / (catalogue + added):.3f}x as loaded)\n"
              f"  {mib(held)} held at the end, and {holds} the catalogue")
    answer = {True: "yes", False: "NO"}
    print(f"peak within the catalogue plus the largest partition: {answer[within['raw']]}; "
          f"over the working set: {answer[within['net']]}; over the candidates alone, "
          f"within the catalogue as loaded: {answer[within['catalogue']]}")
    if alone is None:
        return True
    identical = measured["rows"].reset_index(drop=True).equals(alone)
    print(f"rows identical: {'yes' if identical else 'NO'}")
    return identical


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--maps", type=int, default=5000)
    parser.add_argument("--candidates", type=int, default=20000)
    parser.add_argument("--workers", type=int, default=3)
    parser.add_argument("--partitions", type=int, default=0,
                        help="candidate partitions (default: 8 per worker)")
    parser.add_argument("--assign", choices=["best", "one-to-one", "both"], default="both")
    parser.add_argument("--memory-only", action="store_true",
                        help="no one-process match: the workers' memory alone")
    parser.add_argument("--keep-replicas", action="store_true",
                        help="the clusters' active memory manager off, so that no worker's copy "
                             "of the catalogue is dropped between tasks and fetched again")
    args = parser.parse_args()
    if args.keep_replicas:
        dask.config.set({"distributed.scheduler.active-memory-manager.start": False})

    maps, candidates = synthetic(args.maps, args.candidates)
    cat = fdmatch.Catalogue(maps)
    frame = pd.DataFrame({"geometry": candidates},
                         index=[f"c{k}" for k in range(len(candidates))])
    print(f"{args.maps} map shapes x {args.candidates} candidates")
    sharded = dd.from_pandas(frame, npartitions=args.partitions or 8 * args.workers, sort=False)
    modes = ["best", "one-to-one"] if args.assign == "both" else [args.assign]
    identical = [run_mode(cat, frame, sharded, assign, args) for assign in modes]
    return 0 if all(identical) else 1


if __name__ == "__main__":
    raise SystemExit(main())
