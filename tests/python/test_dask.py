"""Candidates sharded over a Dask cluster of two worker processes give the
rows of one process, in both assignment modes: one-to-one is solved once
over every partition's shortlists, so no map shape is given twice."""

import signal
from contextlib import contextmanager

import pandas as pd
import pytest
from shapely.geometry import Polygon

import fdmatch
from shapes import catalogue_and_candidates

distributed = pytest.importorskip("distributed")
dd = pytest.importorskip("dask.dataframe")
fdmatch_dask = pytest.importorskip("fdmatch.dask")

TIME_LIMIT = 180


@contextmanager
def time_limit(seconds):
    def expire(signum, frame):
        raise TimeoutError(f"the cluster took more than {seconds} s")

    previous = signal.signal(signal.SIGALRM, expire)
    signal.alarm(seconds)
    try:
        yield
    finally:
        signal.alarm(0)
        signal.signal(signal.SIGALRM, previous)


@pytest.fixture(scope="module")
def client():
    with time_limit(TIME_LIMIT):
        cluster = distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                           host="127.0.0.1", dashboard_address=None)
        c = distributed.Client(cluster)
    try:
        yield c
    finally:
        with time_limit(TIME_LIMIT):
            c.close()
            cluster.close()


@pytest.fixture(scope="module")
def shapes():
    # Fewer map shapes than candidates drawn from them: many candidates
    # want the same map shape.
    maps, candidates = catalogue_and_candidates(40, 70, seed=5)
    cat = fdmatch.Catalogue(maps, [f"m{k}" for k in range(len(maps))])
    frame = pd.DataFrame({"name": [f"c{k}" for k in range(len(candidates))],
                          "geometry": [Polygon(c) for c in candidates]},
                         index=[f"c{k}" for k in range(len(candidates))])
    return cat, frame


def _sharded(frame, partitions):
    return dd.from_pandas(frame, npartitions=partitions, sort=False)


CASES = [
    ("best", {}),
    ("one-to-one", {}),
    ("one-to-one", {"max_score": 0.05}),
    ("one-to-one", {"shortlist": 0}),
    ("one-to-one", {"min_confidence": 0.5}),
    ("best", {"mirror": True, "orientation": "same"}),
]


@pytest.mark.parametrize("assign,options", CASES, ids=[f"{a}_{i}" for i, (a, _) in enumerate(CASES)])
@pytest.mark.parametrize("partitions", [1, 5])
def test_sharded_rows_equal_one_process(client, shapes, assign, options, partitions):
    cat, frame = shapes
    expected = cat.match(frame, assign=assign, **options)
    with time_limit(TIME_LIMIT):
        rows = fdmatch_dask.match(cat, _sharded(frame, partitions), assign=assign,
                                  **options).compute()
    pd.testing.assert_frame_equal(rows.reset_index(drop=True), expected)
    if assign == "one-to-one":
        taken = rows["map"].dropna()
        assert not taken.duplicated().any()


@pytest.mark.parametrize("assign", ["best", "one-to-one"])
def test_a_catalogue_scattered_once_matches_each_set_of_candidates_as_one_process(client, shapes,
                                                                                 assign):
    cat, frame = shapes
    with time_limit(TIME_LIMIT):
        [shipped] = client.scatter([cat], broadcast=True, hash=False)
        for part in (frame.iloc[:40], frame.iloc[40:]):
            rows = fdmatch_dask.match(shipped, _sharded(part, 3), assign=assign).compute()
            pd.testing.assert_frame_equal(rows.reset_index(drop=True), cat.match(part, assign=assign))


def test_a_scattered_object_that_is_no_catalogue_is_refused(client, shapes):
    _, frame = shapes
    with time_limit(TIME_LIMIT):
        [shipped] = client.scatter([[1, 2]], hash=False)
        with pytest.raises(ValueError, match="needs an fdmatch.Catalogue, not a list"):
            fdmatch_dask.match(shipped, _sharded(frame, 2), assign="one-to-one")


def test_partitions_assigned_alone_would_give_a_map_twice(shapes):
    # What the single assignment over every shortlist prevents.
    cat, frame = shapes
    halves = [frame.iloc[:35], frame.iloc[35:]]
    alone = pd.concat([cat.match(h, assign="one-to-one") for h in halves])
    assert alone["map"].dropna().duplicated().any()


def test_an_empty_partition_gives_no_rows(client, shapes):
    cat, frame = shapes
    with_empty = dd.concat([_sharded(frame.iloc[:0], 1), _sharded(frame.iloc[:10], 2)])
    expected = cat.match(frame.iloc[:10], assign="one-to-one")
    with time_limit(TIME_LIMIT):
        rows = fdmatch_dask.match(cat, with_empty, assign="one-to-one").compute()
    pd.testing.assert_frame_equal(rows.reset_index(drop=True), expected)


def test_a_missing_geometry_column_is_refused(client, shapes):
    cat, frame = shapes
    with pytest.raises(ValueError, match="the candidates have no column 'outline'"):
        with time_limit(TIME_LIMIT):
            fdmatch_dask.match(cat, _sharded(frame, 2), geometry="outline").compute()


@pytest.mark.parametrize("assign", ["best", "one-to-one"])
def test_sharded_lon_lat_rows_equal_one_process(client, assign):
    # Each partition a GeoDataFrame in WGS 84: its shapes are projected
    # where it lies, the moves measured against the scattered catalogue's
    # frames.
    gpd = pytest.importorskip("geopandas")
    from conftest import ROOT

    islands = ROOT / "examples" / "islands"
    cat = fdmatch.Catalogue(gpd.read_file(islands / "islands_map.geojson").set_index("code"))
    candidates = gpd.read_file(islands / "islands_candidates.gpkg").set_index("label")
    expected = cat.match(candidates, assign=assign)
    with time_limit(TIME_LIMIT):
        rows = fdmatch_dask.match(cat, _sharded(candidates, 3), assign=assign).compute()
    pd.testing.assert_frame_equal(rows.reset_index(drop=True), expected)
    assert rows["centroid_distance"].notna().all()


def _read_in_its_frame(cat):
    """Whether a worker's catalogue is read where it arrived: in place in
    its frame, at an address it reads at without copying."""
    import struct

    import numpy as np
    frame = cat._frame
    if frame is None or frame.readonly:
        return False
    (start,) = struct.unpack("<Q", bytes(frame[8:16]))
    return (np.frombuffer(frame, dtype=np.uint8).ctypes.data + start) % 8 == 0


def test_every_worker_reads_the_scattered_catalogue_in_the_frame_it_arrived_in(client, shapes):
    cat, frame = shapes
    with time_limit(TIME_LIMIT):
        [shipped] = client.scatter([cat], broadcast=True, hash=False)
        workers = list(client.scheduler_info()["workers"])
        found = {w: client.submit(_read_in_its_frame, shipped, workers=[w], allow_other_workers=False,
                                  pure=False).result()
                 for w in workers}
        rows = client.submit(lambda c, f: c.match(f, assign="one-to-one"), shipped, frame).result()
    assert found == {w: True for w in workers}
    pd.testing.assert_frame_equal(rows, cat.match(frame, assign="one-to-one"))
