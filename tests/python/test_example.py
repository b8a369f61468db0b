"""The example script runs as the guide shows it and finds every candidate."""

import importlib.util
import os
import subprocess
import sys

from pathlib import Path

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
