"""The package's rows are the rows of `fdmatch-tools match` for the same
shapes, every field bit for bit, whether the shapes come as numpy arrays or
shapely polygons."""

import json

import numpy as np
import pytest
from shapely.geometry import MultiPolygon, Polygon

import fdmatch
from conftest import FIXTURES, ROOT, assert_rows_equal, read_polygon_text, run_tools, tool_rows

MATCH = FIXTURES / "tools" / "match"

# (name, map file, candidate file, command options, keyword arguments)
CASES = [
    ("moved_copies", MATCH / "l_shape_triangle_house.txt", MATCH / "moved_copies.txt", [], {}),
    ("moved_copies_as_traced_only", MATCH / "l_shape_triangle_house.txt", MATCH / "moved_copies.txt",
     ["--orientation", "same"], {"orientation": "same"}),
    ("moved_copies_mirrored_too", MATCH / "l_shape_triangle_house.txt", MATCH / "moved_copies.txt",
     ["--mirror"], {"mirror": True}),
    ("moved_copies_shortlist_of_one", MATCH / "l_shape_triangle_house.txt",
     MATCH / "moved_copies.txt", ["--shortlist", "1"], {"shortlist": 1}),
    ("moved_copies_eight_harmonics", MATCH / "l_shape_triangle_house.txt",
     MATCH / "moved_copies.txt", ["--harmonics", "8"], {"harmonics": 8}),
    ("two_candidates_wanting_one_map_best", MATCH / "l_shape_triangle_house.txt",
     MATCH / "l_shape_twice.txt", [], {}),
    ("two_candidates_wanting_one_map_one_to_one", MATCH / "l_shape_triangle_house.txt",
     MATCH / "l_shape_twice.txt", ["--assign", "one-to-one"], {"assign": "one-to-one"}),
    ("a_stranger_under_a_score_limit", MATCH / "l_shape_triangle_house.txt",
     MATCH / "l_shape_and_a_stranger.txt", ["--max-score", "0.05"], {"max_score": 0.05}),
    ("a_stranger_under_a_least_confidence", MATCH / "l_shape_triangle_house.txt",
     MATCH / "l_shape_and_a_stranger.txt", ["--min-confidence", "0.5"], {"min_confidence": 0.5}),
    ("a_stranger_under_a_least_confidence_one_to_one", MATCH / "l_shape_triangle_house.txt",
     MATCH / "l_shape_and_a_stranger.txt", ["--min-confidence", "0.5", "--assign", "one-to-one"],
     {"min_confidence": 0.5, "assign": "one-to-one"}),
    ("moved_copies_fixed_pool_of_eight", MATCH / "l_shape_triangle_house.txt",
     MATCH / "moved_copies.txt", ["--shortlist", "8"], {"shortlist": 8}),
    ("moved_copies_adaptive_pool_capped", MATCH / "l_shape_triangle_house.txt",
     MATCH / "moved_copies.txt", ["--shortlist", "auto:16"], {"shortlist": "auto:16"}),
    ("the_example_map_and_candidates", ROOT / "examples" / "map.txt",
     ROOT / "examples" / "candidates.txt", [], {}),
    ("the_example_one_to_one_on_three_threads", ROOT / "examples" / "map.txt",
     ROOT / "examples" / "candidates.txt", ["--assign", "one-to-one", "--threads", "3"],
     {"assign": "one-to-one", "threads": 3}),
]


def _as_polygons(arrays):
    return [Polygon(a) for a in arrays]


@pytest.mark.parametrize("name,map_file,candidate_file,options,keywords", CASES,
                         ids=[c[0] for c in CASES])
@pytest.mark.parametrize("kind", ["numpy", "shapely"])
def test_rows_equal_the_command(tools, kind, name, map_file, candidate_file, options, keywords):
    expected = tool_rows(tools, map_file, candidate_file, options)
    maps = read_polygon_text(map_file)
    candidates = read_polygon_text(candidate_file)
    if kind == "shapely":
        maps, candidates = _as_polygons(maps), _as_polygons(candidates)
    assert_rows_equal(fdmatch.match(maps, candidates, **keywords), expected)


