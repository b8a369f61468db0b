"""What the package's tests share: the source tree, the built fdmatch-tools
(FDMATCH_TOOLS, set by ctest), polygon text read into arrays, and rows
compared field by field with the match command's CSV and JSON."""

import csv
import io
import json
import math
import os
import subprocess
from pathlib import Path

import numpy as np
import pandas as pd
import pytest

ROOT = Path(__file__).resolve().parents[2]
FIXTURES = ROOT / "tests" / "fixtures"

# The CSV's first columns, as the guide lists them; the command may add more
# after them, which the rows must then have too.
CSV_COLUMNS = ["candidate", "map", "score", "second_map", "second_score", "scale", "rotation",
               "shift_x", "shift_y", "reversed", "mirrored", "rms_distance"]
ID_COLUMNS = ("candidate", "map", "second_map")
FLAG_COLUMNS = ("reversed", "mirrored")


@pytest.fixture(scope="session")
def tools():
    path = os.environ.get("FDMATCH_TOOLS")
    if not path or not Path(path).exists():
        pytest.skip("needs fdmatch-tools (FDMATCH_TOOLS), which is built where GDAL is")
    return path


def read_polygon_text(path):
    """Polygon text (a count, then each polygon's point count and points) as
    one (n, 2) float64 array per polygon."""
    words = Path(path).read_text().split()
    count = int(words[0])
    at = 1
    out = []
    for _ in range(count):
        n = int(words[at])
        at += 1
        out.append(np.array([float(w) for w in words[at:at + 2 * n]], dtype=np.float64)
                   .reshape(n, 2))
        at += 2 * n
    return out


def run_tools(tools, *args):
    done = subprocess.run([tools, *map(str, args)], capture_output=True, text=True, timeout=120)
    assert done.returncode == 0, done.stderr
    return done.stdout


def tool_rows(tools, map_path, candidate_path, options=()):
    """The match command's rows as dicts of text (empty for an absent field)
    from its CSV, each with the fourier_score of its JSON."""
    text = run_tools(tools, "match", map_path, candidate_path, *options)
    reader = csv.reader(io.StringIO(text))
    header = next(reader)
    assert header[:len(CSV_COLUMNS)] == CSV_COLUMNS
    rows = [dict(zip(header, line)) for line in reader]
    matches = json.loads(run_tools(tools, "match", map_path, candidate_path, "--format", "json",
                                   *options))["matches"]
    assert len(matches) == len(rows)
    for row, item in zip(rows, matches):
        row["fourier_score"] = item["fourier_score"]
    return rows


def _same_real(text, value):
    if text == "" or text is None:
        return math.isnan(value)
    expected = float(text)
    return expected == value and math.copysign(1, expected) == math.copysign(1, value)


def assert_rows_equal(frame, expected, unchecked=()):
    """The frame has the command's columns in its order and fourier_score
    after them, and every field equals the command's, reals bit for bit (17
    significant digits read back exactly), but for the columns named in
    `unchecked`."""
    assert len(frame) == len(expected)
    if not expected:
        return
    columns = list(expected[0])
    assert list(frame.columns) == columns
    for i, want in enumerate(expected):
        got = frame.iloc[i]
        for name in columns:
            if name in unchecked:
                continue
            text = want[name]
            value = got[name]
            where = f"row {i} column {name}: {text!r} from the command, {value!r} here"
            if name in ID_COLUMNS:
                assert (value if value is not None else "") == text, where
            elif name in FLAG_COLUMNS:
                assert ("" if value is pd.NA else ("true" if value else "false")) == text, where
            elif name == "fourier_score":
                assert (math.isnan(value) if text is None else text == value), where
            else:
                assert _same_real(text, value), where
