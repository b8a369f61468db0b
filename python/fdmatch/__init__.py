"""fdmatch: outlines matched by Fourier descriptors.

    cat = fdmatch.Catalogue(maps)            # map shapes described once
    rows = cat.match(candidates)             # a pandas DataFrame, one row per candidate
    rows = fdmatch.match(maps, candidates)   # the same in one call
    moved = fdmatch.carry(candidates, rows)  # the candidates laid onto their map shapes

Shapes are (n, 2) float64 arrays of x, y (viewed, not copied), shapely
Polygons and MultiPolygons (the outer ring; the largest part), or a
GeoSeries or GeoDataFrame; one in longitude and latitude has each shape
projected about its own centre, as fdmatch-tools projects the shapes of a
file in that system. The rows have the columns
of `fdmatch-tools match`'s CSV and fourier_score, and equal its rows for the
same shapes. A catalogue pickles (through Catalogue.to_bytes), so that it
ships once to the processes of a cluster; see fdmatch.dask.
"""

import json
import math
import pickle
import struct

import numpy as np

from . import _core
from ._frames import COLUMNS, empty_rows, rows_frame
from ._inputs import crs_definition, outlines

Error = _core.Error
Error.__doc__ = ("Bad input or a refused operation, with the message fdmatch-tools "
                 "prints for it.")
Cancelled = _core.Cancelled
Cancelled.__doc__ = "A match stopped by its progress callback's false answer."

__all__ = ["Catalogue", "match", "carry", "Error", "Cancelled", "COLUMN_NAMES"]

COLUMN_NAMES = tuple(c[0] for c in COLUMNS)

_ASSIGN = {"best": False, "one-to-one": True}
_ORIENTATION = {"any": True, "same": False}
MAX_HARMONICS = 128
MAX_SHORTLIST = 1000
MAX_THREADS = 1024
DEFAULT_SHORTLIST = 8
# The adaptive pool's default reach and its largest cap, in Fourier fits.
DEFAULT_REACH = 512
MAX_REACH = 100000

# A saved catalogue's ids travel after the library's bytes, in a frame:
# this magic, where the library's bytes start and their length (u64 each,
# little-endian), room of _core.FRAME_SLACK bytes more than they take, then
# the ids as JSON. The room lets a receiver move the library's bytes within
# the frame to an address where the catalogue can be read in place.
_FRAME_MAGIC = b"FDMPYID2"
_FRAME_HEAD = len(_FRAME_MAGIC) + 16
# The address the library's bytes must lie at to be read in place: a
# multiple of their widest value.
_IN_PLACE_ALIGNMENT = 8


def _whole_number(name, value, low, high):
    if isinstance(value, bool) or not isinstance(value, int) and not hasattr(value, "__index__"):
        raise ValueError(f"{name} needs a whole number from {low} to {high}, not {value!r}")
    value = int(value)
    if not low <= value <= high:
        raise ValueError(f"{name} needs a whole number from {low} to {high}, not {value}")
    return value


def _threads(threads):
    return 0 if threads is None else _whole_number("threads", threads, 1, MAX_THREADS)


def _choice(name, value, choices):
    if value not in choices:
        names = " or ".join(choices)
        raise ValueError(f"{name} needs {names}, not {value!r}")
    return choices[value]


def _shortlist(shortlist):
    """(shortlist, reach) as the command's --shortlist gives them: None or
    "auto" the adaptive pool, "auto:CAP" that pool capped at CAP Fourier
    fits, a whole number N the fixed pool re-ranking N."""
    if shortlist is None or shortlist == "auto":
        return DEFAULT_SHORTLIST, DEFAULT_REACH
    if isinstance(shortlist, str) and shortlist.startswith("auto:"):
        try:
            cap = int(shortlist[5:])
        except ValueError:
            cap = 0
        if not 1 <= cap <= MAX_REACH:
            raise ValueError(f"shortlist auto:CAP needs a whole number from 1 to {MAX_REACH}, "
                             f"not {shortlist[5:]!r}")
        return DEFAULT_SHORTLIST, cap
    if isinstance(shortlist, str):
        raise ValueError(f"shortlist needs a whole number, \"auto\" or \"auto:CAP\", not {shortlist!r}")
    return _whole_number("shortlist", shortlist, 0, MAX_SHORTLIST), 0


