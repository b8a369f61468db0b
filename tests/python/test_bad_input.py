"""Bad shapes and bad options raise ValueError naming the shape or the
option, never a crash."""

import numpy as np
import pytest
from shapely.geometry import GeometryCollection, LineString, MultiPolygon, Point, Polygon

import fdmatch

SQUARE = np.array([[0, 0], [1, 0], [1, 1], [0, 1]], dtype=np.float64)

BAD_SHAPES = [
    ("an_empty_polygon", Polygon(), "candidate 1: the geometry is empty"),
    ("an_empty_multipolygon", MultiPolygon(), "candidate 1: the geometry is empty"),
    ("a_line", LineString([(0, 0), (1, 1)]), "candidate 1: a LineString, not a Polygon"),
    ("a_point", Point(0, 0), "candidate 1: a Point, not a Polygon"),
    ("a_collection", GeometryCollection([Polygon(SQUARE)]), "a GeometryCollection, not a Polygon"),
    ("a_nan_coordinate", np.array([[0, 0], [1, np.nan], [1, 1]]),
     "candidate 1: point 1 has a NaN coordinate"),
    ("an_infinite_coordinate", np.array([[0, 0], [np.inf, 0], [1, 1]]),
     "candidate 1: point 1 has an infinite coordinate"),
    ("a_nan_in_a_polygon", Polygon([(0, 0), (1, float("nan")), (1, 1)]), "NaN coordinate"),
    ("three_columns", np.zeros((4, 3)), r"needs an \(n, 2\) array of x, y, not one of shape \(4, 3\)"),
    ("a_flat_array", np.zeros(8), r"not one of shape \(8,\)"),
    ("no_points", np.zeros((0, 2)), "candidate 1: the outline is empty"),
    ("ragged_points", [[0, 0], [1]], "candidate 1: needs an \\(n, 2\\) array of x, y or a shapely"),
    ("text", "square", "candidate 1: needs an \\(n, 2\\) array of x, y or a shapely"),
    ("none", None, "candidate 1: no geometry"),
]


@pytest.fixture(scope="module")
def cat():
    return fdmatch.Catalogue([SQUARE, SQUARE[:3] * 2])


@pytest.mark.parametrize("shape,message", [c[1:] for c in BAD_SHAPES], ids=[c[0] for c in BAD_SHAPES])
def test_a_bad_candidate_raises_value_error_naming_it(cat, shape, message):
    with pytest.raises(ValueError, match=message):
        cat.match([SQUARE, shape])


@pytest.mark.parametrize("shape,message", [c[1:] for c in BAD_SHAPES], ids=[c[0] for c in BAD_SHAPES])
def test_a_bad_map_shape_raises_value_error_naming_it(shape, message):
    with pytest.raises(ValueError, match=message.replace("candidate", "map")):
        fdmatch.Catalogue([SQUARE, shape])


BAD_OPTIONS = [
    ({"assign": "greedy"}, "assign needs best or one-to-one, not 'greedy'"),
    ({"orientation": "flipped"}, "orientation needs any or same"),
    ({"max_score": -1}, "max_score needs a number not below 0"),
    ({"max_score": float("nan")}, "max_score needs a number not below 0"),
    ({"max_score": "low"}, "max_score needs a number not below 0"),
    ({"shortlist": 1001}, "shortlist needs a whole number from 0 to 1000, not 1001"),
    ({"shortlist": 2.5}, "shortlist needs a whole number"),
    ({"shortlist": "auto:0"}, "shortlist auto:CAP needs a whole number from 1 to 100000"),
    ({"shortlist": "most"}, "shortlist needs a whole number, \"auto\" or \"auto:CAP\""),
    ({"min_confidence": 1.5}, "min_confidence needs a number from 0 to 1, not 1.5"),
    ({"min_confidence": "high"}, "min_confidence needs a number from 0 to 1"),
    ({"threads": 0}, "threads needs a whole number from 1 to 1024, not 0"),
    ({"parts": "some"}, "parts needs largest or all"),
]


@pytest.mark.parametrize("options,message", BAD_OPTIONS, ids=[m.split()[0] + str(i) for i, (_, m) in
                                                            enumerate(BAD_OPTIONS)])
def test_a_bad_option_raises_value_error_naming_it(cat, options, message):
    with pytest.raises(ValueError, match=message):
        cat.match([SQUARE], **options)


@pytest.mark.parametrize("harmonics", [0, 129, True, "32"])
def test_harmonics_out_of_range_are_refused(harmonics):
    with pytest.raises(ValueError, match="harmonics needs a whole number from 1 to 128"):
        fdmatch.Catalogue([SQUARE], harmonics=harmonics)


def test_ids_of_another_count_are_refused(cat):
    with pytest.raises(ValueError, match="2 candidate shapes but 1 ids"):
        cat.match([SQUARE, SQUARE], ids=["a"])


def test_one_array_for_the_whole_list_is_refused(cat):
    with pytest.raises(ValueError, match="needs a list of \\(n, 2\\) arrays, not one array"):
        cat.match(SQUARE)


def test_arrays_of_other_types_and_layouts_are_taken_as_their_values(cat):
    expected = cat.match([SQUARE])
    for same in (SQUARE.astype(np.int64), np.asfortranarray(SQUARE), SQUARE.tolist(),
                 np.vstack([SQUARE, SQUARE[:1]])):
        assert cat.match([same]).equals(expected)


def test_a_degenerate_outline_is_left_unmatched(cat):
    rows = cat.match([np.array([[0.0, 0.0], [1.0, 1.0]]), np.array([[2.0, 2.0]])])
    assert rows["map"].isna().all()


LON_LAT_SQUARE = Polygon([(10, 50), (10.1, 50), (10.1, 50.1), (10, 50.1)])

# (name, candidate, exception, message) in a GeoSeries in WGS 84.
BAD_LON_LAT_SHAPES = [
    ("an_empty_polygon", Polygon(), ValueError, "candidate 1: the geometry is empty"),
    ("a_line", LineString([(10, 50), (11, 51)]), ValueError, "candidate 1: a LineString, not a Polygon"),
    ("a_nan_coordinate", Polygon([(10, 50), (10.1, float("nan")), (10.1, 50.1)]), ValueError,
     "candidate 1: point 1 has a NaN coordinate"),
    ("a_latitude_past_the_pole", Polygon([(10, 50), (10.1, 95), (10.1, 50.1)]), fdmatch.Error,
     r"candidate 1: the point \(10.1, 95\) lies outside -540..540, -90..90"),
    ("none", None, ValueError, "candidate 1: no geometry"),
]


@pytest.mark.parametrize("shape,error,message", [c[1:] for c in BAD_LON_LAT_SHAPES],
                         ids=[c[0] for c in BAD_LON_LAT_SHAPES])
def test_a_bad_lon_lat_candidate_raises_naming_it(shape, error, message):
    gpd = pytest.importorskip("geopandas")
    cat = fdmatch.Catalogue(gpd.GeoSeries([LON_LAT_SQUARE], crs="EPSG:4326"))
    with pytest.raises(error, match=message):
        cat.match(gpd.GeoSeries([LON_LAT_SQUARE, shape], crs="EPSG:4326"))
