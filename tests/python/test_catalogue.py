"""A catalogue saved and loaded, pickled, and matched from many threads
gives the rows of the catalogue it was made from; one read in place in
its bytes keeps them for as long as it lives."""

import gc
import pickle
import struct
import threading
import weakref

import numpy as np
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


def _spoiled_at(b, at, value=0x55):
    b = bytearray(b)
    b[at] ^= value
    return bytes(b)


# The library's bytes start 24 bytes into the package's frame.
LIBRARY = 24


@pytest.mark.parametrize("damage,message", [
    (lambda b: b"not a catalogue at all", "error loading map catalogue"),
    (lambda b: b[:len(b) // 2], "error loading map catalogue: the bytes end inside its frame"),
    (lambda b: b[:20], "error loading map catalogue: the bytes end inside its frame"),
    (lambda b: b[:-3], "error loading map catalogue: its ids are damaged"),
    (lambda b: _spoiled_at(b, LIBRARY), "error loading map catalogue: the bytes are not a saved"),
    (lambda b: _spoiled_at(b, LIBRARY + 8, 0x07), "error loading map catalogue: format version"),
    # Where the library's bytes start, pointed past their room.
    (lambda b: b[:8] + struct.pack("<Q", 40) + b[16:], "the bytes end inside its frame"),
    # The frame's length of the library's bytes, one short.
    (lambda b: b[:16] + struct.pack("<Q", struct.unpack("<Q", b[16:24])[0] - 1) + b[24:],
     "error loading map catalogue: the bytes end inside"),
])
@pytest.mark.parametrize("held", [bytes, bytearray], ids=["read_only", "writable"])
def test_damaged_bytes_raise_the_library_s_error(shapes, damage, message, held):
    cat = fdmatch.Catalogue(shapes[0][:5])
    with pytest.raises(fdmatch.Error, match=message):
        fdmatch.Catalogue.from_bytes(held(damage(cat.to_bytes())))


def test_a_catalogue_read_in_place_keeps_its_bytes_alive(shapes):
    maps, candidates = shapes
    cat = fdmatch.Catalogue(maps)
    expected = cat.match(candidates)
    # A read-only buffer that can be watched: the bytes seen through numpy.
    held = np.frombuffer(cat.to_bytes(), dtype=np.uint8)
    watch = weakref.ref(held)
    loaded = fdmatch.Catalogue.from_bytes(held)
    del held
    gc.collect()
    assert watch() is not None
    pd.testing.assert_frame_equal(loaded.match(candidates), expected)
    assert loaded.to_bytes() == cat.to_bytes()
    del loaded
    gc.collect()
    assert watch() is None


def test_a_writable_buffer_is_copied_and_may_change_after(shapes):
    maps, candidates = shapes
    cat = fdmatch.Catalogue(maps)
    expected = cat.match(candidates)
    held = bytearray(cat.to_bytes())
    loaded = fdmatch.Catalogue.from_bytes(held)
    held[:] = bytes(len(held))
    pd.testing.assert_frame_equal(loaded.match(candidates), expected)


@pytest.mark.parametrize("offset", range(8))
def test_a_catalogue_pickled_out_of_band_is_read_in_its_frame_at_any_address(shapes, offset):
    maps, candidates = shapes
    cat = fdmatch.Catalogue(maps, [f"m{k}" for k in range(len(maps))])
    expected = cat.match(candidates, assign="one-to-one")
    buffers = []
    header = pickle.dumps(cat, protocol=5, buffer_callback=buffers.append)
    [frame] = [b.raw() for b in buffers]
    # The frame as a receiver holds it: writable, at any address.
    received = np.zeros(len(frame) + offset, dtype=np.uint8)
    received[offset:] = np.frombuffer(frame, dtype=np.uint8)
    watch = weakref.ref(received)
    shipped = pickle.loads(header, buffers=[received[offset:]])
    # Moved within its frame to an address where it reads in place.
    (start,) = struct.unpack("<Q", received[offset + 8:offset + 16].tobytes())
    assert (received[offset:].ctypes.data + start) % 8 == 0
    del received, frame, buffers
    gc.collect()
    assert watch() is not None, "read in its frame, not copied out of it"
    assert shipped.ids == cat.ids
    pd.testing.assert_frame_equal(shipped.match(candidates, assign="one-to-one"), expected)
    # Sent on (its frame as it lies now) and read again.
    again = pickle.loads(pickle.dumps(shipped, protocol=5))
    pd.testing.assert_frame_equal(again.match(candidates, assign="one-to-one"), expected)
    assert fdmatch.Catalogue.from_bytes(shipped.to_bytes()).ids == cat.ids


def test_an_empty_catalogue_leaves_every_candidate_unmatched(shapes):
    rows = fdmatch.Catalogue([]).match(shapes[1][:3])
    assert list(rows["candidate"]) == ["0", "1", "2"]
    assert rows["map"].isna().all() and rows["score"].isna().all()
    assert rows["reversed"].isna().all()


def test_no_candidates_give_an_empty_frame_of_every_column(shapes):
    rows = fdmatch.Catalogue(shapes[0][:5]).match([])
    assert len(rows) == 0
    assert list(rows.columns) == list(fdmatch.COLUMN_NAMES)
