#!/usr/bin/python3
"""Builds the island pair: a map of twelve island outlines as GeoJSON and
the same islands as candidates in a GeoPackage, each moved, turned, scaled,
restarted at another vertex and some traced the other way round.

The outlines come from the Digital Chart of the World as packaged for GMT
(Debian package gmt-dcw, /usr/share/gmt-dcw/dcw-gmt.nc); see README.md.
Needs Debian's python3-gdal and python3-netcdf4:
    apt-get install gmt-dcw python3-gdal python3-netcdf4
    /usr/bin/python3 examples/islands/make_islands.py
"""

import math
import os
import random

import netCDF4
import numpy as np
from osgeo import ogr, osr

DCW = "/usr/share/gmt-dcw/dcw-gmt.nc"
NAMES = "/usr/share/gmt-dcw/dcw-countries.txt"
HERE = os.path.dirname(os.path.abspath(__file__))
# Island states whose largest island is their outline.
CODES = ["IS", "JM", "CY", "LK", "MG", "TW", "CU", "PR", "MT", "BB", "MU", "TT"]
MAX_POINTS = 160  # enough to tell them apart, small enough to read

ogr.UseExceptions()
osr.UseExceptions()


def country_names():
    names = {}
    with open(NAMES, encoding="utf-8") as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            parts = line.split(None, 2)
            names[parts[1]] = parts[2].strip()
    return names


def largest_ring(dataset, code):
    """The segment of most points, as (lon, lat) in degrees east of -180."""
    lon_var = dataset.variables[code + "_lon"]
    lat_var = dataset.variables[code + "_lat"]
    x = lon_var[:].astype(np.int64)
    y = lat_var[:].astype(np.int64)
    lon = lon_var.getncattr("min") + x / lon_var.getncattr("scale")
    lat = lat_var.getncattr("min") + y / lat_var.getncattr("scale")
    # 65535 in the longitude starts a new segment.
    starts = list(np.where(x == 65535)[0]) + [len(x)]
    best = max(zip(starts[:-1], starts[1:]), key=lambda s: s[1] - s[0])
    ring = [((lo + 180.0) % 360.0 - 180.0, la) for lo, la in zip(lon[best[0] + 1:best[1]], lat[best[0] + 1:best[1]])]
    if ring[0] == ring[-1]:
        ring.pop()
    # Every k-th point: the outline keeps its shape with fewer vertices.
    step = max(1, math.ceil(len(ring) / MAX_POINTS))
    return ring[::step]


def centroid(ring):
    a = cx = cy = 0.0
    for (x0, y0), (x1, y1) in zip(ring, ring[1:] + ring[:1]):
        c = x0 * y1 - x1 * y0
        a += c
        cx += (x0 + x1) * c
        cy += (y0 + y1) * c
    return cx / (3 * a), cy / (3 * a)


def local_transform(lon0, lat0):
    """To and from an azimuthal equidistant projection about (lon0, lat0)."""
    geo = osr.SpatialReference()
    geo.ImportFromEPSG(4326)
    geo.SetAxisMappingStrategy(osr.OAMS_TRADITIONAL_GIS_ORDER)
    local = osr.SpatialReference()
    local.CopyGeogCSFrom(geo)
    local.SetAE(lat0, lon0, 0, 0)
    local.SetAxisMappingStrategy(osr.OAMS_TRADITIONAL_GIS_ORDER)
    return osr.CoordinateTransformation(geo, local), osr.CoordinateTransformation(local, geo)


def moved(ring, rng):
    """The ring turned, scaled and shifted in metres about its own centre,
    restarted at another vertex and perhaps reversed."""
    lon0, lat0 = centroid(ring)
    forward, back = local_transform(lon0, lat0)
    angle = math.radians(rng.uniform(-40.0, 40.0))
    scale = rng.uniform(0.8, 1.25)
    shift = (rng.uniform(-20000.0, 20000.0), rng.uniform(-20000.0, 20000.0))
    c, s = scale * math.cos(angle), scale * math.sin(angle)
    out = []
    for lon, lat in ring:
        x, y, _ = forward.TransformPoint(lon, lat)
        u, v = c * x - s * y + shift[0], s * x + c * y + shift[1]
        lo, la, _ = back.TransformPoint(u, v)
        out.append((lo, la))
    start = rng.randrange(len(out))
    out = out[start:] + out[:start]
    reversed_ = rng.random() < 0.5
    if reversed_:
        out.reverse()
    return out, reversed_


def polygon(ring):
    r = ogr.Geometry(ogr.wkbLinearRing)
    for lon, lat in ring + ring[:1]:
        r.AddPoint_2D(lon, lat)
    p = ogr.Geometry(ogr.wkbPolygon)
    p.AddGeometry(r)
    return p


def write(path, driver, layer_name, features, fields, options):
    if os.path.exists(path):
        ogr.GetDriverByName(driver).DeleteDataSource(path)
    ds = ogr.GetDriverByName(driver).CreateDataSource(path)
    srs = osr.SpatialReference()
    srs.ImportFromEPSG(4326)
    srs.SetAxisMappingStrategy(osr.OAMS_TRADITIONAL_GIS_ORDER)
    layer = ds.CreateLayer(layer_name, srs, ogr.wkbPolygon, options=options)
    for name, kind in fields:
        layer.CreateField(ogr.FieldDefn(name, kind))
    for values, ring in features:
        f = ogr.Feature(layer.GetLayerDefn())
        for (name, _), value in zip(fields, values):
            f.SetField(name, value)
        f.SetGeometry(polygon(ring))
        layer.CreateFeature(f)
    ds = None


def main():
    rng = random.Random(20261223)
    names = country_names()
    dataset = netCDF4.Dataset(DCW)
    dataset.set_auto_maskandscale(False)
    rings = {code: largest_ring(dataset, code) for code in CODES}

    map_features = [((code, names[code]), rings[code]) for code in CODES]
    write(os.path.join(HERE, "islands_map.geojson"), "GeoJSON", "islands_map", map_features,
          [("code", ogr.OFTString), ("name", ogr.OFTString)],
          ["COORDINATE_PRECISION=7", "RFC7946=NO"])

    order = CODES[:]
    rng.shuffle(order)
    candidate_features = []
    for k, code in enumerate(order):
        ring, reversed_ = moved(rings[code], rng)
        candidate_features.append(((f"c{k + 1:02d}", code, int(reversed_)), ring))
    write(os.path.join(HERE, "islands_candidates.gpkg"), "GPKG", "islands_candidates",
          candidate_features,
          [("label", ogr.OFTString), ("truth", ogr.OFTString), ("reversed", ogr.OFTInteger)], [])


if __name__ == "__main__":
    main()