def _identity_transforms(count):
    return f"{count}\n" + "".join(f"{k} 0 1 1 0 0\n" for k in range(count))


@pytest.mark.parametrize("kind", ["numpy", "shapely"])
@pytest.mark.parametrize("assign", ["best", "one-to-one"])
def test_rows_equal_the_command_on_the_islands_in_longitude_and_latitude(tools, tmp_path, kind,
                                                                        assign):
    # The command projects each lon/lat shape about its own centre; generate
    # with the identity writes those very coordinates, to 17 digits, which
    # the package then matches as planar shapes.
    islands = ROOT / "examples" / "islands"
    map_file, candidate_file = islands / "islands_map.geojson", islands / "islands_candidates.gpkg"
    transforms = tmp_path / "identity.txt"
    transforms.write_text(_identity_transforms(12))
    projected = {}
    for role, source, field in [("map", map_file, "code"), ("candidate", candidate_file, "label")]:
        text = tmp_path / f"{role}.txt"
        run_tools(tools, "generate", source, transforms, "-o", text)
        projected[role] = read_polygon_text(text)
    options = ["--map-id-field", "code", "--candidate-id-field", "label", "--assign", assign]
    expected = tool_rows(tools, map_file, candidate_file, options)
    map_ids = _field_values(tools, map_file, "code")
    candidate_ids = [row["candidate"] for row in expected]
    maps, candidates = projected["map"], projected["candidate"]
    if kind == "shapely":
        maps, candidates = _as_polygons(maps), _as_polygons(candidates)
    rows = fdmatch.match(maps, candidates, map_ids, candidate_ids, assign=assign)
    # The command measures a lon/lat candidate's move across the two shapes'
    # own projections, which planar shapes don't carry.
    moves = ("centroid_dx", "centroid_dy", "centroid_distance")
    assert_rows_equal(rows, expected, unchecked=moves)
    assert rows["map"].notna().all()


def _field_values(tools, path, field):
    # Each map shape's id, in file order: the map matched against itself
    # names every shape once as its own best.
    rows = tool_rows(tools, path, path, ["--map-id-field", field, "--candidate-id-field", field])
    return [row["candidate"] for row in rows]


def _geojson(path, features):
    path.write_text(json.dumps({
        "type": "FeatureCollection",
        "crs": {"type": "name", "properties": {"name": "urn:ogc:def:crs:EPSG::32633"}},
        "features": [{"type": "Feature", "properties": {},
                      "geometry": {"type": g.geom_type, "coordinates": _coordinates(g)}}
                     for g in features]}))


def _coordinates(geometry):
    if geometry.geom_type == "Polygon":
        return [[list(p) for p in geometry.exterior.coords]]
    return [_coordinates(p) for p in geometry.geoms]


@pytest.mark.parametrize("parts", ["largest", "all"])
def test_multipolygons_give_the_parts_the_command_takes(tools, tmp_path, parts):
    maps = [Polygon(a) for a in read_polygon_text(MATCH / "l_shape_triangle_house.txt")]
    moved = [Polygon(a) for a in read_polygon_text(MATCH / "moved_copies.txt")]
    speck = Polygon([(900, 900), (901, 900), (901, 901)])
    candidates = [MultiPolygon([speck, moved[0]]), MultiPolygon([moved[1], moved[2]]), moved[3]]
    map_file, candidate_file = tmp_path / "maps.geojson", tmp_path / "candidates.geojson"
    _geojson(map_file, maps)
    _geojson(candidate_file, candidates)
    expected = tool_rows(tools, map_file, candidate_file, ["--parts", parts])
    rows = fdmatch.match(maps, candidates, parts=parts)
    assert_rows_equal(rows, expected)
    if parts == "all":
        assert list(rows["candidate"]) == ["0#0", "0#1", "1#0", "1#1", "2#0"]