def _fraction(name, value):
    if value is None:
        return 0.0
    try:
        number = float(value)
    except (TypeError, ValueError):
        raise ValueError(f"{name} needs a number from 0 to 1, not {value!r}") from None
    if not 0 <= number <= 1:
        raise ValueError(f"{name} needs a number from 0 to 1, not {value!r}")
    return number


def _match_options(assign, max_score, orientation, mirror, shortlist, threads, min_confidence=None):
    """The checked options as the core takes them (a dict of its keywords)."""
    if max_score is None:
        limit = math.inf
    else:
        try:
            limit = float(max_score)
        except (TypeError, ValueError):
            raise ValueError(f"max_score needs a number not below 0, not {max_score!r}") from None
        if not limit >= 0:
            raise ValueError(f"max_score needs a number not below 0, not {max_score!r}")
    count, reach = _shortlist(shortlist)
    return {
        "one_to_one": _choice("assign", assign, _ASSIGN),
        "max_score": limit,
        "any_orientation": _choice("orientation", orientation, _ORIENTATION),
        "mirror": bool(mirror),
        "shortlist": count,
        "shortlist_reach": reach,
        "min_confidence": _fraction("min_confidence", min_confidence),
        "threads": _threads(threads),
    }


class Catalogue:
    """Map shapes described once, to be matched against any number of
    candidates, on any thread, in any process.

    Catalogue(maps, ids=None, *, harmonics=32, threads=None, parts="largest")

    maps: a list of (n, 2) float64 arrays or shapely (Multi)Polygons, or a
    GeoSeries/GeoDataFrame (in longitude and latitude, each shape is
    projected about its own centre, as fdmatch-tools projects it). ids: one per shape (text;
    default the frame's index, else 0, 1, ...). harmonics: Fourier harmonics
    per shape, 1 to 128. threads: the threads describing them (None: every
    core the process may use); the catalogue is the same for every count.
    parts: a multipolygon gives its largest part, or "all" every part, its
    id suffixed #k.
    """

    def __init__(self, maps, ids=None, *, harmonics=32, threads=None, parts="largest"):
        harmonics = _whole_number("harmonics", harmonics, 1, MAX_HARMONICS)
        arrays, self._ids, self._crs, self._centres = outlines(maps, ids, "map", parts)
        self._core = _core.Catalogue.build(arrays, self._ids, harmonics, _threads(threads))
        self._frame = None

    @classmethod
    def _of(cls, core, ids, crs=None, centres=None):
        cat = cls.__new__(cls)
        cat._core = core
        cat._ids = list(ids)
        cat._crs = crs
        cat._centres = centres
        cat._frame = None  # the frame the catalogue is read in, if it is
        return cat

    @property
    def crs(self):
        """The maps' coordinate system (a pyproj CRS, or its WKT once
        unpickled where pyproj is not), or None."""
        return self._crs

    @property
    def ids(self):
        """The map shapes' ids, by map index."""
        return list(self._ids)

    @property
    def harmonics(self):
        return self._core.harmonics

    def __len__(self):
        return self._core.size

    def __sizeof__(self):
        # What Dask counts a scattered catalogue as: the frame it is read in.
        return object.__sizeof__(self) + (self._frame.nbytes if self._frame is not None else 0)

    def __repr__(self):
        return f"<fdmatch.Catalogue of {len(self)} map shapes, {self.harmonics} harmonics>"

    def to_bytes(self):
        """The catalogue as bytes: the library's saved catalogue, every
        description bit for bit, then the ids (and for maps in longitude
        and latitude, their system and the centres they were projected
        about, which JSON carries exactly)."""
        return bytes(self._frame) if self._frame is not None else self._framed()

    def _framed(self, writable=False):
        if self._centres is None:
            extra = self._ids
        else:
            extra = {"ids": self._ids, "crs": crs_definition(self._crs),
                     "centres": [[float(v) for v in frame] for frame in self._centres]}
        ids = json.dumps(extra, ensure_ascii=False).encode("utf-8")
        return self._core.save_framed(_FRAME_MAGIC, ids, writable)

    @classmethod
    def from_bytes(cls, data):
        """The catalogue to_bytes gave (or one a program saved through the
        library, its ids then 0, 1, ...), from bytes or any buffer of them
        (a memoryview, a pickle buffer). Raises fdmatch.Error, naming the
        fault, for bytes that are not a saved catalogue.

        Read-only bytes (a bytes object) are read where they lie, not
        copied: the catalogue keeps them. A writable buffer is copied, as
        its owner may change it."""
        data = _byte_view(data)
        return cls._loaded(data, in_place=data.readonly, movable=False)

    @classmethod
    def _from_frame(cls, data):
        """What a pickled catalogue is loaded with: the frame the unpickler
        gives is this catalogue's alone, so it is read in place, and a
        writable one has its catalogue moved within it to where it reads
        in place."""
        data = _byte_view(data)
        return cls._loaded(data, in_place=True, movable=not data.readonly)

    @classmethod
    def _loaded(cls, data, in_place, movable):
        load = _core.Catalogue.load_view if in_place else _core.Catalogue.load
        if data[:len(_FRAME_MAGIC)] != _FRAME_MAGIC:
            core = load(data)
            return cls._of(core, [str(i) for i in range(core.size)])
        if len(data) < _FRAME_HEAD:
            raise Error("error loading map catalogue: the bytes end inside its frame (truncated)")
        start, size = struct.unpack("<QQ", data[len(_FRAME_MAGIC):_FRAME_HEAD])
        ids_start = _FRAME_HEAD + _core.FRAME_SLACK + size
        if not _FRAME_HEAD <= start <= _FRAME_HEAD + _core.FRAME_SLACK or len(data) < ids_start:
            raise Error("error loading map catalogue: the bytes end inside its frame (truncated)")
        if movable:
            start = _move_in_place(data, start, size)
        core = load(data[start:start + size])
        try:
            ids = json.loads(bytes(data[ids_start:]).decode("utf-8"))
        except (UnicodeDecodeError, ValueError):
            ids = None
        crs = centres = None
        if isinstance(ids, dict):
            crs, centres, ids = _geographic_system(ids.get("crs")), ids.get("centres"), ids.get("ids")
            try:
                centres = np.array(centres, dtype=np.float64).reshape(-1, 4)
            except (TypeError, ValueError):
                centres = None
            if crs is None or centres is None or len(centres) != core.size:
                raise Error("error loading map catalogue: its coordinate system is damaged")
        if not isinstance(ids, list) or len(ids) != core.size or \
                not all(isinstance(i, str) for i in ids):
            raise Error("error loading map catalogue: its ids are damaged")
        cat = cls._of(core, ids, crs, centres)
        if in_place:
            # Held anyway by the catalogue read in it: sent on as it is.
            cat._frame = data
        return cat

    def __reduce_ex__(self, protocol):
        # From protocol 5 the bytes may travel out of band, as Dask sends
        # them: the receiver then loads from the frame it received, which a
        # writable buffer leaves writable there, so that the catalogue can
        # be moved within it to read in place. A catalogue read in place in
        # its frame sends that frame again.
        if protocol < 5:
            return (Catalogue._from_frame, (self.to_bytes(),))
        frame = self._frame
        data = frame if frame is not None and not frame.readonly else self._framed(writable=True)
        return (Catalogue._from_frame, (pickle.PickleBuffer(data),))

    def _candidates(self, candidates, ids, parts):
        """(arrays, ids, frames): frames None, or what the core measures a
        move across lon/lat frames with."""
        arrays, candidate_ids, crs, centres = outlines(candidates, ids, "candidate", parts)
        if crs is not None and self._crs is not None and not _same_system(crs, self._crs):
            raise ValueError(f"the candidates are in {_system_name(crs)}, the maps in "
                             f"{_system_name(self._crs)}: bring them into one system first (to_crs)")
        if (centres is None) != (self._centres is None):
            geographic, other = ("maps", "candidates") if centres is None else ("candidates", "maps")
            raise ValueError(f"the {geographic} are in longitude and latitude, the {other} are not: "
                             f"give the {other} as a GeoSeries or GeoDataFrame in "
                             f"{_system_name(self._crs if centres is None else crs)} too")
        frames = None if centres is None else (crs_definition(self._crs), self._centres, centres)
        return arrays, candidate_ids, frames

    def match(self, candidates, ids=None, *, assign="best", max_score=None, orientation="any",
              mirror=False, shortlist=None, parts="largest", threads=None, progress=None,
              min_confidence=None):
        """Which map shape each candidate is: a pandas DataFrame, one row per
        candidate in order, with the columns of `fdmatch-tools match`'s CSV
        (candidate, map, score, second_map, second_score, scale, rotation,
        shift_x, shift_y, reversed, mirrored, rms_distance) and
        fourier_score. An unmatched candidate's fields are None, NaN and <NA>.

        assign: "best" (each candidate its own best) or "one-to-one" (each
        map shape to at most one candidate, the most answers expected
        right, as the command's).
        max_score: leave a candidate unmatched when nothing scores below it.
        orientation: "any" or "same" (only as traced). mirror: allow
        reflections. shortlist: as the command's --shortlist: None or
        "auto" (the default) re-ranks from a pool that grows until no map
        shape outside it could align closer, "auto:CAP" caps that pool at
        CAP Fourier fits, a whole number N re-ranks N from a fixed pool (0
        ranks by the Fourier score alone). min_confidence: leave a candidate
        unmatched when its answer's confidence is under it (with
        "one-to-one", after the assignment). threads: None for every core
        the process may use; the rows are the same for every count.
        progress: None or a callable (done, total), told from this thread
        at most every tenth of a second; a false answer (not None) stops the
        match with fdmatch.Cancelled.

        The GIL is released while the match runs; Ctrl-C stops it with
        KeyboardInterrupt once the candidates being searched are done (a
        fraction of a second). A stopped match returns nothing.
        """
        options = _match_options(assign, max_score, orientation, mirror, shortlist, threads,
                                 min_confidence)
        arrays, candidate_ids, frames = self._candidates(candidates, ids, parts)
        columns = self._core.match(arrays, candidate_ids, progress=progress, frames=frames, **options)
        return rows_frame(columns, candidate_ids, self._ids)


