"""Standalone dask-scheduler and dask-worker processes, started as a user
would start them, import the installed package: the catalogue ships to them
pickled and their rows are the rows of one process."""

import os
import subprocess
import sys
import time
from pathlib import Path

import pandas as pd
import pytest
from shapely.geometry import Polygon

import fdmatch
from shapes import catalogue_and_candidates

distributed = pytest.importorskip("distributed")
dd = pytest.importorskip("dask.dataframe")
fdmatch_dask = pytest.importorskip("fdmatch.dask")

START_LIMIT = 90


@pytest.fixture(scope="module")
def installed(tmp_path_factory):
    build, cmake = os.environ.get("FDMATCH_BUILD_DIR"), os.environ.get("FDMATCH_CMAKE")
    if not build or not cmake:
        pytest.skip("needs the build tree to install (FDMATCH_BUILD_DIR, FDMATCH_CMAKE)")
    prefix = tmp_path_factory.mktemp("prefix")
    done = subprocess.run([cmake, "--install", build, "--prefix", str(prefix)],
                          capture_output=True, text=True, timeout=120)
    assert done.returncode == 0, done.stderr
    [site] = prefix.glob("lib/python3*/dist-packages")
    assert (site / "fdmatch" / "__init__.py").exists()
    return site


def _start(command, env, log):
    return subprocess.Popen(command, env=env, stdout=log, stderr=subprocess.STDOUT)


@pytest.fixture(scope="module")
def workers(installed, tmp_path_factory):
    where = tmp_path_factory.mktemp("cluster")
    scheduler_file = where / "scheduler.json"
    env = dict(os.environ, PYTHONPATH=str(installed))
    bin_dir = Path(sys.executable).parent
    log = open(where / "cluster.log", "w")
    started = [_start([str(bin_dir / "dask-scheduler"), "--host", "127.0.0.1", "--port", "0",
                       "--no-dashboard", "--scheduler-file", str(scheduler_file)], env, log)]
    try:
        deadline = time.monotonic() + START_LIMIT
        while not scheduler_file.exists():
            assert time.monotonic() < deadline, (where / "cluster.log").read_text()
            time.sleep(0.1)
        for _ in range(2):
            started.append(_start([str(bin_dir / "dask-worker"), "--host", "127.0.0.1",
                                   "--nthreads", "1", "--no-dashboard", "--scheduler-file",
                                   str(scheduler_file)], env, log))
        client = distributed.Client(scheduler_file=str(scheduler_file), timeout=START_LIMIT)
        try:
            client.wait_for_workers(2, timeout=START_LIMIT)
            yield client
        finally:
            client.close()
    finally:
        for process in reversed(started):
            process.terminate()
        for process in reversed(started):
            try:
                process.wait(timeout=20)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
        log.close()


def test_the_workers_import_the_installed_package(workers, installed):
    def where_fdmatch_is():
        import fdmatch as imported
        return imported.__file__

    for path in workers.run(where_fdmatch_is).values():
        assert Path(path).resolve().is_relative_to(installed.resolve())


@pytest.mark.parametrize("assign", ["best", "one-to-one"])
def test_standalone_workers_give_the_rows_of_one_process(workers, assign):
    maps, candidates = catalogue_and_candidates(30, 50, seed=9)
    cat = fdmatch.Catalogue(maps)
    frame = pd.DataFrame({"geometry": [Polygon(c) for c in candidates]},
                         index=[f"c{k}" for k in range(len(candidates))])
    expected = cat.match(frame, assign=assign)
    sharded = dd.from_pandas(frame, npartitions=4, sort=False)
    rows = fdmatch_dask.match(cat, sharded, assign=assign, client=workers).compute()
    pd.testing.assert_frame_equal(rows.reset_index(drop=True), expected)