@pytest.mark.parametrize("mirror", [False, True])
def test_carried_candidates_lie_on_their_map_shapes(mirror):
    maps = [Polygon(a) for a in read_polygon_text(MATCH / "l_shape_triangle_house.txt")]
    candidates = [Polygon(a) for a in read_polygon_text(MATCH / "moved_copies.txt")]
    if mirror:
        candidates = [Polygon([(x, -y) for x, y in c.exterior.coords]) for c in candidates]
    rows = fdmatch.match(maps, candidates, mirror=mirror)
    # The house is its own mirror image, so it may match either way.
    assert rows["mirrored"].sum() == (3 if mirror else 0)
    for moved, row in zip(fdmatch.carry(candidates, rows), rows.itertuples()):
        target = maps[int(row.map)]
        assert moved.hausdorff_distance(target) < 1e-9 * target.length


def test_an_unmatched_candidate_is_carried_nowhere():
    maps = [Polygon(a) for a in read_polygon_text(MATCH / "l_shape_triangle_house.txt")]
    candidates = [Polygon(a) for a in read_polygon_text(MATCH / "l_shape_and_a_stranger.txt")]
    rows = fdmatch.match(maps, candidates, max_score=0.05)
    assert rows["map"].isna().any()
    for moved, shape, row in zip(fdmatch.carry(candidates, rows), candidates, rows.itertuples()):
        if row.map is None:
            assert moved is shape


@pytest.mark.parametrize("parts", ["largest", "all"])
def test_geodataframes_read_from_the_files_give_the_command_s_rows(tools, tmp_path, parts):
    gpd = pytest.importorskip("geopandas")
    maps = [Polygon(a) for a in read_polygon_text(MATCH / "l_shape_triangle_house.txt")]
    moved = [Polygon(a) for a in read_polygon_text(MATCH / "moved_copies.txt")]
    candidates = [MultiPolygon([moved[2], moved[0]]), moved[1], moved[3]]
    map_file, candidate_file = tmp_path / "maps.geojson", tmp_path / "candidates.geojson"
    _geojson(map_file, maps)
    _geojson(candidate_file, candidates)
    expected = tool_rows(tools, map_file, candidate_file, ["--parts", parts, "--assign", "one-to-one"])
    rows = fdmatch.match(gpd.read_file(map_file), gpd.read_file(candidate_file), parts=parts,
                         assign="one-to-one")
    assert_rows_equal(rows, expected)


ISLANDS = ROOT / "examples" / "islands"
ISLAND_OPTIONS = ["--map-id-field", "code", "--candidate-id-field", "label"]

# (name, command options, keyword arguments) for the islands in WGS 84.
LON_LAT_CASES = [
    ("best", [], {}),
    ("one_to_one", ["--assign", "one-to-one"], {"assign": "one-to-one"}),
    ("mirrored_too_on_two_threads", ["--mirror", "--threads", "2"], {"mirror": True, "threads": 2}),
    ("every_part", ["--parts", "all"], {"parts": "all"}),
    ("as_traced_with_a_shortlist_of_one", ["--orientation", "same", "--shortlist", "1"],
     {"orientation": "same", "shortlist": 1}),
]


def _islands(gpd):
    maps = gpd.read_file(ISLANDS / "islands_map.geojson").set_index("code")
    candidates = gpd.read_file(ISLANDS / "islands_candidates.gpkg").set_index("label")
    assert maps.crs.is_geographic and candidates.crs.is_geographic
    return maps, candidates


