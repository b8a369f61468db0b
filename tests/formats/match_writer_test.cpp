// Matches written as GIS layers: the fields a GIS user joins on, and the
// geometry of a perfect match laid exactly over its map polygon.
#include "formats/match_writer.h"

#include <gtest/gtest.h>

#include <gdal.h>
#include <ogr_api.h>
#include <ogr_srs_api.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <stdexcept>
#include <cmath>
#include <string>
#include <vector>

#include "common/fdmatch_error.h"
#include "formats/match_geometry.h"
#include "formats/shape_reader.h"
#include "ogr_scratch.h"

namespace {

using fdmatch::match_row;
using fdmatch::outline;
using fdmatch::point2;
using fdmatch::shape_frame;
using ogr_scratch::scratch_directory;

// What one read of a file gives. `shapes` and `frames` run in parallel: frames[i] is the frame
// shapes[i] was laid out in, and the coordinates of a shape mean little without it.
struct shapes_read {
    std::vector<outline> shapes;
    std::vector<shape_frame> frames;
    fdmatch::shape_crs crs;
};

// Collects a whole file through the reader's callback. Each outline is moved out of the callback's
// argument and its frame copied in the same call, which keeps the two vectors in step. Ids come
// from the "name" attribute, so a test's input has to carry one.
shapes_read read_all(const std::string& path) {
    shapes_read result;
    fdmatch::read_options options;
    options.id_field = "name";
    result.crs = fdmatch::read_shapes(path, options, [&](outline& shape, const shape_frame& frame) {
                     result.shapes.push_back(std::move(shape));
                     result.frames.push_back(frame);
                 }).crs;
    return result;
}

// Keeps the order of `map.shapes`, since a match row names its map shape by position: row.map == 1
// means ids[1] and frames[1]. The outlines themselves aren't copied.
fdmatch::map_shape_index index_of(const shapes_read& map) {
    fdmatch::map_shape_index index;
    for (const outline& shape : map.shapes) index.ids.push_back(shape.id);
    index.frames = map.frames;
    index.crs = map.crs;
    return index;
}

// The candidate a perfect match of `map_shape` under `t` would be: the map
// polygon carried back by the inverse transform.
outline candidate_for(const outline& map_shape, const fdmatch::similarity_transform& t, bool mirrored,
                      const std::string& id) {
    // Dividing the cosine and sine by the scale folds the inverse scaling into the inverse
    // rotation. With scale 2, a quarter turn and no shift, c is 0 and s is 0.5, so the map point
    // (0, 2) gives u = 1 and v = 0; doubling (1, 0) and turning it a quarter leads back to (0, 2).
    const double c = std::cos(t.rotation) / t.scale;
    const double s = std::sin(t.rotation) / t.scale;
    outline candidate{id, {}};
    for (const point2& p : map_shape.points) {
        // The shift is applied last on the way to the map, so it has to come off first here.
        const double x = p.x - t.shift_x;
        const double y = p.y - t.shift_y;
        const double u = c * x + s * y;
        const double v = -s * x + c * y;
        // The forward transform reflects before it rotates, so the inverse reflects after rotating
        // back. Negating y any earlier would turn the shape the wrong way.
        candidate.points.push_back({u, mirrored ? -v : v});
    }
    return candidate;
}

// The first layer of a written file. The field vectors have one entry for each column; rings,
// candidates, maps and scales have one for each feature, in the order the layer returns them, so
// index i means the same feature in all four.
struct layer_read {
    std::vector<std::string> field_names;
    std::vector<OGRFieldType> field_types;
    std::vector<std::vector<point2>> rings;
    std::vector<std::string> candidates;
    std::vector<std::string> maps;  // "<null>" for none
    std::vector<double> scales;
    bool geographic = false;
};

// Reads a file back through GDAL's C interface, independently of the project's own reader, so an
// error shared by reader and writer can't cancel out. The columns "candidate", "map" and "scale"
// are looked up by name and must keep those names in every format tested.
layer_read read_layer(const std::string& path) {
    layer_read out;
    GDALAllRegister();
    GDALDatasetH ds = GDALOpenEx(path.c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
    if (ds == nullptr) throw std::runtime_error("can't open " + path);
    OGRLayerH layer = GDALDatasetGetLayer(ds, 0);
    OGRFeatureDefnH defn = OGR_L_GetLayerDefn(layer);
    for (int i = 0; i < OGR_FD_GetFieldCount(defn); ++i) {
        out.field_names.push_back(OGR_Fld_GetNameRef(OGR_FD_GetFieldDefn(defn, i)));
        out.field_types.push_back(OGR_Fld_GetType(OGR_FD_GetFieldDefn(defn, i)));
    }
    OGRSpatialReferenceH srs = OGR_L_GetSpatialRef(layer);
    // A layer with no reference system counts as not geographic; the null check also keeps a null
    // handle away from OSRIsGeographic.
    out.geographic = srs != nullptr && OSRIsGeographic(srs);
    OGRFeatureH feature;
    while ((feature = OGR_L_GetNextFeature(layer)) != nullptr) {
        const int candidate = OGR_F_GetFieldIndex(feature, "candidate");
        const int map = OGR_F_GetFieldIndex(feature, "map");
        out.candidates.push_back(OGR_F_GetFieldAsString(feature, candidate));
        // OGR gives an empty string for a null field, which would look the same as an empty id.
        // The marker keeps an unmatched candidate distinguishable.
        out.maps.push_back(OGR_F_IsFieldSetAndNotNull(feature, map) ? OGR_F_GetFieldAsString(feature, map)
                                                                     : "<null>");
        out.scales.push_back(OGR_F_GetFieldAsDouble(feature, OGR_F_GetFieldIndex(feature, "scale")));
        std::vector<point2> ring;
        OGRGeometryH geometry = OGR_F_GetGeometryRef(feature);
        // Child 0 of a polygon is its outer ring. Child 0 of a MultiPolygon is a polygon, which
        // has no points of its own, so for such a layer this would collect an empty ring.
        OGRGeometryH exterior = geometry != nullptr ? OGR_G_GetGeometryRef(geometry, 0) : nullptr;
        for (int i = 0; exterior != nullptr && i < OGR_G_GetPointCount(exterior); ++i)
            ring.push_back({OGR_G_GetX(exterior, i), OGR_G_GetY(exterior, i)});
        // Pushed even when the feature has no geometry, so that rings stay aligned with
        // candidates.
        out.rings.push_back(ring);
        // OGR_L_GetNextFeature hands ownership to the caller. The field texts were copied into
        // std::string above, because OGR's pointers don't outlive the feature.
        OGR_F_Destroy(feature);
    }
    GDALClose(ds);
    return out;
}

// Largest coordinate difference over the ring's extent, closing point
// included in `written`.
double relative_gap(const std::vector<point2>& written, const std::vector<point2>& expected) {
    // Compares point i with point i, so both rings must start at the same vertex and run the same
    // way. `expected` must not be empty or shrunk to a single spot, and `written` needs at least
    // as many points; its closing point is never compared.
    double gap = 0.0;
    double low_x = expected[0].x, high_x = expected[0].x, low_y = expected[0].y, high_y = expected[0].y;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        gap = std::max({gap, std::fabs(written[i].x - expected[i].x), std::fabs(written[i].y - expected[i].y)});
        low_x = std::min(low_x, expected[i].x);
        high_x = std::max(high_x, expected[i].x);
        low_y = std::min(low_y, expected[i].y);
        high_y = std::max(high_y, expected[i].y);
    }
    // Dividing by the larger side makes one tolerance fit degrees and metres alike. The "north"
    // island is 0.04 wide and 0.02 high, so a limit of 1e-9 allows it a difference of 4e-11
    // degrees.
    return gap / std::max(high_x - low_x, high_y - low_y);
}

// The rings have five and three vertices, so a geometry written for the wrong island already fails
// on its point count. They lie in opposite hemispheres, where no single local frame would suit
// both.
const std::vector<outline> lonlat_islands = {
    {"north", {{15.0, 60.0}, {15.04, 60.0}, {15.04, 60.01}, {15.02, 60.02}, {15.0, 60.01}}},
    {"south", {{-70.6, -33.5}, {-70.4, -33.45}, {-70.5, -33.3}}},
};

// `candidate` and `map` are positions, the latter into the writer's index of map shapes. The
// runner-up fields keep their defaults unless a test sets them.
match_row perfect_row(std::size_t candidate, std::size_t map, const fdmatch::similarity_transform& t,
                      bool mirrored) {
    match_row row;
    row.candidate = candidate;
    row.map = map;
    row.score = 0.0;
    row.transform = t;
    row.mirrored = mirrored;
    row.rms_distance = 0.0;
    return row;
}

// Candidates are made by running each map outline backwards through a known transform, so the
// expected output is the map file's own longitudes and latitudes. The writer has to apply the
// transform and then leave the map shape's local frame to reach them.
TEST(match_writer, writes_a_geopackage_with_the_fields_and_perfect_matches_on_their_map_polygons) {
    scratch_directory dir;
    const std::string map_path = dir.file("map.geojson");
    ogr_scratch::write_polygons(map_path, "GeoJSON", "EPSG:4326", lonlat_islands);
    const shapes_read map = read_all(map_path);
    // Without a local frame the reader would have kept longitudes and latitudes, and the
    // comparison below wouldn't exercise the way back from local coordinates.
    ASSERT_TRUE(map.frames[0].local);

    const fdmatch::similarity_transform t0{2.5, 0.7, 120.0, -35.0};
    const fdmatch::similarity_transform t1{0.3, -2.9, -4.0, 8.0};
    // The order is crossed on purpose of the check: candidate 0 fits map shape 1 and candidate 1
    // fits map shape 0. A writer that used the candidate's position to find the map shape would
    // put both in the wrong place.
    const std::vector<outline> candidates = {candidate_for(map.shapes[1], t0, false, "c_south"),
                                             candidate_for(map.shapes[0], t1, true, "c_north"),
                                             {"c_lost", {{0, 0}, {10, 0}, {0, 10}}}};
    // The third row stays as match_row makes it, which stands for a candidate that matched
    // nothing; only its candidate position is filled in afterwards.
    std::vector<match_row> rows = {perfect_row(0, 1, t0, false), perfect_row(1, 0, t1, true), match_row{}};
    rows[0].second_map = 0;
    rows[0].second_score = 0.4;
    rows[2].candidate = 2;

    const std::string out_path = dir.file("matches.gpkg");
    fdmatch::match_writer writer(out_path, fdmatch::vector_format::geopackage, index_of(map), map.crs);
    // The default frame marks the candidates as planar, so the frame that matters for the matched
    // ones is that of their map shape.
    for (std::size_t k = 0; k < rows.size(); ++k) writer.add(rows[k], candidates[k], shape_frame{});
    writer.finish();

    const layer_read written = read_layer(out_path);
    EXPECT_EQ(written.field_names,
              (std::vector<std::string>{"candidate", "map", "score", "second_map", "second_score", "scale",
                                        "rotation", "shift_x", "shift_y", "reversed", "mirrored",
                                        "rms_distance", "centroid_dx", "centroid_dy", "centroid_distance",
                                        "confidence"}));
    EXPECT_EQ(written.field_types[0], OFTString);
    EXPECT_EQ(written.field_types[2], OFTReal);
    EXPECT_TRUE(written.geographic);
    EXPECT_EQ(written.candidates, (std::vector<std::string>{"c_south", "c_north", "c_lost"}));
    EXPECT_EQ(written.maps, (std::vector<std::string>{"south", "north", "<null>"}));
    EXPECT_EQ(written.scales[0], 2.5);
    // The written ring repeats its first point at the end: the three vertices of "south" come back
    // as four points.
    ASSERT_EQ(written.rings[0].size(), lonlat_islands[1].points.size() + 1);
    EXPECT_LT(relative_gap(written.rings[0], lonlat_islands[1].points), 1e-9);
    EXPECT_LT(relative_gap(written.rings[1], lonlat_islands[0].points), 1e-9) << "mirrored";
    EXPECT_EQ(written.rings[2].front().x, 0.0) << "an unmatched planar candidate where it lies";
}

// The writer carries an unmatched geographic candidate back through its own
// frame, so it lands where it was read.
TEST(match_writer, puts_an_unmatched_geographic_candidate_back_where_it_was) {
    scratch_directory dir;
    const std::string path = dir.file("islands.geojson");
    ogr_scratch::write_polygons(path, "GeoJSON", "EPSG:4326", lonlat_islands);
    const shapes_read read = read_all(path);
    const std::string out_path = dir.file("unmatched.geojson");
    fdmatch::match_writer writer(out_path, fdmatch::vector_format::geojson, index_of(read), read.crs);
    // The default row names no map shape, which leaves the candidate's own frame as the route from
    // local coordinates to longitude and latitude.
    writer.add(match_row{}, read.shapes[0], read.frames[0]);
    writer.finish();
    const layer_read written = read_layer(out_path);
    // The comparison is with the coordinates given to the input file, not with read.shapes, whose
    // points are in the local frame.
    EXPECT_LT(relative_gap(written.rings[0], lonlat_islands[0].points), 1e-9);
}

struct format_case {
    fdmatch::vector_format format;
    const char* file;
};

TEST(match_writer, writes_every_format_it_offers_one_feature_per_candidate) {
    const format_case cases[] = {{fdmatch::vector_format::geojson, "m.geojson"},
                                 {fdmatch::vector_format::geopackage, "m.gpkg"},
                                 {fdmatch::vector_format::shapefile, "m.shp"},
                                 {fdmatch::vector_format::flatgeobuf, "m.fgb"}};
    scratch_directory dir;
    const shapes_read map = read_all(ogr_scratch::fixture("three_outlines.geojson"));
    for (const format_case& c : cases) {
        fdmatch::match_writer writer(dir.file(c.file), c.format, index_of(map), map.crs);
        // {1, 0, 0, 0} is the identity: scale 1, no rotation, no shift. Each outline is matched
        // with itself, which is why the map column must equal the candidate column below.
        for (std::size_t k = 0; k < map.shapes.size(); ++k)
            writer.add(perfect_row(k, k, {1, 0, 0, 0}, false), map.shapes[k], map.frames[k]);
        writer.finish();
        const layer_read written = read_layer(dir.file(c.file));
        EXPECT_EQ(written.candidates, (std::vector<std::string>{"square", "kite", "notch"})) << c.file;
        EXPECT_EQ(written.maps, written.candidates) << c.file;
        ASSERT_EQ(written.rings.size(), 3u) << c.file;
        // The fraction .75 is exact in binary, so strict equality holds whether the format stores
        // doubles or decimal text.
        EXPECT_EQ(written.rings[1][2].y, 6650300.75) << c.file;
        // Cut to ten characters the centroid fields would read centroid_d,
        // centroid_1, centroid_2.
        ASSERT_EQ(written.field_names.size(), 16u) << c.file;
        // The last of the sixteen fields is the confidence, so this range picks positions 12 to
        // 14, the three centroid fields.
        const std::vector<std::string> last(written.field_names.end() - 4, written.field_names.end() - 1);
        EXPECT_EQ(last, c.format == fdmatch::vector_format::shapefile
                            ? (std::vector<std::string>{"cent_dx", "cent_dy", "cent_dist"})
                            : (std::vector<std::string>{"centroid_dx", "centroid_dy", "centroid_distance"}))
            << c.file;
    }
}

// Ids are text in every format: leading zeros stay, and so do letters
// outside ASCII, even in a Shapefile's attribute table.
TEST(match_writer, carries_ids_through_every_format_as_text) {
    const format_case cases[] = {{fdmatch::vector_format::geojson, "ids.geojson"},
                                 {fdmatch::vector_format::geopackage, "ids.gpkg"},
                                 {fdmatch::vector_format::shapefile, "ids.shp"},
                                 {fdmatch::vector_format::flatgeobuf, "ids.fgb"}};
    // Read as numbers, "007" would come back as 7 and "12.50" as 12.5. The escapes in the middle
    // id are the UTF-8 bytes of two accented letters.
    const std::vector<std::string> ids = {"007", "\xC3\x8Ele de R\xC3\xA9", "12.50"};
    fdmatch::map_shape_index index;
    index.ids = ids;
    // The index is built by hand, and it needs a frame for each id; the default one leaves planar
    // coordinates as they are.
    index.frames.resize(ids.size());
    scratch_directory dir;
    for (const format_case& c : cases) {
        fdmatch::match_writer writer(dir.file(c.file), c.format, index, {});
        for (std::size_t k = 0; k < ids.size(); ++k) {
            // Pairs the ids in reverse, 0 with 2, 1 with 1 and 2 with 0, so a writer that put the
            // candidate's id in the map column would be noticed.
            match_row row = perfect_row(k, ids.size() - 1 - k, {1, 0, 0, 0}, false);
            writer.add(row, {ids[k], {{0, 0}, {1, 0}, {0, 1}}}, shape_frame{});
        }
        writer.finish();
        const layer_read written = read_layer(dir.file(c.file));
        EXPECT_EQ(written.candidates, ids) << c.file;
        EXPECT_EQ(written.maps, (std::vector<std::string>{ids[2], ids[1], ids[0]})) << c.file;
    }
}

// Regression: a Shapefile cut ids to 254 bytes, so two long ids that
// differed at their end came out the same.
TEST(match_writer, keeps_ids_whole_or_refuses_them_where_a_shapefile_would_cut_them) {
    struct id_case {
        std::string candidate;
        std::string map;
        bool refused;
    };
    const std::string longest(254, 'a');
    // 252 letters and one two-byte letter fill the field exactly. A limit counted in characters
    // would see one place left, and a limit on this id must not cut the last letter in half.
    const std::string multibyte_longest = std::string(252, 'b') + "\xC3\xA9";  // 254 bytes, 253 characters
    const id_case cases[] = {
        {longest, "m", false},
        {multibyte_longest, "m", false},
        {longest + "x", "m", true},
        {"c", longest + "y", true},  // a map id is a field of the row too
    };
    for (const id_case& c : cases) {
        // Names the failing case by the length of its candidate id, which is easier to read than
        // 254 repeated letters.
        SCOPED_TRACE(c.candidate.size());
        fdmatch::map_shape_index index;
        index.ids = {c.map};
        index.frames.resize(1);
        scratch_directory dir;
        {
            // The writer lives in this block so that it's destroyed before the directory is
            // examined; a refused layer has its working files removed by then.
            fdmatch::match_writer writer(dir.file("ids.shp"), fdmatch::vector_format::shapefile, index, {});
            const match_row row = perfect_row(0, 0, {1, 0, 0, 0}, false);
            if (c.refused) {
                try {
                    // The refusal has to come from add, while the row is at hand, and not from
                    // finish.
                    writer.add(row, {c.candidate, {{0, 0}, {1, 0}, {0, 1}}}, shape_frame{});
                    ADD_FAILURE() << "no refusal";
                } catch (const fdmatch::fdmatch_error& e) {
                    const std::string message = e.what();
                    // rfind with position 0 can match only at the start, so this tests for a
                    // prefix without searching the rest of the message.
                    EXPECT_EQ(message.rfind("error writing output file " + dir.file("ids.shp") + ": the id '", 0), 0u)
                        << message;
                    // Both refused ids are 254 + 1 = 255 bytes long, one in the candidate column
                    // and one in the map column, so one text serves for either.
                    EXPECT_NE(message.find("...' is 255 bytes long, more than the 254 a Shapefile's field holds; a "
                                           "GeoPackage (.gpkg) or FlatGeobuf (.fgb) keeps long ids\n"),
                              std::string::npos)
                        << message;
                    EXPECT_EQ(e.exit_status(), 1);
                }
            } else {
                writer.add(row, {c.candidate, {{0, 0}, {1, 0}, {0, 1}}}, shape_frame{});
                writer.finish();
            }
        }
        if (c.refused) {
            // Looks at the whole directory because a Shapefile is several files, and a leftover
            // companion would count as much as the .shp itself.
            EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << "a refused layer left a file";
            continue;
        }
        const layer_read written = read_layer(dir.file("ids.shp"));
        EXPECT_EQ(written.candidates, std::vector<std::string>{c.candidate});
        EXPECT_EQ(written.maps, std::vector<std::string>{c.map});
    }
}

// Regression: a GeoJSON or FlatGeobuf cut short by a file size limit (or a
// full disk) was reported as written.
TEST(match_writer, refuses_a_file_cut_short_by_a_size_limit_in_every_format) {
    const format_case cases[] = {{fdmatch::vector_format::geojson, "cut.geojson"},
                                 {fdmatch::vector_format::geopackage, "cut.gpkg"},
                                 {fdmatch::vector_format::shapefile, "cut.shp"},
                                 {fdmatch::vector_format::flatgeobuf, "cut.fgb"}};
    fdmatch::map_shape_index index;
    index.ids = {"only"};
    index.frames.resize(1);
    std::vector<point2> long_ring;
    // The points lie on one line; the ring is there for its bulk, not its shape. Its 2000 points
    // take 32,000 bytes as pairs of doubles, more than the whole limit set below, before the fifty
    // features are counted.
    for (int i = 0; i < 2000; ++i) long_ring.push_back({i * 1.0, i * 0.5});
    scratch_directory dir;
    for (const format_case& c : cases) {
        const std::string path = dir.file(c.file);
        // In a child, so the limit binds no other test: exit 0 when the
        // writer refused the file in one line naming it, 3 when it did not.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The _exit calls end the child without running destructors or exit handlers. Otherwise it
        // could remove the scratch directory the parent still uses, or go on to run the remaining
        // tests a second time.
        if (child == 0) {
            // By default SIGXFSZ kills the process at the limit. Ignored, it lets the write fail
            // with an error instead, which is what the writer has to notice.
            std::signal(SIGXFSZ, SIG_IGN);
            const struct rlimit limit = {20 * 1024, 20 * 1024};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            try {
                fdmatch::match_writer writer(path, c.format, index, {});
                for (int k = 0; k < 50; ++k)
                    writer.add(perfect_row(0, 0, {1, 0, 0, 0}, false), {"c" + std::to_string(k), long_ring}, {});
                writer.finish();
            } catch (const fdmatch::fdmatch_error& e) {
                const std::string message = e.what();
                // Either wording passes, since a format may reach the limit while its file is
                // being set up or only when features are written.
                const bool named = message.rfind("error writing output file " + path + ": ", 0) == 0 ||
                                   message.rfind("error creating output file " + path + ": ", 0) == 0;
                ::_exit(named && message.find('\n') == message.size() - 1 ? 0 : 3);
            }
            ::_exit(3);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // An exit status means something only when the child exited by itself; one killed by a
        // signal has to fail here first.
        ASSERT_TRUE(WIFEXITED(status)) << c.file;
        EXPECT_EQ(WEXITSTATUS(status), 0) << c.file << " was reported as written";
    }
}

// The candidate is written whole: each polygon of it, each with its holes,
// carried by the one transform, in a MultiPolygon layer.
TEST(match_writer, carries_every_polygon_and_hole_of_a_candidate_onto_the_map) {
    const fdmatch::similarity_transform t{2.0, 0.5, 300.0, -40.0};
    // Nested as polygons, rings, points. The first ring of a polygon is its outer boundary and the
    // others are holes: a square with a square hole, then a plain triangle.
    const std::vector<std::vector<std::vector<point2>>> on_map = {
        {{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {{2, 2}, {2, 4}, {4, 4}, {4, 2}}},
        {{{20, 0}, {26, 0}, {23, 5}}},
    };
    for (const bool mirrored : {false, true}) {
        SCOPED_TRACE(mirrored ? "mirrored" : "as traced");
        fdmatch::shape_geometry candidate;
        candidate.multi = true;
        // Each ring goes back through the same transform separately, which keeps the polygons and
        // holes in their places relative to one another. A writer that centred or fitted the parts
        // one by one would not restore them.
        for (const auto& polygon : on_map) {
            candidate.polygons.emplace_back();
            for (const auto& ring : polygon)
                candidate.polygons.back().push_back(candidate_for({"", ring}, t, mirrored, "").points);
        }
        fdmatch::map_shape_index index;
        index.ids = {"m"};
        index.frames.resize(1);
        scratch_directory dir;
        const std::string path = dir.file("whole.gpkg");
        // The final true is what sets this destination apart from the others in these tests, and
        // the layer type checked below goes with it.
        fdmatch::layer_destination destination{path, fdmatch::vector_format::geopackage, "", false, true};
        fdmatch::match_writer writer(destination, index, {});
        writer.add(perfect_row(0, 0, t, mirrored), "c", candidate, shape_frame{});
        writer.finish();

        // Opened directly because read_layer takes child 0 of a geometry for a ring and would miss
        // the nested polygons and the hole.
        GDALDatasetH ds = GDALOpenEx(path.c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
        ASSERT_NE(ds, nullptr);
        OGRLayerH layer = GDALDatasetGetLayer(ds, 0);
        // wkbFlatten drops any Z or M marking, so only the basic geometry type is compared.
        EXPECT_EQ(wkbFlatten(OGR_L_GetGeomType(layer)), wkbMultiPolygon);
        OGRFeatureH feature = OGR_L_GetNextFeature(layer);
        ASSERT_NE(feature, nullptr);
        OGRGeometryH geometry = OGR_F_GetGeometryRef(feature);
        ASSERT_EQ(OGR_G_GetGeometryCount(geometry), 2);
        for (int p = 0; p < 2; ++p) {
            OGRGeometryH polygon = OGR_G_GetGeometryRef(geometry, p);
            ASSERT_EQ(static_cast<std::size_t>(OGR_G_GetGeometryCount(polygon)), on_map[p].size()) << "holes kept";
            for (int r = 0; r < OGR_G_GetGeometryCount(polygon); ++r) {
                OGRGeometryH ring = OGR_G_GetGeometryRef(polygon, r);
                std::vector<point2> points;
                for (int i = 0; i < OGR_G_GetPointCount(ring); ++i) points.push_back({OGR_G_GetX(ring, i), OGR_G_GetY(ring, i)});
                ASSERT_EQ(points.size(), on_map[p][r].size() + 1);
                // The limit is tighter than the 1e-9 used for the islands: these coordinates are
                // planar, and only the rounding of one transform and its inverse separates them.
                EXPECT_LT(relative_gap(points, on_map[p][r]), 1e-12) << "polygon " << p << " ring " << r;
            }
        }
        OGR_F_Destroy(feature);
        GDALClose(ds);
    }
}

TEST(match_writer, refuses_several_polygons_in_a_polygon_layer) {
    fdmatch::map_shape_index index;
    index.ids = {"m"};
    index.frames.resize(1);
    scratch_directory dir;
    fdmatch::match_writer writer(dir.file("one.geojson"), fdmatch::vector_format::geojson, index, {});
    fdmatch::shape_geometry two;
    two.polygons = {{{{0, 0}, {1, 0}, {0, 1}}}, {{{5, 0}, {6, 0}, {5, 1}}}};
    // The default row asks for no transform, so the number of polygons is the only thing to object
    // to. The exception is std::invalid_argument, not fdmatch_error: the calling code broke the
    // rule, not a file.
    EXPECT_THROW(writer.add(match_row{}, "c", two, shape_frame{}), std::invalid_argument);
}

// A writer that never finishes (a failure on the way) leaves the file it
// was to replace as it was, and nothing of its own beside it.
TEST(match_writer, unfinished_leaves_the_old_file_and_nothing_else) {
    const format_case cases[] = {{fdmatch::vector_format::geojson, "old.geojson"},
                                 {fdmatch::vector_format::shapefile, "old.shp"},
                                 {fdmatch::vector_format::geopackage, "old.gpkg"}};
    const shapes_read map = read_all(ogr_scratch::fixture("three_outlines.geojson"));
    for (const format_case& c : cases) {
        SCOPED_TRACE(c.file);
        // A fresh directory for each format means the listings below hold that format's files and
        // no others.
        scratch_directory dir;
        {
            fdmatch::match_writer first(dir.file(c.file), c.format, index_of(map), map.crs);
            first.add(perfect_row(0, 0, {1, 0, 0, 0}, false), map.shapes[0], map.frames[0]);
            first.finish();
        }
        std::vector<std::string> before;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            before.push_back(entry.path().filename().string() + ":" + test_support::read_file(entry.path()));
        // directory_iterator gives entries in no fixed order, so both listings are sorted before
        // they're compared.
        std::sort(before.begin(), before.end());
        {
            // Overwriting is allowed here, so the old file survives because finish was never
            // called and not because the writer refused to start.
            fdmatch::layer_destination destination{dir.file(c.file), c.format, "", true, false};
            fdmatch::match_writer second(destination, index_of(map), map.crs);
            for (std::size_t k = 0; k < map.shapes.size(); ++k)
                second.add(perfect_row(k, k, {1, 0, 0, 0}, false), map.shapes[k], map.frames[k]);
        }
        std::vector<std::string> after;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            after.push_back(entry.path().filename().string() + ":" + test_support::read_file(entry.path()));
        std::sort(after.begin(), after.end());
        // Compared inside EXPECT_TRUE, since EXPECT_EQ would print the full binary contents of the
        // files on a mismatch.
        EXPECT_TRUE(after == before);
        // One feature is the first writer's; the second had been given three.
        EXPECT_EQ(read_layer(dir.file(c.file)).candidates.size(), 1u);
    }
}

TEST(match_writer, refuses_an_existing_file_or_layer_without_overwrite) {
    const shapes_read map = read_all(ogr_scratch::fixture("three_outlines.geojson"));
    scratch_directory dir;
    for (const char* file : {"old.geojson", "old.gpkg"}) {
        // The format follows from the file name's extension. The result is dereferenced unchecked,
        // so names added to this list need an extension that vector_format_for knows.
        const fdmatch::vector_format format =
            *fdmatch::vector_format_for(file);
        fdmatch::match_writer writer(dir.file(file), format, index_of(map), map.crs);
        writer.add(perfect_row(0, 0, {1, 0, 0, 0}, false), map.shapes[0], map.frames[0]);
        writer.finish();
    }
    const struct {
        fdmatch::layer_destination destination;
        // The end of the expected message, from just after the path. With no layer name given, the
        // GeoPackage layer is called 'old' after its file, as the second message shows.
        const char* message;
    } cases[] = {
        {{dir.file("old.geojson"), fdmatch::vector_format::geojson, "", false, false},
         ": it exists; --overwrite replaces it\n"},
        {{dir.file("old.gpkg"), fdmatch::vector_format::geopackage, "", false, false},
         ": it holds a layer named 'old' already; --overwrite replaces that layer, or --output-layer names "
         "another\n"},
        {{dir.path().string(), fdmatch::vector_format::geojson, "", true, false},
         ": it is a directory; name a file to write\n"},
    };
    for (const auto& c : cases) {
        try {
            // The constructor itself must refuse, before a row is added. The directory case has
            // overwriting switched on and is still turned down.
            fdmatch::match_writer writer(c.destination, index_of(map), map.crs);
            // ADD_FAILURE records the failure and carries on, so the remaining cases still run;
            // FAIL would return from the test.
            ADD_FAILURE() << c.destination.path << " accepted";
        } catch (const fdmatch::fdmatch_error& e) {
            EXPECT_EQ(std::string(e.what()), "error creating output file " + c.destination.path + c.message);
            EXPECT_EQ(e.exit_status(), 1);
        }
    }
    // Another name joins the GeoPackage's layers.
    fdmatch::layer_destination other{dir.file("old.gpkg"), fdmatch::vector_format::geopackage, "other", false, false};
    fdmatch::match_writer writer(other, index_of(map), map.crs);
    writer.add(perfect_row(0, 0, {1, 0, 0, 0}, false), map.shapes[0], map.frames[0]);
    // The layer has to be finished before the file is opened again, because until then the file on
    // disk is still the old one.
    writer.finish();
    GDALDatasetH ds = GDALOpenEx(dir.file("old.gpkg").c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
    ASSERT_NE(ds, nullptr);
    EXPECT_EQ(GDALDatasetGetLayerCount(ds), 2);
    GDALClose(ds);
}

TEST(match_writer, refuses_standard_output_for_binary_formats_as_bad_usage) {
    try {
        // "-" stands for standard output. An empty index and no reference system are enough, as
        // the refusal comes before either is needed.
        fdmatch::match_writer writer("-", fdmatch::vector_format::geopackage, {}, {});
        FAIL() << "accepted";
    } catch (const fdmatch::fdmatch_error& e) {
        EXPECT_STREQ(e.what(), "error creating output file: a GeoPackage can't be written to standard output\n");
        // Status 2 marks a mistake in how the program was called; the failures tied to a
        // particular file above give 1.
        EXPECT_EQ(e.exit_status(), 2);
    }
}

TEST(match_writer, refuses_a_file_it_cannot_create_with_one_line) {
    scratch_directory dir;
    try {
        // The parent directories don't exist, and the writer isn't expected to make them.
        fdmatch::match_writer writer(dir.file("no/such/dir/m.gpkg"), fdmatch::vector_format::geopackage, {}, {});
        FAIL() << "accepted";
    } catch (const fdmatch::fdmatch_error& e) {
        const std::string message = e.what();
        EXPECT_EQ(message.rfind("error creating output file " + dir.file("no/such/dir/m.gpkg") + ": ", 0), 0u)
            << message;
        // The first newline is also the last character, which shows that the message is a single
        // line even if GDAL's own text had several.
        EXPECT_EQ(message.find('\n'), message.size() - 1);
        EXPECT_EQ(e.exit_status(), 1);
    }
}

}  // namespace
