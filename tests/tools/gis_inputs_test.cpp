// The commands' GIS inputs: the same shapes from every format give the same
// scores, ids reach the labels, the reading options choose what is read,
// and bad files are refused in one line naming them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <utility>
#include <string>
#include <vector>

#include "formats/ogr_scratch.h"
#include "tools/tools_run.h"

using namespace tools_run;

namespace {

// Feeds the same three outlines to the commands as GeoJSON, shapefile, GeoPackage, CSV and polygon
// text and expects the same results from each. make_candidates prepares a scratch directory with
// the outlines and candidates generated from them, and must run before the commands that read
// candidates.txt. format_cases then adds the map in one format at a time, and the output is
// compared with that of the polygon text, as a whole or through the helpers that pick out score
// rows, DXF points or SVG paths. Further tests cover coordinate systems, reading options and the
// wording of refusals.
const std::string formats_fixtures = std::string(FDMATCH_FIXTURES) + "/formats/";

// The square, kite and notch in one format, made in (or copied to) `dir`.
struct format_case {
    const char* name;
    // Returns the file's name relative to the directory, ready to be passed as a command argument.
    // Tests that loop over fits or layouts call it again in the same directory, so it has to cope
    // with its file already being there.
    std::function<std::string(const scratch_directory& dir)> make;
};

// The copy gets a name of its own, so that it doesn't replace the three_outlines.txt that
// make_candidates puts in the directory and that serves as the reference.
std::string copied(const scratch_directory& dir, const fs::path& from, const std::string& name) {
    dir.write(name, read_file(from));
    return name;
}

// The GeoJSON fixture is the one source of the converted formats, so a difference between them
// comes from writing or reading the format and not from the shapes.
std::string translated(const scratch_directory& dir, const std::string& name, const std::string& driver) {
    ogr_scratch::translate(formats_fixtures + "three_outlines.geojson", (dir.path() / name).string(), driver);
    return name;
}

const format_case format_cases[] = {
    {"geojson", [](const scratch_directory& d) { return copied(d, formats_fixtures + "three_outlines.geojson", "three.geojson"); }},
    {"shapefile", [](const scratch_directory& d) { return translated(d, "three.shp", "ESRI Shapefile"); }},
    {"geopackage", [](const scratch_directory& d) { return translated(d, "three.gpkg", "GPKG"); }},
    {"wkt_csv", [](const scratch_directory& d) { return copied(d, formats_fixtures + "three_outlines.csv", "three.csv"); }},
    {"polygon_text", [](const scratch_directory& d) { return copied(d, tools_fixture("gis/three_outlines.txt"), "three.txt"); }},
};

// Candidates made from the polygon text by generate, as polygon text.
void make_candidates(const scratch_directory& dir) {
    dir.copy_in(tools_fixture("gis/three_outlines.txt"));
    dir.copy_in(tools_fixture("gis/candidate_transforms.txt"));
    // A failing ASSERT in a helper returns from the helper only: the failure is recorded, but the
    // calling test goes on without usable candidates.
    ASSERT_EQ(tools(dir, {"generate", "three_outlines.txt", "candidate_transforms.txt", "-o", "candidates.txt"})
                  .exit_status,
              0);
}

TEST(gis_inputs, every_format_gives_the_scores_of_closed_polygon_text_for_both_fits) {
    scratch_directory dir;
    make_candidates(dir);
    for (const char* fit : {"robust", "classic"}) {
        const run_result expected = tools(dir, {"scores", "three_outlines.txt", "candidates.txt", "--fit", fit});
        ASSERT_EQ(expected.exit_status, 0) << expected.err;
        // One header line, nine pairs of 3 candidates and 3 map polygons in each of two passes,
        // and two closing rows: 21 lines.
        ASSERT_EQ(split(expected.out, '\n').size(), 1u + 2 * 9 + 2);
        // The expected text for the formats in the candidate's place. It stays empty for the
        // classic fit, where the loop skips that comparison.
        const std::string against_itself =
            std::string(fit) == "robust"
                ? tools(dir, {"scores", "three_outlines.txt", "three_outlines.txt", "--fit", fit}).out
                : "";
        for (const format_case& c : format_cases) {
            const std::string map = c.make(dir);
            const run_result as_map = tools(dir, {"scores", map, "candidates.txt", "--fit", fit});
            EXPECT_EQ(as_map.exit_status, 0) << c.name << ": " << as_map.err;
            EXPECT_EQ(as_map.err, "") << c.name;
            // The whole CSV is compared, labels and digits included. That works because features
            // without an id field are labelled 0, 1, 2 as the polygons of a text file are, and
            // because the planar coordinates arrive unchanged.
            EXPECT_EQ(as_map.out, expected.out) << c.name << ", " << fit << " fit";
            // And as the candidates, against the polygon text as the map
            // (for one fit: the reading is the same for both).
            if (std::string(fit) != "robust") continue;
            // Here the file under test takes the candidate's place and the polygon text is the
            // map, so the reading of candidates is covered too.
            const run_result reversed = tools(dir, {"scores", "three_outlines.txt", map, "--fit", fit});
            EXPECT_EQ(reversed.out, against_itself) << c.name << ", " << fit << " fit";
        }
    }
}

// The fields of the pair rows of a scores CSV: candidate, map, scale, score.
struct pair_row {
    std::string candidate, map;
    double scale, score;
};

// Keeps the rows of the first pass only, in the order of the CSV; the header, the second pass and
// the closing rows are dropped. The first field is tested before the second, so the pass number is
// looked at only in a pair row. Fields 2, 3, 4 and 7 are candidate, map, scale and score.
std::vector<pair_row> pass_one_rows(const std::string& csv) {
    std::vector<pair_row> rows;
    for (const std::string& line : split(csv, '\n')) {
        const std::vector<std::string> f = split(line, ',');
        if (f[0] == "pair" && f[1] == "1")
            rows.push_back({f[2], f[3], std::strtod(f[4].c_str(), nullptr), std::strtod(f[7].c_str(), nullptr)});
    }
    return rows;
}

TEST(gis_inputs, lon_lat_shapes_match_as_their_projected_selves_do) {
    scratch_directory dir;
    make_candidates(dir);
    const std::string utm = copied(dir, formats_fixtures + "three_outlines.geojson", "utm.geojson");
    ogr_scratch::translate(formats_fixtures + "three_outlines.geojson", dir.file("lon_lat.geojson"), "GeoJSON",
                           {"-t_srs", "EPSG:4326"});
    const std::vector<pair_row> expected = pass_one_rows(tools(dir, {"scores", utm, "candidates.txt"}).out);
    ASSERT_EQ(expected.size(), 9u);

    // A lon/lat map: each shape in metres about its own centroid, which
    // UTM's scale factor (0.9996 on the central meridian, more off it) and
    // its small distortion alone set apart.
    const run_result lon_lat_map = tools(dir, {"scores", "lon_lat.geojson", "candidates.txt"});
    ASSERT_EQ(lon_lat_map.exit_status, 0) << lon_lat_map.err;
    const std::vector<pair_row> got = pass_one_rows(lon_lat_map.out);
    ASSERT_EQ(got.size(), 9u);
    for (std::size_t k = 0; k < got.size(); ++k) {
        // Joining the two labels checks in one comparison that both runs list the same pairs in
        // the same order; the comparisons below rely on it because they go by row number.
        EXPECT_EQ(got[k].candidate + "," + got[k].map, expected[k].candidate + "," + expected[k].map);
        EXPECT_NEAR(got[k].scale / expected[k].scale, 1, 2e-3) << k;
        // The relative part alone would leave almost no room for scores near 0, so a fixed 1e-5 is
        // added: a score of 0.02 may differ by 1e-5 + 2e-5 = 3e-5.
        EXPECT_NEAR(got[k].score, expected[k].score, 1e-5 + 1e-3 * expected[k].score) << k;
    }

    // Lon/lat candidates against the UTM map are brought into UTM first:
    // the very shapes of the map, to the rounding of the round trip.
    const run_result into_map = tools(dir, {"scores", utm, "lon_lat.geojson"});
    ASSERT_EQ(into_map.exit_status, 0) << into_map.err;
    for (const pair_row& row : pass_one_rows(into_map.out)) {
        // Candidate k and map polygon k are the same outline, so only pairs with equal labels must
        // come out as a perfect fit; the others compare different shapes.
        if (row.candidate != row.map) continue;
        EXPECT_LT(row.score, 1e-12) << row.candidate;
        EXPECT_NEAR(row.scale, 1, 1e-9) << row.candidate;
    }
}

TEST(gis_inputs, generate_and_dxf_read_any_format_as_polygon_text) {
    scratch_directory dir;
    make_candidates(dir);
    // make_candidates wrote this file by running generate on the polygon text with the same
    // transforms, so it is the expected output for the other formats.
    const std::string from_text = dir.read("candidates.txt");
    const std::string dxf_text = tools(dir, {"dxf", "three_outlines.txt", "--index", "2"}).out;
    for (const format_case& c : format_cases) {
        const std::string map = c.make(dir);
        const run_result generated = tools(dir, {"generate", map, "candidate_transforms.txt"});
        EXPECT_EQ(generated.exit_status, 0) << c.name << ": " << generated.err;
        EXPECT_EQ(generated.out, from_text) << c.name;
        EXPECT_EQ(tools(dir, {"dxf", map, "--index", "2"}).out, dxf_text) << c.name;
    }
}

// A GeoJSON layer in UTM (so planar) of one polygon per ring.
std::string utm_geojson(const std::vector<std::vector<std::pair<double, double>>>& rings) {
    // The crs member is what makes the coordinates planar: without it a GeoJSON is taken as
    // longitude and latitude, and eastings such as 500000 are refused as out of range.
    std::string text = "{\"type\": \"FeatureCollection\", \"crs\": {\"type\": \"name\", \"properties\": "
                       "{\"name\": \"urn:ogc:def:crs:EPSG::32633\"}}, \"features\": [";
    for (std::size_t k = 0; k < rings.size(); ++k) {
        text += std::string(k ? ", " : "") +
                "{\"type\": \"Feature\", \"properties\": {}, \"geometry\": {\"type\": \"Polygon\", "
                "\"coordinates\": [[";
        const auto& ring = rings[k];
        // Runs one step past the end, where the remainder wraps to 0 and the first point is
        // written again as GeoJSON's closing point. Callers therefore pass open rings: four
        // corners give five positions.
        for (std::size_t i = 0; i <= ring.size(); ++i) {
            const auto& p = ring[i % ring.size()];
            text += (i ? ", [" : "[") + std::to_string(p.first) + ", " + std::to_string(p.second) + "]";
        }
        text += "]]}}";
    }
    return text + "]}";
}

// A footprint restarted at another vertex, and wound the other way round,
// is still its own copy: the closing edge is an edge like any other.
TEST(gis_inputs, a_restarted_or_rewound_footprint_scores_as_its_copy) {
    scratch_directory dir;
    const std::vector<std::pair<double, double>> l_shape = {
        {500000, 6650000}, {500040, 6650000}, {500040, 6650010}, {500015, 6650010}, {500015, 6650030}, {500000, 6650030}};
    const std::vector<std::pair<double, double>> rectangle = {
        {501000, 6650000}, {501040, 6650000}, {501040, 6650030}, {501000, 6650030}};
    // The ring now starts at corner 3, giving the order 3, 4, 5, 0, 1, 2. Reversed below, it
    // becomes 2, 1, 0, 5, 4, 3: the same outline with the other winding.
    std::vector<std::pair<double, double>> restarted(l_shape.begin() + 3, l_shape.end());
    restarted.insert(restarted.end(), l_shape.begin(), l_shape.begin() + 3);
    std::vector<std::pair<double, double>> rewound(restarted.rbegin(), restarted.rend());
    // The rectangle comes first, so the L shape is not simply the map polygon with the candidate's
    // number.
    dir.write("map.geojson", utm_geojson({rectangle, l_shape}));
    dir.write("candidates.geojson", utm_geojson({restarted, rewound}));
    const run_result r = tools(dir, {"scores", "map.geojson", "candidates.geojson"});
    ASSERT_EQ(r.exit_status, 0) << r.err;
    const std::vector<pair_row> rows = pass_one_rows(r.out);
    ASSERT_EQ(rows.size(), 4u);
    for (const pair_row& row : rows) {
        // Features count from 0: the L shape is map feature 1.
        if (row.map == "1") {
            // Sampled from another first point, the corners fall between
            // samples otherwise: about 0, not 0.
            EXPECT_LT(row.score, 1e-4) << "candidate " << row.candidate;
            EXPECT_NEAR(row.scale, 1, 1e-3) << "candidate " << row.candidate;
        } else {
            // The rectangle must stay clearly worse: the gap between 1e-4 and 1e-2 shows that the
            // low scores above come from the shape and not from a measure that accepts anything.
            EXPECT_GT(row.score, 1e-2) << "candidate " << row.candidate;
        }
    }
}

// The samples of a DXF, as (x, y).
std::vector<std::pair<double, double>> dxf_points(const std::string& dxf) {
    // Looks for the VERTEX lines and reads x four lines and y six lines further on, behind their
    // group codes. The header is passed over, so its base point is not taken for a sample.
    std::vector<std::pair<double, double>> points;
    const std::vector<std::string> lines = split(dxf, '\n');
    for (std::size_t k = 0; k + 4 < lines.size(); ++k)
        if (lines[k] == "VERTEX")
            points.push_back({std::strtod(lines[k + 4].c_str(), nullptr), std::strtod(lines[k + 6].c_str(), nullptr)});
    return points;
}

TEST(gis_inputs, dxf_resamples_a_gis_square_along_all_four_edges_as_closed_polygon_text) {
    scratch_directory dir;
    // The ring is given open and utm_geojson closes it, which makes it point for point the
    // five-point polygon text written next.
    dir.write("square.geojson", utm_geojson({{{500000, 6650000}, {500000, 6650100}, {500100, 6650100}, {500100, 6650000}}}));
    dir.write("square.txt", "1\n5\n500000 6650000\n500000 6650100\n500100 6650100\n500100 6650000\n500000 6650000\n");
    const run_result gis = tools(dir, {"dxf", "square.geojson", "--resampled"});
    ASSERT_EQ(gis.exit_status, 0) << gis.err;
    EXPECT_EQ(gis.out, tools(dir, {"dxf", "square.txt", "--resampled"}).out);
    const std::vector<std::pair<double, double>> samples = dxf_points(gis.out);
    ASSERT_EQ(samples.size(), 256u);
    int on_edge[4] = {0, 0, 0, 0};  // west, north, east, south: the ring's order
    for (const auto& p : samples) {
        // One strict comparison per edge leaves out the corner where the edge starts, so a corner
        // counts for one edge only: the north-west corner belongs to the west edge and not to the
        // north one. Comparing with == works because the edges lie on whole metres, which six
        // decimals print exactly.
        if (p.first == 500000 && p.second > 6650000) ++on_edge[0];
        if (p.second == 6650100 && p.first > 500000) ++on_edge[1];
        if (p.first == 500100 && p.second < 6650100) ++on_edge[2];
        if (p.second == 6650000 && p.first < 500100) ++on_edge[3];
    }
    // 400 m in 256 steps is 1.5625 m a step, or 64 samples an edge; the south edge gets 62 of its
    // own plus samples 0 and 255 at the starting corner. If the closing edge were not sampled, the
    // south count would collapse.
    for (int edge = 0; edge < 4; ++edge) EXPECT_GE(on_edge[edge], 63) << "edge " << edge;
}

// The drawn outlines of an SVG, without the labels and title that name the
// files.
std::string drawn_paths(const std::string& svg) {
    // Works by lines, keeping those that contain a path element, so the comparison rests on the
    // drawn geometry and its order.
    std::string paths;
    for (const std::string& line : split(svg, '\n'))
        if (line.find("<path ") != std::string::npos) paths += line + "\n";
    return paths;
}

TEST(gis_inputs, svg_draws_every_format_as_closed_polygon_text) {
    scratch_directory dir;
    make_candidates(dir);
    for (const char* layout : {"in-place", "grid"}) {
        const std::string expected =
            drawn_paths(tools(dir, {"svg", "three_outlines.txt", "candidates.txt", "--layout", layout}).out);
        // Without this check two drawings with no path at all would count as equal below.
        ASSERT_NE(expected, "") << layout;
        for (const format_case& c : format_cases) {
            const std::string map = c.make(dir);
            const run_result r = tools(dir, {"svg", map, "candidates.txt", "--layout", layout});
            ASSERT_EQ(r.exit_status, 0) << c.name << ": " << r.err;
            EXPECT_EQ(drawn_paths(r.out), expected) << c.name << ", " << layout;
        }
    }
}

TEST(gis_inputs, where_and_layer_choose_what_is_read) {
    scratch_directory dir;
    make_candidates(dir);
    translated(dir, "three.gpkg", "GPKG");
    // The options carry the map prefix because the candidates are polygon text, which has neither
    // attributes to select by nor a named layer. The layer is called three_outlines, as in the
    // source, although the file is three.gpkg.
    const run_result kite = tools(dir, {"scores", "three.gpkg", "candidates.txt", "--map-where", "name = 'kite'",
                                        "--map-layer", "three_outlines"});
    ASSERT_EQ(kite.exit_status, 0) << kite.err;
    // Three candidates against the one map polygon left, and back.
    EXPECT_EQ(split(kite.out, '\n').size(), 1u + 3 + 3 + 2);
}

// The notch of three_outlines, planar, in a GeoJSON without a crs member:
// by its standard, longitude and latitude.
const char* const planar_without_crs =
    "{\"type\": \"FeatureCollection\", \"features\": [{\"type\": \"Feature\", \"properties\": {}, "
    "\"geometry\": {\"type\": \"Polygon\", \"coordinates\": [[[502000, 6650000], [502000, 6650200], "
    "[502060, 6650200], [502060, 6650120], [502120, 6650120], [502120, 6650000], [502000, 6650000]]]}}]}";

// The part of the message that the commands share. It stops before the option's name, because the
// option to state differs: the two-input commands name --map-crs or --candidate-crs according to
// the file at fault, while dxf and generate name --crs.
const std::string taken_as_lon_lat =
    "it was taken as longitude/latitude (GeoJSON without a crs member is longitude/latitude by its standard), "
    "but feature 0 has the point (502000, 6650000), outside -540..540, -90..90; state its coordinate system with ";

TEST(gis_inputs, a_planar_file_taken_as_lon_lat_is_refused_saying_why_and_what_to_state) {
    scratch_directory dir;
    make_candidates(dir);
    dir.write("planar.geojson", planar_without_crs);
    const std::string stating = " (EPSG:32633, say, a WKT or a PROJ string)\n";
    const struct {
        std::vector<std::string> args;
        std::string message;
    } runs[] = {
        {{"scores", "planar.geojson", "candidates.txt"},
         "error in map file planar.geojson: " + taken_as_lon_lat + "--map-crs" + stating},
        {{"svg", "candidates.txt", "planar.geojson"},
         "error in candidate file planar.geojson: " + taken_as_lon_lat + "--candidate-crs" + stating},
        {{"dxf", "planar.geojson"}, "error in polygon file planar.geojson: " + taken_as_lon_lat + "--crs" + stating},
        {{"generate", "planar.geojson", "candidate_transforms.txt"},
         "error in map file planar.geojson: " + taken_as_lon_lat + "--crs" + stating},
        {{"match", "planar.geojson", "candidates.txt"},
         "error in map file planar.geojson: " + taken_as_lon_lat + "--map-crs" + stating},
    };
    // Both positions and five commands are tried, so the role in the message must follow the
    // argument: the planar file is the candidate file for svg here, the polygon file for dxf and
    // the map file for the rest.
    for (const auto& run : runs) {
        const run_result r = tools(dir, run.args);
        EXPECT_EQ(r.exit_status, 1) << run.args[0];
        EXPECT_EQ(r.out, "") << run.args[0];
        EXPECT_EQ(r.err, run.message) << run.args[0];
    }
    // Stated, it is the notch of the polygon text.
    const run_result stated = tools(dir, {"scores", "planar.geojson", "three_outlines.txt", "--map-crs", "EPSG:32633"});
    ASSERT_EQ(stated.exit_status, 0) << stated.err;
    EXPECT_EQ(stated.err, "");
    const std::vector<pair_row> rows = pass_one_rows(stated.out);
    // Three candidates against the one polygon of the planar file. Row 2 is the notch against
    // itself, so its score must vanish and its scale be 1.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_LT(rows[2].score, 1e-20);
    EXPECT_NEAR(rows[2].scale, 1, 1e-12);
}

TEST(gis_inputs, a_stated_system_reads_a_csv_of_degrees_as_the_geojson_that_states_it) {
    scratch_directory dir;
    make_candidates(dir);
    ogr_scratch::translate(formats_fixtures + "three_outlines.geojson", dir.file("lon_lat.geojson"), "GeoJSON",
                           {"-t_srs", "EPSG:4326"});
    // CSV has no place for a coordinate system, so writing the degrees as WKT text in a CSV drops
    // the system that the GeoJSON states.
    ogr_scratch::translate(dir.file("lon_lat.geojson"), dir.file("lon_lat.csv"), "CSV",
                           {"-lco", "GEOMETRY=AS_WKT"});
    const run_result expected = tools(dir, {"scores", "lon_lat.geojson", "candidates.txt"});
    ASSERT_EQ(expected.exit_status, 0) << expected.err;

    // Without a system: planar, with a note that says how to state one.
    const run_result unstated = tools(dir, {"scores", "lon_lat.csv", "candidates.txt"});
    ASSERT_EQ(unstated.exit_status, 0) << unstated.err;
    EXPECT_EQ(unstated.err,
              "note: map file lon_lat.csv has no coordinate system, so its coordinates are read as planar, though "
              "all lie within longitude/latitude range; if they are degrees, say so with --map-crs EPSG:4326\n");
    // Read as planar, the outlines are measured in degrees, where east and north have different
    // lengths this far north; if the scores were equal, the stated system would make no
    // difference.
    EXPECT_NE(unstated.out, expected.out);

    // The CSV keeps 15 digits of each coordinate: the same fits, to them.
    const std::vector<pair_row> expected_rows = pass_one_rows(expected.out);
    // Expects a clean run, with no note on standard error, and the GeoJSON's rows. Scales are
    // compared relative to their size and scores by a fixed margin, since a score may be close to
    // 0. An ASSERT in here ends only this call, and the label tells which option failed.
    const auto expect_the_geojsons_rows = [&](const run_result& got, const std::string& label) {
        ASSERT_EQ(got.exit_status, 0) << label << ": " << got.err;
        EXPECT_EQ(got.err, "") << label;
        const std::vector<pair_row> rows = pass_one_rows(got.out);
        ASSERT_EQ(rows.size(), expected_rows.size()) << label;
        for (std::size_t k = 0; k < rows.size(); ++k) {
            EXPECT_NEAR(rows[k].scale, expected_rows[k].scale, 1e-9 * expected_rows[k].scale) << label << " " << k;
            EXPECT_NEAR(rows[k].score, expected_rows[k].score, 1e-8) << label << " " << k;
        }
    };
    // Plain --crs must work as well as --map-crs, even though the candidates are polygon text,
    // which refuses a system stated for it with --candidate-crs.
    for (const char* option : {"--crs", "--map-crs"})
        expect_the_geojsons_rows(tools(dir, {"scores", "lon_lat.csv", "candidates.txt", option, "EPSG:4326"}), option);
    // A stated system takes the place of the file's own.
    expect_the_geojsons_rows(tools(dir, {"scores", "lon_lat.geojson", "candidates.txt", "--map-crs",
                                         "+proj=longlat +datum=WGS84 +no_defs"}),
                             "PROJ string");
    // Degrees declared to be UTM metres are still readable numbers, so the run succeeds; only the
    // changed scores show that the option won over the system in the file.
    const run_result overridden =
        tools(dir, {"scores", "lon_lat.geojson", "candidates.txt", "--map-crs", "EPSG:32633"});
    EXPECT_EQ(overridden.exit_status, 0) << overridden.err;
    EXPECT_NE(overridden.out, expected.out);
}

TEST(gis_inputs, open_options_reach_the_driver) {
    scratch_directory dir;
    make_candidates(dir);
    std::string csv = read_file(formats_fixtures + "three_outlines.csv");
    // Renames the CSV's geometry column in its header by replacing the first three characters; the
    // rows below stay as they are, so only the lookup of the column can fail.
    csv.replace(0, 3, "geometry");
    dir.write("named.csv", csv);
    // The CSV driver looks for a column named WKT unless told another name.
    const run_result unnamed = tools(dir, {"scores", "named.csv", "candidates.txt"});
    EXPECT_EQ(unnamed.exit_status, 1);
    for (const char* option : {"--open-option", "--map-open-option"}) {
        const run_result named =
            tools(dir, {"scores", "named.csv", "candidates.txt", option, "GEOM_POSSIBLE_NAMES=geometry"});
        ASSERT_EQ(named.exit_status, 0) << option << ": " << named.err;
        // Once the column is found, the scores are those of the polygon text, whether the option
        // is given for both inputs or for the map alone.
        EXPECT_EQ(named.out, tools(dir, {"scores", "three_outlines.txt", "candidates.txt"}).out) << option;
    }
    const run_result matched =
        tools(dir, {"match", "named.csv", "candidates.txt", "--map-open-option", "GEOM_POSSIBLE_NAMES=geometry"});
    EXPECT_EQ(matched.exit_status, 0) << matched.err;
}

TEST(gis_inputs, bad_systems_and_open_options_are_refused_in_one_line) {
    scratch_directory dir;
    make_candidates(dir);
    // A null message means that the wording is not compared; status, empty standard output and the
    // single line still are. Systems and options that can't be understood are usage errors with
    // status 2, while a valid system stated for polygon text is refused with status 1, when the
    // file is read.
    const refused_run runs[] = {
        {{"scores", "three_outlines.txt", "candidates.txt", "--map-crs", "EPSG:0"}, 2, nullptr},
        {{"match", "three_outlines.txt", "candidates.txt", "--crs", "no such system"}, 2, nullptr},
        {{"dxf", "three_outlines.txt", "--open-option", "GEOM_POSSIBLE_NAMES"}, 2,
         "fdmatch-tools dxf: an open option needs KEY=VALUE, not 'GEOM_POSSIBLE_NAMES' (try 'fdmatch-tools dxf "
         "--help')\n"},
        {{"scores", "three_outlines.txt", "candidates.txt", "--candidate-crs", "EPSG:4326"}, 1,
         "error in candidate file candidates.txt: polygon text takes no coordinate system (--candidate-crs): its "
         "coordinates are planar\n"},
    };
    for (const refused_run& run : runs) {
        const run_result r = tools(dir, run.args);
        // The fourth argument serves as the label, so a new row needs at least four arguments.
        EXPECT_EQ(r.exit_status, run.status) << run.args[3];
        EXPECT_EQ(r.out, "") << run.args[3];
        EXPECT_EQ(split(r.err, '\n').size(), 1u) << run.args[3] << ": " << r.err;
        if (run.message != nullptr) {
            EXPECT_EQ(r.err, run.message);
        }
    }
}

struct refusal {
    std::vector<std::string> args;
    int status;
    // Null where the wording is left open; the test then asks only for the opening words and the
    // name of the file at fault.
    const char* message;
};

TEST(gis_inputs, bad_files_and_options_are_refused_in_one_line) {
    scratch_directory dir;
    make_candidates(dir);
    copied(dir, formats_fixtures + "three_outlines.geojson", "three.geojson");
    copied(dir, formats_fixtures + "truncated.geojson", "truncated.geojson");
    copied(dir, formats_fixtures + "collection_of_lines.geojson", "lines.geojson");
    // Builds 41 triangles, one more than the 40 polygons a command takes here.
    std::string many = "{\"type\": \"FeatureCollection\", \"features\": [";
    for (int k = 0; k < 41; ++k)
        many += std::string(k ? "," : "") +
                "{\"type\": \"Feature\", \"properties\": {}, \"geometry\": {\"type\": \"Polygon\", "
                "\"coordinates\": [[[0, 0], [1, 0], [0, 1], [0, 0]]]}}";
    dir.write("forty_one.geojson", many + "]}");
    // The first point plus 9999 from the loop make 10000, and the closing point makes the 10001
    // named in the message. The steps of 0.00001 degrees survive to_string, which keeps six
    // decimals, so neighbouring points stay distinct.
    std::string ring = "[[0, 0]";
    // GeoJSON is lon/lat: a zigzag of 10000 points a few metres apart,
    // one more than the command takes once its ring is closed.
    for (int k = 1; k < 10000; ++k)
        ring += ", [" + std::to_string(k * 1e-5) + ", " + std::to_string((k % 2) * 1e-5) + "]";
    dir.write("long_ring.geojson", "{\"type\": \"FeatureCollection\", \"features\": [{\"type\": \"Feature\", "
                                   "\"properties\": {}, \"geometry\": {\"type\": \"Polygon\", \"coordinates\": [" +
                                       ring + ", [0, 0]]]}}]}");
    const refusal refusals[] = {
        {{"scores", "three.geojson", "forty_one.geojson"}, 1,
         "error in candidate file forty_one.geojson: more than 40 polygons, the most this command takes "
         "(fdmatch-tools match takes any number)\n"},
        {{"svg", "long_ring.geojson", "three.geojson"}, 1,
         "error in map file long_ring.geojson: shape '0' has 10001 points, more than the 10000 this command takes\n"},
        {{"dxf", "three.geojson", "--layer", "roads"}, 1, nullptr},
        {{"generate", "three.geojson", "candidate_transforms.txt", "--id-field", "colour"}, 1, nullptr},
        {{"scores", "truncated.geojson", "three.geojson"}, 1, nullptr},
        {{"svg", "three.geojson", "lines.geojson"}, 1, nullptr},
        {{"scores", "three_outlines.txt", "candidates.txt", "--layer", "first"}, 1,
         "error in map file three_outlines.txt: polygon text has no layer named 'first'\n"},
        {{"scores", "three.geojson", "three.geojson", "--parts", "some"}, 2,
         "fdmatch-tools scores: --parts needs largest or all, not 'some' (try 'fdmatch-tools scores --help')\n"},
        {{"svg", "three.geojson", "three.geojson", "--layout", "spiral"}, 2,
         "fdmatch-tools svg: --layout needs in-place or grid, not 'spiral' (try 'fdmatch-tools svg --help')\n"},
    };
    for (const refusal& r : refusals) {
        const run_result ran = tools(dir, r.args);
        // The label takes the first three arguments, so a new row needs at least three.
        const std::string label = r.args[0] + " " + r.args[1] + " " + r.args[2];
        EXPECT_EQ(ran.exit_status, r.status) << label;
        EXPECT_EQ(ran.out, "") << label;
        EXPECT_EQ(split(ran.err, '\n').size(), 1u) << label << ": " << ran.err;
        if (r.message != nullptr) {
            EXPECT_EQ(ran.err, r.message) << label;
        } else {
            // Named by its role and file.
            EXPECT_EQ(ran.err.rfind("error in ", 0), 0u) << label << ": " << ran.err;
            // Picks the file that the message must name. three.geojson is sound, so when a
            // two-input command has it first, the fault lies in the second file: svg with
            // three.geojson and lines.geojson must name lines.geojson. dxf and generate have their
            // GIS file in first place, so there it is three.geojson itself that is named, for the
            // missing layer or field.
            EXPECT_NE(ran.err.find(r.args[1] == "three.geojson" && r.args[0] != "dxf" && r.args[0] != "generate"
                                          ? r.args[2]
                                          : r.args[1]),
                      std::string::npos)
                << label << ": " << ran.err;
        }
    }
}

}  // namespace
