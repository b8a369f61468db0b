"""Outlines from what Python holds them in: (n, 2) float64 arrays, shapely
(Multi)Polygons, or a GeoSeries/GeoDataFrame; each made into the ring
fdmatch-tools makes of the same polygon, so that the same shapes give the
same rows. A frame in longitude and latitude has each shape projected about
its own centre by the code fdmatch-tools projects it with."""

import numpy as np

from . import _core

PARTS = ("largest", "all")


def _ring_array(points):
    """The ring as a C-contiguous float64 (n, 2) array, a repeated first point
    dropped as the tools drop it; an array that is one already is viewed,
    not copied."""
    ring = np.asarray(points, dtype=np.float64)
    if ring.ndim == 2 and ring.shape[0] > 2 and ring.shape[1] == 2 and \
            ring[-1, 0] == ring[0, 0] and ring[-1, 1] == ring[0, 1]:
        ring = ring[:-1]
    return np.ascontiguousarray(ring)


def _part_size(ring):
    """The ring's area as the tools rank a multipolygon's parts by it: the
    triangle fan from the first point, summed in order."""
    if ring.shape[0] < 3:
        return 0.0
    a = ring[1:-1] - ring[0]
    b = ring[2:] - ring[0]
    cross = a[:, 0] * b[:, 1] - b[:, 0] * a[:, 1]
    return abs(0.5 * float(np.add.accumulate(cross)[-1]))


def _polygon_parts(geometry, name):
    # Tested first: shapely 1.8 calls every empty geometry a collection.
    if geometry.is_empty:
        raise ValueError(f"{name}: the geometry is empty")
    kind = geometry.geom_type
    if kind == "Polygon":
        polygons = [geometry]
    elif kind == "MultiPolygon":
        polygons = list(geometry.geoms)
    else:
        raise ValueError(f"{name}: a {kind}, not a Polygon or MultiPolygon")
    return [None if p.is_empty else _ring_array(p.exterior.coords) for p in polygons]


def _is_geometry(item):
    return hasattr(item, "geom_type") and hasattr(item, "is_empty")


def _frame_geometry(shapes):
    """The geometries and index of a GeoSeries or GeoDataFrame (or of a pandas
    Series of geometries), or None for any other sequence."""
    geometry = getattr(shapes, "geometry", None)
    if geometry is not None and hasattr(geometry, "index") and hasattr(geometry, "values"):
        return list(geometry.values), list(geometry.index), getattr(shapes, "crs", None)
    if hasattr(shapes, "index") and hasattr(shapes, "values") and getattr(shapes, "ndim", 0) == 1:
        return list(shapes.values), list(shapes.index), getattr(shapes, "crs", None)
    return None


def crs_definition(crs):
    """The system as text OGR reads: WKT for a pyproj CRS."""
    to_wkt = getattr(crs, "to_wkt", None)
    return to_wkt() if callable(to_wkt) else str(crs)


def is_geographic(crs):
    return crs is not None and bool(getattr(crs, "is_geographic", False))


def _geographic_outlines(items, ids, role, parts, crs):
    """Each shape's outer rings projected about its own centre, as the
    command projects a shape read in this system: (arrays, ids, centres)."""
    shapes = []
    names = []
    for item, shape_id in zip(items, ids):
        name = f"{role} {shape_id}"
        if item is None:
            raise ValueError(f"{name}: no geometry")
        if not _is_geometry(item):
            raise ValueError(f"{name}: a {type(item).__name__}, not a shapely polygon")
        rings = _polygon_parts(item, name)
        if not any(r is not None and r.shape[0] >= 2 for r in rings):
            raise ValueError(f"{name}: no ring of two points or more")
        shapes.append([np.empty((0, 2)) if r is None else r for r in rings])
        names.append(name)
    arrays, shape_of, part_of, centres = _core.project_geographic(
        shapes, names, crs_definition(crs), parts == "all")
    if parts == "all":
        out_ids = [f"{ids[s]}#{k}" for s, k in zip(shape_of, part_of)]
    else:
        out_ids = [ids[s] for s in shape_of]
    return arrays, out_ids, centres


def outlines(shapes, ids, role, parts="largest"):
    """(arrays, ids, crs, centres): one C-contiguous float64 (n, 2) array per
    shape and its id (text), in order; a multipolygon gives its largest part
    under its own id, or with parts="all" every part, its id suffixed #k.
    centres: None, or for a frame in longitude and latitude an (n, 4) array
    of the frame each shape was projected into: its centre, 1 for a
    cylindrical frame (a shape round the globe), and the longitude its span
    is written back from."""
    if parts not in PARTS:
        raise ValueError(f"parts needs largest or all, not {parts!r}")
    framed = _frame_geometry(shapes)
    crs = None
    if framed is not None:
        items, labels, crs = framed
    else:
        if isinstance(shapes, np.ndarray) and shapes.ndim == 2:
            raise ValueError(f"{role}s: needs a list of (n, 2) arrays, not one array")
        try:
            items = list(shapes)
        except TypeError:
            raise ValueError(f"{role}s: needs a list of outlines, not a "
                             f"{type(shapes).__name__}") from None
        labels = None
    if ids is not None:
        ids = [str(i) for i in ids]
        if len(ids) != len(items):
            raise ValueError(f"{len(items)} {role} shapes but {len(ids)} ids")
    elif labels is not None:
        ids = [str(label) for label in labels]
    else:
        ids = [str(i) for i in range(len(items))]
    if is_geographic(crs):
        arrays, out_ids, centres = _geographic_outlines(items, ids, role, parts, crs)
        return arrays, out_ids, crs, centres

    arrays = []
    out_ids = []
    for item, shape_id in zip(items, ids):
        name = f"{role} {shape_id}"
        if _is_geometry(item):
            rings = _polygon_parts(item, name)
            usable = [k for k, r in enumerate(rings) if r is not None and r.shape[0] >= 2]
            if not usable:
                raise ValueError(f"{name}: no ring of two points or more")
            if parts == "largest":
                largest = usable[0]
                for k in usable:
                    if _part_size(rings[k]) > _part_size(rings[largest]):
                        largest = k
                arrays.append(rings[largest])
                out_ids.append(shape_id)
            else:
                for k in usable:
                    arrays.append(rings[k])
                    out_ids.append(f"{shape_id}#{k}")
        elif item is None:
            raise ValueError(f"{name}: no geometry")
        else:
            try:
                arrays.append(_ring_array(item))
            except (TypeError, ValueError):
                raise ValueError(f"{name}: needs an (n, 2) array of x, y or a shapely "
                                 f"polygon, not a {type(item).__name__}") from None
            out_ids.append(shape_id)
    return arrays, out_ids, crs, None
