"""Catalogues matched on a Dask cluster: the candidates a dask DataFrame
whose partitions hold shapely geometries (a GeoDataFrame's, or a column of
a plain DataFrame), the catalogue scattered once to every worker, which
reads it where it arrives, in the frame it is received in, and so holds it
once.

    from dask.distributed import Client
    import fdmatch.dask
    rows = fdmatch.dask.match(cat, candidates_ddf, assign="one-to-one").compute()

"best" matches each partition where it lies. "one-to-one" searches each
partition's shortlists where it lies, gathers only each entry's
candidate, map and score to the client, which solves the assignment once
over every candidate, and makes each candidate's row from its chosen
entry on the partition's worker: no map shape is given twice, the rows
are those of one process, and no worker holds more than the catalogue,
its own partitions and their shortlists. The assignment needs every
shortlist, so a one-to-one match searches when it is called and returns
once the assignment is solved; its rows are made when computed.
Partitions in longitude and latitude (GeoDataFrames) are projected where
they lie, as in one process.
"""

import numpy as np
import pandas as pd

import dask
import dask.dataframe as dd

from . import Catalogue, _core, _match_options
from ._frames import empty_rows, rows_frame

__all__ = ["match"]


def _partition_outlines(cat, partition, geometry, parts):
    if geometry is not None and isinstance(partition, pd.DataFrame):
        if geometry not in partition.columns:
            raise ValueError(f"the candidates have no column {geometry!r}")
        shapes = partition[geometry]
    else:
        shapes = partition
    return cat._candidates(shapes, None, parts)


def _best_rows(partition, cat, geometry, parts, options):
    arrays, ids, frames = _partition_outlines(cat, partition, geometry, parts)
    columns = cat._core.match(arrays, ids, progress=None, frames=frames, **options)
    return rows_frame(columns, ids, cat._ids)


def _search_options(options):
    return {k: v for k, v in options.items() if k != "one_to_one"}


def _shortlists(partition, cat, geometry, parts, options):
    arrays, ids, _ = _partition_outlines(cat, partition, geometry, parts)
    entries = cat._core.shortlists(arrays, ids, first=0, progress=None, **_search_options(options))
    return len(arrays), entries


def _assignment_columns(searched):
    """What the assignment reads of a partition's shortlists: its candidate
    count, and each entry's candidate, map and score. The rest stays on the
    worker that searched it, for its rows."""
    count, entries = searched
    return count, entries["candidate"], entries["map"], entries["score"]


def _assign(gathered, map_count, max_score):
    """Each partition's chosen entries, the assignment solved once over the
    shortlists of every candidate in partition order, as one process
    numbers them."""
    counts = [count for count, *_ in gathered]
    firsts = np.concatenate([[0], np.cumsum(counts)]).astype(np.int64)
    candidate = np.concatenate([np.empty(0, np.int64)] +
                               [c + first for (_, c, _, _), first in zip(gathered, firsts)])
    maps = np.concatenate([np.empty(0, np.int64)] + [m for _, _, m, _ in gathered])
    scores = np.concatenate([np.empty(0, np.float64)] + [s for _, _, _, s in gathered])
    del gathered
    chosen = _core.assign_entries(int(firsts[-1]), map_count, candidate, maps, scores, max_score)
    return [chosen[firsts[i]:firsts[i + 1]] for i in range(len(counts))]


def _assigned_rows(partition, cat, geometry, parts, searched, chosen, min_confidence):
    arrays, ids, frames = _partition_outlines(cat, partition, geometry, parts)
    columns = cat._core.rows_of_entries(arrays, ids, 0, searched[1], chosen,
                                        min_confidence=min_confidence, frames=frames)
    return rows_frame(columns, ids, cat._ids)


def _map_count(cat):
    if not isinstance(cat, Catalogue):
        raise ValueError(f"needs an fdmatch.Catalogue, not a {type(cat).__name__}")
    return len(cat)


def match(cat, candidates, *, assign="best", geometry="geometry", max_score=None,
          orientation="any", mirror=False, shortlist=None, parts="largest", threads=1,
          client=None, min_confidence=None):
    """The rows of cat.match over every candidate of the dask DataFrame (or
    Series) `candidates`, as a dask DataFrame of one partition per
    candidate partition, in order; ids from each partition's index.

    cat: a Catalogue, or the Future of one already scattered (to every
    worker, client.scatter([cat], broadcast=True)), to be matched against
    many sets of candidates while shipped once.

    geometry: the partitions' column of shapely geometries (ignored for a
    Series). threads: each task's threads (default 1, one per Dask worker
    thread). client: the distributed Client (default: the current one), to
    which the catalogue is scattered once, and which solves a one-to-one
    assignment (this call then runs the search). The other options are
    Catalogue.match's.
    """
    from distributed import Future
    if not isinstance(cat, (Catalogue, Future)):
        raise ValueError(f"needs an fdmatch.Catalogue, not a {type(cat).__name__}")
    if not isinstance(candidates, (dd.DataFrame, dd.Series)):
        raise ValueError(f"needs a dask DataFrame of candidates, not a {type(candidates).__name__}")
    options = _match_options(assign, max_score, orientation, mirror, shortlist, threads,
                             min_confidence)
    if client is None:
        from distributed import get_client
        client = get_client()
    if isinstance(cat, Future):
        shipped = cat
        map_count = client.submit(_map_count, shipped, pure=False).result()
    else:
        [shipped] = client.scatter([cat], broadcast=True, hash=False)
        map_count = len(cat)
    pieces = candidates.to_delayed()
    meta = empty_rows()
    if not options["one_to_one"]:
        rows = [dask.delayed(_best_rows)(p, shipped, geometry, parts, options) for p in pieces]
        return dd.from_delayed(rows, meta=meta, verify_meta=False)
    # The partitions and their shortlists stay where they were searched
    # until their rows are made; only each entry's candidate, map and score
    # come to this process, which solves the assignment, so that no worker
    # holds more than its own partitions and the catalogue.
    searched = [dask.delayed(_shortlists, nout=2)(p, shipped, geometry, parts, options)
                for p in pieces]
    held = client.persist(pieces + searched)
    pieces, searched = held[:len(pieces)], held[len(pieces):]
    gathered = client.gather(client.compute([dask.delayed(_assignment_columns)(s) for s in searched]))
    chosen = _assign(gathered, map_count, options["max_score"])
    del gathered
    rows = [dask.delayed(_assigned_rows)(p, shipped, geometry, parts, s, c,
                                         options["min_confidence"])
            for p, s, c in zip(pieces, searched, chosen)]
    return dd.from_delayed(rows, meta=meta, verify_meta=False)
