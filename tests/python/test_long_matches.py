"""A long match lets other Python threads run, reports its progress, and
stops when asked (a false answer, an exception, Ctrl-C) without a partial
result."""

import os
import signal
import threading

import pandas as pd
import pytest

import fdmatch
from shapes import catalogue_and_candidates


@pytest.fixture(scope="module")
def long_match():
    # Long enough on one thread that it is still running when its first
    # progress report comes, a tenth of a second in.
    maps, candidates = catalogue_and_candidates(400, 3000, seed=11)
    return fdmatch.Catalogue(maps), candidates


@pytest.fixture(scope="module")
def short_match():
    maps, candidates = catalogue_and_candidates(50, 30, seed=3)
    return fdmatch.Catalogue(maps), candidates


def test_another_python_thread_keeps_counting_while_a_match_runs(short_match):
    cat, candidates = short_match
    counted = [0]
    stop = threading.Event()
    seen_during_match = []

    def count():
        while not stop.is_set():
            counted[0] += 1

    counter = threading.Thread(target=count)
    counter.start()
    try:
        many = candidates * 40
        before = counted[0]
        cat.match(many, threads=1)
        seen_during_match.append(counted[0] - before)
    finally:
        stop.set()
        counter.join()
    # Holding the GIL through the match would leave the counter where it
    # was but for a switch or two.
    assert seen_during_match[0] > 10000


def test_progress_is_told_done_of_total_ending_at_the_total(short_match):
    cat, candidates = short_match
    told = []
    cat.match(candidates, progress=lambda done, total: told.append((done, total)))
    assert told and told[-1] == (len(candidates), len(candidates))
    assert all(total == len(candidates) for _, total in told)
    assert [d for d, _ in told] == sorted(d for d, _ in told)


def test_a_false_answer_cancels_the_match_and_returns_nothing(long_match):
    cat, candidates = long_match
    calls = []

    def stop(done, total):
        calls.append(done)
        return False

    result = None
    with pytest.raises(fdmatch.Cancelled, match="the match was cancelled"):
        result = cat.match(candidates, threads=1, progress=stop)
    assert result is None
    assert len(calls) == 1 and calls[0] < len(candidates)


def test_an_exception_in_the_callback_stops_the_match_and_passes_through(long_match):
    cat, candidates = long_match

    def fail(done, total):
        raise RuntimeError("seen enough")

    with pytest.raises(RuntimeError, match="seen enough"):
        cat.match(candidates, threads=1, progress=fail)


def test_ctrl_c_stops_a_long_match_with_keyboard_interrupt(long_match):
    cat, candidates = long_match
    reports = []

    def press_ctrl_c(done, total):
        reports.append(done)
        if len(reports) == 1:
            signal.raise_signal(signal.SIGINT)

    with pytest.raises(KeyboardInterrupt):
        cat.match(candidates, threads=2, progress=press_ctrl_c)
    assert reports[-1] < len(candidates)


def test_a_sigint_from_another_thread_stops_the_match(long_match):
    # The signal arrives while the match runs, not inside the callback: the
    # calling thread's next wake runs the handler.
    cat, candidates = long_match
    running = threading.Event()
    reports = []

    def watch(done, total):
        reports.append(done)
        running.set()

    def press_ctrl_c():
        running.wait(timeout=60)
        os.kill(os.getpid(), signal.SIGINT)

    sender = threading.Thread(target=press_ctrl_c)
    sender.start()
    try:
        with pytest.raises(KeyboardInterrupt):
            cat.match(candidates, threads=1, progress=watch)
    finally:
        sender.join()
    assert reports[-1] < len(candidates)


def test_the_catalogue_matches_in_full_after_a_cancelled_match(short_match):
    cat, candidates = short_match
    expected = cat.match(candidates)
    with pytest.raises(fdmatch.Cancelled):
        cat.match(candidates * 200, threads=1, progress=lambda done, total: False)
    pd.testing.assert_frame_equal(cat.match(candidates), expected)
