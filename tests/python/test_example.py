"""The example scripts run as the guide shows them and find every candidate."""

import importlib.util
import os
import subprocess
import sys

from pathlib import Path

import pytest

import fdmatch
from conftest import ROOT


def test_the_example_script_matches_every_candidate(tmp_path):
    command = [sys.executable, str(ROOT / "examples" / "python" / "match_outlines.py"), "--dask"]
    if importlib.util.find_spec("matplotlib") is not None:
        command += ["--plot", str(tmp_path / "matches.png")]
    # The package this test imports, wherever the script runs from.
    env = dict(os.environ, PYTHONPATH=str(Path(fdmatch.__file__).resolve().parents[1]))
    done = subprocess.run(command, capture_output=True, text=True, timeout=240, env=env,
                          cwd=tmp_path)
    assert done.returncode == 0, done.stderr
    assert "c0 -> star, c1 -> L building, c2 -> lake, c3 -> F building" in done.stdout
    assert "on a LocalCluster of two processes: the same rows" in done.stdout


def _run_example(name, *args, tmp_path):
    env = dict(os.environ, PYTHONPATH=str(Path(fdmatch.__file__).resolve().parents[1]))
    done = subprocess.run([sys.executable, str(ROOT / "examples" / "python" / name), *args],
                          capture_output=True, text=True, timeout=240, env=env, cwd=tmp_path)
    assert done.returncode == 0, done.stderr
    return done.stdout


def test_the_islands_example_finds_every_island_in_longitude_and_latitude(tmp_path):
    pytest.importorskip("geopandas")
    args = []
    if importlib.util.find_spec("matplotlib") is not None:
        args = ["--plot", str(tmp_path / "islands.png")]
    out = _run_example("islands_lon_lat.py", *args, tmp_path=tmp_path)
    assert "12 of 12 candidates found their island" in out
    if args:
        assert (tmp_path / "islands.png").stat().st_size > 0


def test_the_cluster_example_gives_the_rows_of_one_process(tmp_path):
    pytest.importorskip("distributed")
    out = _run_example("dask_speed_up.py", "--maps", "60", "--candidates", "150", "--workers", "2",
                       "--assign", "one-to-one", tmp_path=tmp_path)
    assert "the same rows: yes" in out
    assert "speed-up: " in out
