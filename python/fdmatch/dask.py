"""Catalogues matched on a Dask cluster: the candidates a dask DataFrame
whose partitions hold shapely geometries (a GeoDataFrame's, or a column of
a plain DataFrame), the catalogue scattered once to every worker, which
reads it where it arrives, in the frame it is received in, and so holds it
once.

    from dask.distributed import Client
    import fdmatch.dask
    rows = fdmatch.dask.match(cat, candidates_ddf, assign="one-to-one").compute()

"best" matches each partition where it lies. "one-to-one" searches each
partition's shortlists where it lies, gathers only each entry's map and
score to solve the assignment once over every candidate, and makes
each candidate's row from its chosen entry on the partition's worker: no
map shape is given twice, and the rows are those of one process.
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


# What the assignment reads of each entry; the rest of a partition's
# shortlists stays on the worker that searched it, for its rows.
_ASSIGNMENT_COLUMNS = ("candidate", "map", "score")


def _assignment_columns(searched):
    count, entries = searched
    return count, {name: entries[name] for name in _ASSIGNMENT_COLUMNS}


def _assign(searched, map_count, max_score):
    """Each partition's chosen entries, the assignment solved once over the
    shortlists of every candidate in partition order, as one process
    numbers them."""
    counts = [count for count, _ in searched]
    firsts = np.concatenate([[0], np.cumsum(counts)]).astype(np.int64)
    names = list(searched[0][1].keys()) if searched else []
    together = {}
    for name in names:
        parts = [entries[name] for _, entries in searched]
        if name == "candidate":
            parts = [p + first for p, first in zip(parts, firsts)]
        together[name] = np.concatenate(parts) if parts else np.empty(0)
    chosen = _core.assign_entries(int(firsts[-1]), map_count, together, max_score)
    return [chosen[firsts[i]:firsts[i + 1]] for i in range(len(counts))]


def _assigned_rows(partition, cat, geometry, parts, searched, chosen, index, min_confidence):
    arrays, ids, frames = _partition_outlines(cat, partition, geometry, parts)
    columns = cat._core.rows_of_entries(arrays, ids, 0, searched[1], chosen[index],
                                        min_confidence=min_confidence, frames=frames)
    return rows_frame(columns, ids, cat._ids)


def match(cat, candidates, *, assign="best", geometry="geometry", max_score=None,
          orientation="any", mirror=False, shortlist=None, parts="largest", threads=1,
          client=None, min_confidence=None):
    """The rows of cat.match over every candidate of the dask DataFrame (or
    Series) `candidates`, as a dask DataFrame of one partition per
    candidate partition, in order; ids from each partition's index.

    geometry: the partitions' column of shapely geometries (ignored for a
    Series). threads: each task's threads (default 1, one per Dask worker
    thread). client: the distributed Client (default: the current one), to
    which the catalogue is scattered once. The other options are
    Catalogue.match's.
    """
    if not isinstance(cat, Catalogue):
        raise ValueError(f"needs an fdmatch.Catalogue, not a {type(cat).__name__}")
    if not isinstance(candidates, (dd.DataFrame, dd.Series)):
        raise ValueError(f"needs a dask DataFrame of candidates, not a {type(candidates).__name__}")
    options = _match_options(assign, max_score, orientation, mirror, shortlist, threads,
                             min_confidence)
    if client is None:
        from distributed import get_client
        client = get_client()
    [shipped] = client.scatter([cat], broadcast=True, hash=False)
    pieces = candidates.to_delayed()
    meta = empty_rows()
    if not options["one_to_one"]:
        rows = [dask.delayed(_best_rows)(p, shipped, geometry, parts, options) for p in pieces]
        return dd.from_delayed(rows, meta=meta, verify_meta=False)
    searched = [dask.delayed(_shortlists, nout=2)(p, shipped, geometry, parts, options)
                for p in pieces]
    edges = [dask.delayed(_assignment_columns)(s) for s in searched]
    chosen = dask.delayed(_assign)(edges, len(cat), options["max_score"])
    rows = [dask.delayed(_assigned_rows)(p, shipped, geometry, parts, s, chosen, i,
                                         options["min_confidence"])
            for i, (p, s) in enumerate(zip(pieces, searched))]
    return dd.from_delayed(rows, meta=meta, verify_meta=False)
