"""A catalogue saved and loaded, pickled, and matched from many threads
gives the rows of the catalogue it was made from."""

import pickle
import threading

import pandas as pd
import pytest

import fdmatch
from shapes import catalogue_and_candidates


@pytest.fixture(scope="module")
def shapes():
    return catalogue_and_candidates(60, 40)


@pytest.mark.parametrize("assign", ["best", "one-to-one"])
def test_a_pickled_catalogue_gives_the_same_rows(shapes, assign):
    maps, candidates = shapes
    cat = fdmatch.Catalogue(maps, [f"m{k}" for k in range(len(maps))])
    expected = cat.match(candidates, assign=assign)
    shipped = pickle.loads(pickle.dumps(cat))
    assert shipped.ids == cat.ids and len(shipped) == len(cat)
    pd.testing.assert_frame_equal(shipped.match(candidates, assign=assign), expected)
    pd.testing.assert_frame_equal(
        fdmatch.Catalogue.from_bytes(cat.to_bytes()).match(candidates, assign=assign), expected)


def test_the_catalogue_is_the_same_on_every_thread_count(shapes):
    maps, candidates = shapes
    one = fdmatch.Catalogue(maps, threads=1)
    many = fdmatch.Catalogue(maps, threads=5)
    assert one.to_bytes() == many.to_bytes()
    pd.testing.assert_frame_equal(one.match(candidates, threads=1), many.match(candidates, threads=4))


def test_one_call_gives_the_catalogue_s_rows(shapes):
    maps, candidates = shapes
    pd.testing.assert_frame_equal(fdmatch.match(maps, candidates, max_score=0.1),
                                  fdmatch.Catalogue(maps).match(candidates, max_score=0.1))


def test_threads_matching_one_catalogue_at_once_get_the_rows_of_one(shapes):
    maps, candidates = shapes
    cat = fdmatch.Catalogue(maps)
    expected = cat.match(candidates, threads=1)
    found = [None] * 4

    def run(k):
        found[k] = cat.match(candidates, threads=2)

    workers = [threading.Thread(target=run, args=(k,)) for k in range(4)]
    for w in workers:
        w.start()
    for w in workers:
        w.join()
    for rows in found:
        pd.testing.assert_frame_equal(rows, expected)


def test_bytes_a_program_saved_load_with_index_ids(shapes):
    maps, candidates = shapes
    cat = fdmatch.Catalogue(maps)
    library_bytes = cat._core.save()
    loaded = fdmatch.Catalogue.from_bytes(library_bytes)
    assert loaded.ids == [str(k) for k in range(len(maps))]
    pd.testing.assert_frame_equal(loaded.match(candidates), cat.match(candidates))


@pytest.mark.parametrize("damage,message", [
    (lambda b: b"not a catalogue at all", "error loading map catalogue"),
    (lambda b: b[:len(b) // 2], "error loading map catalogue"),
    (lambda b: b[:-3], "error loading map catalogue: its ids are damaged"),
])
def test_damaged_bytes_raise_the_library_s_error(shapes, damage, message):
    cat = fdmatch.Catalogue(shapes[0][:5])
    with pytest.raises(fdmatch.Error, match=message):
        fdmatch.Catalogue.from_bytes(damage(cat.to_bytes()))


def test_an_empty_catalogue_leaves_every_candidate_unmatched(shapes):
    rows = fdmatch.Catalogue([]).match(shapes[1][:3])
    assert list(rows["candidate"]) == ["0", "1", "2"]
    assert rows["map"].isna().all() and rows["score"].isna().all()
    assert rows["reversed"].isna().all()


def test_no_candidates_give_an_empty_frame_of_every_column(shapes):
    rows = fdmatch.Catalogue(shapes[0][:5]).match([])
    assert len(rows) == 0
    assert list(rows.columns) == list(fdmatch.COLUMN_NAMES)