def _byte_view(data):
    data = memoryview(data)
    if data.ndim != 1 or data.itemsize != 1:
        data = data.cast("B")
    return data


def _move_in_place(frame, start, size):
    """Where the library's bytes at `start` in the writable `frame` lie once
    moved within its room to an address where they read in place; the
    frame's header follows them."""
    address = np.frombuffer(frame, dtype=np.uint8).ctypes.data
    aligned = _FRAME_HEAD + (-(address + _FRAME_HEAD)) % _IN_PLACE_ALIGNMENT
    if aligned != start:
        # A memoryview copies overlapping bytes as memmove does.
        frame[aligned:aligned + size] = frame[start:start + size]
        frame[len(_FRAME_MAGIC):len(_FRAME_MAGIC) + 8] = struct.pack("<Q", aligned)
    return aligned


def _geographic_system(definition):
    if not isinstance(definition, str) or not definition:
        return None
    try:
        import pyproj
    except ImportError:
        return definition
    try:
        return pyproj.CRS.from_wkt(definition)
    except pyproj.exceptions.CRSError:
        return None


def _same_system(a, b):
    if isinstance(a, str) and isinstance(b, str):
        return a == b
    try:
        import pyproj
        return pyproj.CRS.from_user_input(a) == pyproj.CRS.from_user_input(b)
    except (ImportError, ValueError, TypeError):
        return a == b


