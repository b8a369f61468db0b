#!/usr/bin/python3
"""Builds the real outline sets the identification benchmark matches.

    build_outline_sets.py OUTDIR [--fixtures DIR]

Writes four polygon files in fdmatch's format (a polygon count; per polygon
a point count and one "x y" line per point, each ring closed by repeating its
first point) with a names file beside each (one name per line, in the same
order):

  glyphs.txt     outer outlines of the letters and digits of Liberation Sans,
                 one of each group of glyphs that are the same shape up to a
                 similarity (6/9, n/u, d/p, ...), in font units
  pairs.txt      outer outlines of look-alike glyphs of DejaVu Sans told apart
                 by a bar, a hook or a stroke (f/J, W/w, L with stroke and
                 small capital L, O and Q, Z with stroke and z with
                 stroke), in font units
  islands.txt    GSHHG islands and lakes that lie whole within one bin of the
                 high resolution shoreline file, in metres
  countries.txt  the largest part of each DCW country, in metres

Geographic outlines are projected with an azimuthal equidistant projection
of the sphere about each outline's own centroid, so each is a planar shape in
metres centred near the origin. The output depends only on the installed
packages: no randomness, no clock, fixed orders throughout.

With --fixtures DIR it also writes the small subsets the tests read
(glyphs_40.txt, islands_60.txt and their names).
"""

import argparse
import math
import os
import sys

import numpy as np

FONT_FILE = "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf"
GSHHG_FILE = "/usr/share/gmt-gshhg/binned_GSHHS_h.nc"
DCW_FILE = "/usr/share/gmt-dcw/dcw-gmt.nc"
DCW_COUNTRIES = "/usr/share/gmt-dcw/dcw-countries.txt"

EARTH_RADIUS_M = 6371008.8  # mean radius
MIN_VERTICES = 40
# The classic programs read at most 10000 points per polygon; the few
# countries with longer main rings keep every k-th vertex.
MAX_VERTICES = 10000
# Look-alikes told apart only by a small part (a bar, a hook, a stroke):
# each pair's two glyphs, from a typeface that has them all. The part must
# belong to the outer outline: a mark drawn as a contour of its own (the
# ogonek of U+0172, the horn of U+01AF) leaves the two outer outlines the
# same, a pair no outline can tell apart, so build_pairs refuses one.
PAIR_FONT_FILE = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
PAIR_CHARACTERS = "fJWw\u0141\u029fOQ\u01b5\u01b6"
GLYPH_CHARACTERS = ("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"
                    "abcdefghijklmnopqrstuvwxyz")
# Two glyphs closer than this in the similarity-invariant Fourier distance
# below are one shape for identification: n/u, 6/9, d/p score under 0.001,
# M/W 0.025, and 40 glyphs stay distinct above this.
GLYPH_SAME_SHAPE = 0.026
# GSHHG levels kept: 1 land (islands), 2 lake.
GSHHG_LEVELS = (1, 2)
ISLAND_LIMIT = 2000


# ---------------------------------------------------------------- geometry

def signed_area(ring):
    a = 0.0
    n = len(ring)
    for i in range(n):
        x0, y0 = ring[i]
        x1, y1 = ring[(i + 1) % n]
        a += x0 * y1 - x1 * y0
    return 0.5 * a


def open_ring(ring):
    """Drops a closing point that repeats the first, and repeated vertices."""
    out = []
    for p in ring:
        if not out or p != out[-1]:
            out.append(p)
    while len(out) > 1 and out[-1] == out[0]:
        out.pop()
    return out


