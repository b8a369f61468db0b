"""The rows as a pandas DataFrame, with the columns of the match command's
CSV in its order and fourier_score after them; the column list is the
core's, so a field the rows gain there appears here."""

import numpy as np
import pandas as pd

from . import _core

COLUMNS = [tuple(c) for c in _core.row_column_kinds()]


def _id_column(indexes, ids):
    out = np.empty(len(indexes), dtype=object)
    present = indexes >= 0
    out[present] = ids[indexes[present]]
    out[~present] = None
    return out


def rows_frame(columns, candidate_ids, map_ids):
    """The frame of the core's row columns; an unmatched candidate's fields
    after its id, and a missing runner-up's score, are absent (None, NaN,
    <NA>) where the CSV leaves them empty."""
    candidate_ids = np.asarray(candidate_ids, dtype=object)
    map_ids = np.asarray(map_ids, dtype=object)
    data = {}
    for name, kind, absent_with in COLUMNS:
        values = columns[name]
        absent = columns[absent_with] < 0 if absent_with is not None else None
        if kind == "candidate":
            data[name] = _id_column(values, candidate_ids)
        elif kind == "map":
            data[name] = _id_column(np.where(absent, -1, values) if absent is not None else values,
                                    map_ids)
        elif kind == "flag":
            flags = pd.array(values, dtype="boolean")
            if absent is not None:
                flags[absent] = pd.NA
            data[name] = flags
        else:
            reals = np.array(values, dtype=np.float64)
            if absent is not None:
                reals[absent] = np.nan
            data[name] = reals
    return pd.DataFrame(data, columns=[c[0] for c in COLUMNS])


def empty_rows():
    """A frame of no rows with the columns and types of every other."""
    columns = {}
    for name, kind, _ in COLUMNS:
        if kind in ("candidate", "map"):
            columns[name] = np.empty(0, dtype=np.int64)
        elif kind == "flag":
            columns[name] = np.empty(0, dtype=bool)
        else:
            columns[name] = np.empty(0, dtype=np.float64)
    return rows_frame(columns, [], [])