def _system_name(crs):
    return getattr(crs, "name", None) or str(crs)


def match(maps, candidates, map_ids=None, candidate_ids=None, *, harmonics=32, assign="best",
          max_score=None, orientation="any", mirror=False, shortlist=None, parts="largest",
          threads=None, progress=None, min_confidence=None):
    """Catalogue(maps, map_ids, ...).match(candidates, candidate_ids, ...) in
    one call: the rows of `fdmatch-tools match MAP CANDIDATES`."""
    cat = Catalogue(maps, map_ids, harmonics=harmonics, threads=threads, parts=parts)
    return cat.match(candidates, candidate_ids, assign=assign, max_score=max_score,
                     orientation=orientation, mirror=mirror, shortlist=shortlist, parts=parts,
                     threads=threads, progress=progress, min_confidence=min_confidence)


def carry(candidates, rows, maps=None):
    """Each candidate moved onto its map shape by its row's transform,
    x' = scale R(rotation) (x, -y if mirrored) + shift; an unmatched one
    where it lies. candidates: shapely geometries (a list, or a Series or
    GeoSeries, whose type and index the result keeps, or a GeoDataFrame,
    whose geometry is carried) in the order of the
    rows, one per row (as matched with parts="largest"). A GeoSeries in
    longitude and latitude is carried as the command's GIS output carries
    it: into the candidate's own frame, onto the map shape there, and back
    out of the map shape's frame; maps is then the Catalogue the rows came
    from. Returns a list of shapely geometries, or a Series of the
    candidates' type."""
    from shapely import affinity

    if hasattr(candidates, "columns") and hasattr(candidates, "geometry"):
        candidates = candidates.geometry  # a GeoDataFrame: its GeoSeries
    framed = hasattr(candidates, "index") and hasattr(candidates, "values")
    shapes = list(candidates.values) if framed else list(candidates)
    if len(shapes) != len(rows):
        raise ValueError(f"{len(shapes)} candidates but {len(rows)} rows")
    crs = getattr(candidates, "crs", None)
    if crs is not None and getattr(crs, "is_geographic", False):
        moved = _carried_geographic(candidates, shapes, rows, maps, crs)
    else:
        moved = []
        for shape, row in zip(shapes, rows.itertuples(index=False)):
            if row.map is None:
                moved.append(shape)
                continue
            flip = -1.0 if row.mirrored else 1.0
            c = row.scale * math.cos(row.rotation)
            s = row.scale * math.sin(row.rotation)
            moved.append(affinity.affine_transform(
                shape, [c, -s * flip, s, c * flip, row.shift_x, row.shift_y]))
    if framed:
        if crs is not None and hasattr(candidates, "set_crs"):
            return type(candidates)(moved, index=candidates.index, crs=crs)
        return type(candidates)(moved, index=candidates.index)
    return moved