def thin_ring(ring, limit):
    if len(ring) <= limit:
        return ring
    step = -(-len(ring) // limit)
    return ring[::step]


def unit_vector(lon_deg, lat_deg):
    lon = math.radians(lon_deg)
    lat = math.radians(lat_deg)
    return (math.cos(lat) * math.cos(lon), math.cos(lat) * math.sin(lon), math.sin(lat))


def project_equidistant(points_deg, lon0_deg, lat0_deg):
    """Azimuthal equidistant projection of the sphere about (lon0, lat0)."""
    lon0 = math.radians(lon0_deg)
    lat0 = math.radians(lat0_deg)
    s0, c0 = math.sin(lat0), math.cos(lat0)
    out = []
    for lon_deg, lat_deg in points_deg:
        lon = math.radians(lon_deg)
        lat = math.radians(lat_deg)
        dl = lon - lon0
        s, c = math.sin(lat), math.cos(lat)
        cos_c = max(-1.0, min(1.0, s0 * s + c0 * c * math.cos(dl)))
        ang = math.acos(cos_c)
        k = 1.0 if ang < 1e-12 else ang / math.sin(ang)
        x = EARTH_RADIUS_M * k * c * math.sin(dl)
        y = EARTH_RADIUS_M * k * (c0 * s - s0 * c * math.cos(dl))
        out.append((x, y))
    return out


def unproject_equidistant(x, y, lon0_deg, lat0_deg):
    lon0 = math.radians(lon0_deg)
    lat0 = math.radians(lat0_deg)
    rho = math.hypot(x, y)
    if rho == 0.0:
        return lon0_deg, lat0_deg
    c = rho / EARTH_RADIUS_M
    lat = math.asin(math.cos(c) * math.sin(lat0) + y * math.sin(c) * math.cos(lat0) / rho)
    lon = lon0 + math.atan2(x * math.sin(c),
                            rho * math.cos(lat0) * math.cos(c) - y * math.sin(lat0) * math.sin(c))
    return math.degrees(lon), math.degrees(lat)


def planar_centroid(ring):
    a = 0.0
    cx = 0.0
    cy = 0.0
    n = len(ring)
    for i in range(n):
        x0, y0 = ring[i]
        x1, y1 = ring[(i + 1) % n]
        w = x0 * y1 - x1 * y0
        a += w
        cx += (x0 + x1) * w
        cy += (y0 + y1) * w
    return cx / (3.0 * a), cy / (3.0 * a)


def project_about_centroid(points_deg):
    """Projects a lon/lat ring about its own area centroid, in metres.

    The first projection is about the mean direction of the vertices; its
    planar centroid, carried back to the sphere, is the centre of the second.
    """
    sx = sy = sz = 0.0
    for lon, lat in points_deg:
        ux, uy, uz = unit_vector(lon, lat)
        sx += ux
        sy += uy
        sz += uz
    lon0 = math.degrees(math.atan2(sy, sx))
    lat0 = math.degrees(math.atan2(sz, math.hypot(sx, sy)))
    first = project_equidistant(points_deg, lon0, lat0)
    cx, cy = planar_centroid(first)
    lon1, lat1 = unproject_equidistant(cx, cy, lon0, lat0)
    return project_equidistant(points_deg, lon1, lat1)


def unwrap_longitudes(points_deg):
    """Removes 360 degree jumps so that a ring is continuous in longitude."""
    out = []
    offset = 0.0
    prev = None
    for lon, lat in points_deg:
        if prev is not None:
            d = lon + offset - prev
            if d > 180.0:
                offset -= 360.0
            elif d < -180.0:
                offset += 360.0
        prev = lon + offset
        out.append((prev, lat))
    return out


# ------------------------------------------------- shape distance (glyphs)

def fourier_signature(ring, harmonics=24, samples=512):
    """Harmonics +-1..K of the ring re-sampled evenly by arc length."""
    pts = np.array(ring + [ring[0]], dtype=float)
    seg = np.hypot(np.diff(pts[:, 0]), np.diff(pts[:, 1]))
    arc = np.concatenate(([0.0], np.cumsum(seg)))
    t = np.arange(samples) * (arc[-1] / samples)
    z = np.interp(t, arc, pts[:, 0]) + 1j * np.interp(t, arc, pts[:, 1])
    f = np.fft.fft(z) / samples
    ks = np.concatenate((np.arange(1, harmonics + 1), -np.arange(1, harmonics + 1)))
    return ks, f[ks]


def shape_distance(a, b, grid=2048):
    """1 - best |<a, b>|^2 / (|a|^2 |b|^2) over start points and both ways round.

    Scale and rotation are solved in closed form for each start-point phase,
    so this is zero exactly for outlines equal up to a similarity.
    """
    ks, fa = a
    _, fb = b
    ea = np.vdot(fa, fa).real
    eb = np.vdot(fb, fb).real
    delta = np.arange(grid) * (2.0 * np.pi / grid)
    phase = np.exp(-1j * np.outer(delta, ks))
    best = 0.0
    # The same ring traced backwards has coefficients c'_k = c_{-k} (up to a
    # start-point phase, which the grid covers).
    index = {int(k): i for i, k in enumerate(ks)}
    fb_rev = np.array([fb[index[-int(k)]] for k in ks])
    for fbw in (fb, fb_rev):
        h = phase @ (np.conj(fa) * fbw)
        best = max(best, float(np.max(np.abs(h) ** 2)))
    return 1.0 - best / (ea * eb)


# ----------------------------------------------------------------- glyphs

def flatten_glyph_contours(glyph_set, glyph_name):
    from fontTools.pens.basePen import BasePen

    class flattening_pen(BasePen):
        # Each quadratic piece becomes SEGMENTS chords, enough that the
        # chord error is far below the noise the benchmark adds.
        SEGMENTS = 8

        def __init__(self):
            super().__init__(glyph_set)
            self.contours = []
            self.current = []

        def _moveTo(self, p):
            self.current = [tuple(map(float, p))]

        def _lineTo(self, p):
            self.current.append(tuple(map(float, p)))

        def _qCurveToOne(self, p1, p2):
            x0, y0 = self.current[-1]
            for i in range(1, self.SEGMENTS + 1):
                t = i / self.SEGMENTS
                u = 1.0 - t
                self.current.append((u * u * x0 + 2 * u * t * p1[0] + t * t * p2[0],
                                     u * u * y0 + 2 * u * t * p1[1] + t * t * p2[1]))

        def _curveToOne(self, p1, p2, p3):
            x0, y0 = self.current[-1]
            for i in range(1, self.SEGMENTS + 1):
                t = i / self.SEGMENTS
                u = 1.0 - t
                self.current.append((u ** 3 * x0 + 3 * u * u * t * p1[0] + 3 * u * t * t * p2[0] + t ** 3 * p3[0],
                                     u ** 3 * y0 + 3 * u * u * t * p1[1] + 3 * u * t * t * p2[1] + t ** 3 * p3[1]))

        def _closePath(self):
            if self.current:
                self.contours.append(open_ring(self.current))
            self.current = []

        _endPath = _closePath

    pen = flattening_pen()
    glyph_set[glyph_name].draw(pen)
    return pen.contours


def build_glyphs():
    from fontTools.ttLib import TTFont

    font = TTFont(FONT_FILE)
    cmap = font.getBestCmap()
    glyph_set = font.getGlyphSet()
    kept = []  # (name, ring, signature)
    for ch in GLYPH_CHARACTERS:
        contours = flatten_glyph_contours(glyph_set, cmap[ord(ch)])
        outer = max(contours, key=lambda r: abs(signed_area(r)))
        signature = fourier_signature(outer)
        if any(shape_distance(signature, s) < GLYPH_SAME_SHAPE for _, _, s in kept):
            continue
        kept.append(("glyph_" + ch, outer, signature))
    return [(name, ring) for name, ring, _ in kept]


def build_pairs():
    from fontTools.ttLib import TTFont

    font = TTFont(PAIR_FONT_FILE)
    cmap = font.getBestCmap()
    glyph_set = font.getGlyphSet()
    pairs = []
    for ch in PAIR_CHARACTERS:
        contours = flatten_glyph_contours(glyph_set, cmap[ord(ch)])
        outer = max(contours, key=lambda r: abs(signed_area(r)))
        pairs.append(("glyph_U+%04X" % ord(ch), outer))
    for (name_a, a), (name_b, b) in zip(pairs[0::2], pairs[1::2]):
        if [tuple(p) for p in a] == [tuple(p) for p in b]:
            raise SystemExit("pairs: %s and %s have the same outer outline" % (name_a, name_b))
    return pairs


# ----------------------------------------------------------------- GSHHG

def build_islands():
    import netCDF4

    d = netCDF4.Dataset(GSHHG_FILE)
    bin_minutes = int(d.variables["Bin_size_in_minutes"][0])
    bins_across = int(d.variables["N_bins_in_360_longitude_range"][0])
    bin_deg = bin_minutes / 60.0
    info = d.variables["Embedded_npts_levels_exit_entry_for_a_segment"][:].astype(np.int64)
    first = d.variables["Id_of_first_point_in_a_segment"][:].astype(np.int64)
    gshhs_id = d.variables["Id_of_GSHHS_ID"][:].astype(np.int64)
    segments_in_bin = d.variables["N_segments_in_a_bin"][:].astype(np.int64)
    area_km2 = d.variables["The_km_squared_area_of_polygons"][:]
    # Offsets from the bin's south-west corner in 1/65535 of the bin side,
    # stored as 16-bit values that are unsigned in meaning.
    dx = d.variables["Relative_longitude_from_SW_corner_of_bin"][:].astype(np.int64) & 0xFFFF
    dy = d.variables["Relative_latitude_from_SW_corner_of_bin"][:].astype(np.int64) & 0xFFFF

    # Segment info packs: point count << 9 | level << 6 | exit side << 3 | entry side.
    count = info >> 9
    level = (info >> 6) & 7
    exit_side = (info >> 3) & 7
    entry_side = info & 7
    # Side 4 is "no side": the segment is a whole polygon closed inside its bin.
    whole = (entry_side == 4) & (exit_side == 4) & (count >= MIN_VERTICES + 1)
    whole &= np.isin(level, GSHHG_LEVELS)
    segment_bin = np.repeat(np.arange(len(segments_in_bin)), segments_in_bin)

    chosen = np.nonzero(whole)[0]
    # Largest first (GSHHG's full resolution area), ties by id: a fixed order.
    order = sorted(chosen.tolist(), key=lambda s: (-float(area_km2[gshhs_id[s]]), int(gshhs_id[s])))
    out = []
    seen = set()
    for s in order:
        if gshhs_id[s] in seen:
            continue
        seen.add(int(gshhs_id[s]))
        b = int(segment_bin[s])
        lon_sw = (b % bins_across) * bin_deg
        lat_sw = 90.0 - (b // bins_across + 1) * bin_deg
        a = int(first[s])
        n = int(count[s])
        pts = [(lon_sw + int(dx[i]) * bin_deg / 65535.0, lat_sw + int(dy[i]) * bin_deg / 65535.0)
               for i in range(a, a + n)]
        ring = open_ring(pts)
        if len(ring) < MIN_VERTICES:
            continue
        kind = "island" if level[s] == 1 else "lake"
        out.append(("%s_%d" % (kind, int(gshhs_id[s])), project_about_centroid(ring)))
        if len(out) == ISLAND_LIMIT:
            break
    return out


# ------------------------------------------------------------------- DCW

def build_countries():
    import netCDF4

    d = netCDF4.Dataset(DCW_FILE)
    codes = []
    with open(DCW_COUNTRIES, encoding="utf-8") as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            codes.append(line.split()[1])
    out = []
    for code in sorted(codes):
        # Antarctica's ring runs round the pole, not round a region.
        if code == "AQ":
            continue
        vlon = d.variables[code + "_lon"]
        vlat = d.variables[code + "_lat"]
        lon = vlon[:].data.astype(np.int64)
        lat = vlat[:].data.astype(np.int64)
        lon_min, lon_scale = float(vlon.getncattr("min")), float(vlon.getncattr("scale"))
        lat_min, lat_scale = float(vlat.getncattr("min")), float(vlat.getncattr("scale"))
        # A longitude of 65535 starts a new ring.
        starts = np.nonzero(lon == 65535)[0].tolist() + [len(lon)]
        best = None
        best_area = 0.0
        for a, b in zip(starts[:-1], starts[1:]):
            pts = [(lon_min + int(lon[i]) / lon_scale, lat_min + int(lat[i]) / lat_scale)
                   for i in range(a + 1, b)]
            ring = open_ring(unwrap_longitudes(pts))
            if len(ring) < 3:
                continue
            # Compared on the sphere's equal-area cylinder, enough to pick
            # the largest part.
            cyl = [(math.radians(x), math.sin(math.radians(y))) for x, y in ring]
            area = abs(signed_area(cyl))
            if area > best_area:
                best_area = area
                best = ring
        if best is None or len(best) < MIN_VERTICES:
            continue
        out.append(("country_" + code, project_about_centroid(thin_ring(best, MAX_VERTICES))))
    return out


# ---------------------------------------------------------------- output

def write_set(directory, stem, named_rings):
    with open(os.path.join(directory, stem + ".txt"), "w", encoding="ascii") as f:
        f.write("%d\n" % len(named_rings))
        for _, ring in named_rings:
            f.write("%d\n" % (len(ring) + 1))
            for x, y in ring + [ring[0]]:
                f.write("%.17g %.17g\n" % (x, y))
    with open(os.path.join(directory, stem + ".names"), "w", encoding="ascii") as f:
        for name, _ in named_rings:
            f.write(name + "\n")


def main():
    parser = argparse.ArgumentParser(description="Builds the outline sets of the identification benchmark.")
    parser.add_argument("outdir")
    parser.add_argument("--fixtures", help="also write the small test subsets here")
    args = parser.parse_args()
    os.makedirs(args.outdir, exist_ok=True)

    glyphs = build_glyphs()
    pairs = build_pairs()
    islands = build_islands()
    countries = build_countries()
    write_set(args.outdir, "glyphs", glyphs)
    write_set(args.outdir, "pairs", pairs)
    write_set(args.outdir, "islands", islands)
    write_set(args.outdir, "countries", countries)
    for stem, rings in (("glyphs", glyphs), ("pairs", pairs), ("islands", islands), ("countries", countries)):
        sizes = [len(r) for _, r in rings]
        print("%s: %d outlines, %d to %d vertices" % (stem, len(rings), min(sizes), max(sizes)),
              file=sys.stderr)

    if args.fixtures:
        os.makedirs(args.fixtures, exist_ok=True)
        write_set(args.fixtures, "glyphs_40", glyphs[:40])
        # Every 10th island or lake of at most 120 vertices: a fixture small
        # enough to commit that still spans the set's range of sizes.
        short = [item for item in islands if len(item[1]) <= 120]
        write_set(args.fixtures, "islands_60", short[::10][:60])


if __name__ == "__main__":
    main()