@pytest.mark.parametrize("name,options,keywords", LON_LAT_CASES, ids=[c[0] for c in LON_LAT_CASES])
def test_geodataframes_in_longitude_and_latitude_give_the_command_s_rows(tools, name, options,
                                                                         keywords):
    # Each shape projected about its own centre, and each move measured
    # across the candidate's frame and its map shape's, as the command does.
    gpd = pytest.importorskip("geopandas")
    maps, candidates = _islands(gpd)
    expected = tool_rows(tools, ISLANDS / "islands_map.geojson", ISLANDS / "islands_candidates.gpkg",
                         ISLAND_OPTIONS + options)
    rows = fdmatch.match(maps, candidates, **keywords)
    assert_rows_equal(rows, expected)
    assert rows["map"].notna().sum() >= 10


def test_a_pickled_lon_lat_catalogue_measures_the_same_moves(tools):
    import pickle

    gpd = pytest.importorskip("geopandas")
    maps, candidates = _islands(gpd)
    shipped = pickle.loads(pickle.dumps(fdmatch.Catalogue(maps)))
    expected = tool_rows(tools, ISLANDS / "islands_map.geojson", ISLANDS / "islands_candidates.gpkg",
                         ISLAND_OPTIONS)
    assert_rows_equal(shipped.match(candidates), expected)


def test_lon_lat_maps_and_planar_candidates_are_refused():
    gpd = pytest.importorskip("geopandas")
    maps, candidates = _islands(gpd)
    planar = [np.asarray(g.exterior.coords) for g in candidates.geometry if g.geom_type == "Polygon"]
    with pytest.raises(ValueError, match="the maps are in longitude and latitude, the candidates are not"):
        fdmatch.Catalogue(maps).match(planar)
    with pytest.raises(ValueError, match="the candidates are in longitude and latitude, the maps are not"):
        fdmatch.Catalogue(planar).match(candidates)


def test_a_lon_lat_point_out_of_range_is_refused_as_the_command_refuses_it():
    gpd = pytest.importorskip("geopandas")
    wide = gpd.GeoSeries([Polygon([(0, 0), (600, 0), (600, 10)])], crs="EPSG:4326")
    with pytest.raises(fdmatch.Error, match=r"map 0: the point \(600, 0\) lies outside -540..540"):
        fdmatch.Catalogue(wide)


def test_candidates_in_another_system_than_the_maps_are_refused():
    gpd = pytest.importorskip("geopandas")
    maps = [Polygon(a) for a in read_polygon_text(MATCH / "l_shape_triangle_house.txt")]
    cat = fdmatch.Catalogue(gpd.GeoSeries(maps, crs="EPSG:32633"))
    with pytest.raises(ValueError, match="bring them into one system first"):
        cat.match(gpd.GeoSeries(maps, crs="EPSG:32634"))
    assert len(cat.match(gpd.GeoSeries(maps, crs="EPSG:32633"))) == 3


def test_lon_lat_candidates_are_carried_where_the_command_s_layer_puts_them(tools, tmp_path):
    gpd = pytest.importorskip("geopandas")
    maps, candidates = _islands(gpd)
    layer = tmp_path / "carried.geojson"
    run_tools(tools, "match", ISLANDS / "islands_map.geojson", ISLANDS / "islands_candidates.gpkg",
              *ISLAND_OPTIONS, "-o", layer)
    placed = gpd.read_file(layer)
    cat = fdmatch.Catalogue(maps)
    rows = cat.match(candidates)
    with pytest.raises(ValueError, match="pass the catalogue the rows came from"):
        fdmatch.carry(candidates.geometry, rows)
    moved = fdmatch.carry(candidates, rows, maps=cat)
    assert moved.crs == candidates.crs and list(moved.index) == list(candidates.index)
    assert list(placed["candidate"]) == list(candidates.index)
    for ours, theirs in zip(moved, placed.geometry):
        ours_xy, theirs_xy = np.asarray(ours.exterior.coords), np.asarray(theirs.exterior.coords)
        assert ours_xy.shape == theirs_xy.shape
        # GeoJSON keeps 15 significant digits of a degree.
        np.testing.assert_allclose(ours_xy, theirs_xy, rtol=0, atol=1e-12)