def _carried_geographic(candidates, shapes, rows, maps, crs):
    from shapely.geometry import MultiPolygon, Polygon

    if not isinstance(maps, Catalogue) or maps._centres is None:
        raise ValueError("candidates in longitude and latitude are carried through their map "
                         "shapes' frames: pass the catalogue the rows came from, "
                         "carry(candidates, rows, maps=cat)")
    _, _, _, centres = outlines(candidates, [str(i) for i in range(len(shapes))], "candidate")
    where = {}
    for index, map_id in enumerate(maps._ids):
        where.setdefault(map_id, index)
    definition = crs_definition(crs)
    moved = []
    for k, (shape, row) in enumerate(zip(shapes, rows.itertuples(index=False))):
        if row.map is None:
            moved.append(shape)
            continue
        if row.map not in where:
            raise ValueError(f"row {k}: the map shape {row.map!r} is not in the catalogue")
        polygons = list(shape.geoms) if shape.geom_type == "MultiPolygon" else [shape]
        rings = [[_open_ring(p.exterior.coords)] + [_open_ring(h.coords) for h in p.interiors]
                 for p in polygons if not p.is_empty]
        to = maps._centres[where[row.map]]
        carried = _core.carry_geographic(
            rings, definition, f"candidate {row.candidate}", centres[k], to, row.scale, row.rotation,
            row.shift_x, row.shift_y, bool(row.mirrored))
        parts = [Polygon(r[0], r[1:]) for r in carried]
        moved.append(MultiPolygon(parts) if shape.geom_type == "MultiPolygon" else parts[0])
    return moved


def _open_ring(coords):
    ring = np.asarray(coords, dtype=np.float64)[:, :2]
    if len(ring) > 2 and ring[-1, 0] == ring[0, 0] and ring[-1, 1] == ring[0, 1]:
        ring = ring[:-1]
    return np.ascontiguousarray(ring)


del empty_rows
