// fdmatch-tools match, run as a user runs it: shapes moved by hand-worked
// transforms found again, every output format, the assignment modes, the
// refusals, and rows that do not depend on the thread count.
#include <gtest/gtest.h>

#include <cpl_json.h>
#include <gdal.h>
#include <ogr_api.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "tools/tools_run.h"

using namespace tools_run;

namespace {

// Runs the match command in a scratch directory of each test's own and judges it by exit status,
// the two output streams and the files it leaves. The usual path is to put small inputs in the
// directory, call tools(), split the CSV into lines and fields, and pick fields by column number,
// so the column order in header underlies most checks. Expected transforms come from one
// hand-worked table that the CSV and GeoPackage tests share. Other tests hold one run against
// another byte for byte, across thread counts, formats and input routes. Refusals go through one
// helper that wants a single line and a given status.
constexpr double pi = 3.141592653589793;
// The tests index fields by their place here: 0 candidate, 1 map, 2 score, 3 and 4 the runner-up
// and its score, 5 scale, 6 rotation, 7 and 8 the shift, 9 reversed, 12 to 14 the centroid offset.
// Inserting a column moves the later numbers throughout this file.
const std::string header =
    "candidate,map,score,second_map,second_score,scale,rotation,shift_x,shift_y,reversed,mirrored,"
    "rms_distance,centroid_dx,centroid_dy,centroid_distance";
// Kept apart from header because confidence closes the row: it is field 15 normally and field 17
// under --same-frame, which puts two overlap columns before it.
const std::string confidence_column = ",confidence";

// std::stod throws on an empty field, so reading a number from an unmatched row fails the test
// instead of passing as 0.
double real_of(const std::string& text) { return std::stod(text); }

// Angles compared on the circle: pi and -pi are one rotation.
double angle_gap(double a, double b) { return std::abs(std::remainder(a - b, 2 * pi)); }

// The files keep their bare names in the directory, and the tests hand those same names to the
// command as relative paths.
void copy_match_fixtures(const scratch_directory& dir, const std::vector<std::string>& names) {
    for (const std::string& name : names) dir.copy_in(tools_fixture("match/" + name));
}

// What one CSV row should say. The transform carries the candidate onto the map: rotate, scale,
// then shift. For candidate 0 the centroid (85, 75) turned by -90 degrees is (75, -85), halved
// (37.5, -42.5), and shifted by (-25, 50) lands on (12.5, 7.5), the centroid of the L-shaped map
// polygon.
struct moved_copy {
    const char* candidate;
    const char* map;
    double scale;
    double rotation;
    double shift_x;
    double shift_y;
    // Held as text like the ids, so it is compared with the CSV field as written.
    const char* reversed;
    double size;  // of the map shape, for the tolerance
    // In the frame of the input coordinates, before any transform: for candidate 0, 12.5 - 85 =
    // -72.5 and 7.5 - 75 = -67.5. It is therefore not the same thing as the shift, except for
    // candidate 2, which is moved without turning or scaling.
    double centroid_dx;  // the map shape's area centroid less the candidate's
    double centroid_dy;
};

// Worked out in tests/fixtures/tools/match/README.md.
const moved_copy moved_copies[] = {
    {"0", "0", 0.5, -pi / 2, -25, 50, "false", 30, -72.5, -67.5},
    {"1", "1", 2, pi, -20, 10, "true", 40, 30, 10},
    {"2", "2", 1, 0, -5, 7, "false", 25, -5, 7},
    {"3", "1", 0.2, -std::atan2(3.0, 4.0), -1.48, 0.36, "false", 40, -17, -73},
};

// Candidates 1 and 3 are both copies of map shape 1, so this also shows that the default
// assignment lets two candidates name the same map shape.
TEST(match_command, finds_each_moved_copy_with_the_transform_worked_out_by_hand) {
    scratch_directory dir;
    copy_match_fixtures(dir, {"l_shape_triangle_house.txt", "moved_copies.txt"});
    const run_result run = tools(dir, {"match", "l_shape_triangle_house.txt", "moved_copies.txt"});
    ASSERT_EQ(run.exit_status, 0) << run.out << run.err;
    EXPECT_EQ(run.err, "");
    const std::vector<std::string> lines = split(run.out, '\n');
    // One header line and one line per candidate, in the order of the candidate file; the loop
    // below pairs lines[i + 1] with moved_copies[i] on that ground.
    ASSERT_EQ(lines.size(), 1 + std::size(moved_copies));
    EXPECT_EQ(lines[0], header + confidence_column);
    for (std::size_t i = 0; i < std::size(moved_copies); ++i) {
        const moved_copy& want = moved_copies[i];
        const std::vector<std::string> f = fields_of(lines[i + 1]);
        // Fifteen columns of header plus confidence. This has to stop the test, since the checks
        // below index up to field 14.
        ASSERT_EQ(f.size(), 16u) << lines[i + 1];
        SCOPED_TRACE("candidate " + f[0]);
        EXPECT_EQ(f[0], want.candidate);
        EXPECT_EQ(f[1], want.map);
        EXPECT_LT(real_of(f[2]), 1e-6) << "a perfect copy scores about 0";
        EXPECT_NE(f[3], want.map);
        EXPECT_GT(real_of(f[4]), 0.01) << "the runner-up is another shape";
        EXPECT_NEAR(real_of(f[5]), want.scale, 1e-8 * want.scale);
        // Candidate 1 is turned by pi and may be reported as -pi: the difference of 2 pi has
        // remainder 0, so either sign passes.
        EXPECT_LT(angle_gap(real_of(f[6]), want.rotation), 1e-8);
        // Shifts are in map units, so the tolerance grows with the shape: 3e-6 for the L, which is
        // 30 across, and 4e-6 for the triangle, which is 40.
        const double shift_tolerance = 1e-7 * want.size;
        EXPECT_NEAR(real_of(f[7]), want.shift_x, shift_tolerance);
        EXPECT_NEAR(real_of(f[8]), want.shift_y, shift_tolerance);
        EXPECT_EQ(f[9], want.reversed);
        EXPECT_EQ(f[10], "false");
        // A much wider bound than the shift's: 0.3 for the L of size 30.
        EXPECT_LT(real_of(f[11]), 1e-2 * want.size);
        EXPECT_NEAR(real_of(f[12]), want.centroid_dx, shift_tolerance);
        EXPECT_NEAR(real_of(f[13]), want.centroid_dy, shift_tolerance);
        // The length of the offset in the two fields before it: for candidate 2, moved by (-5, 7),
        // the square root of 74, about 8.6.
        EXPECT_NEAR(real_of(f[14]), std::hypot(want.centroid_dx, want.centroid_dy), shift_tolerance);
    }
}

// The CSV run serves as the reference. The JSON from standard output is first held against a file
// written with -o, byte for byte, and then parsed and compared value by value with the CSV rows.
TEST(match_command, json_output_is_one_valid_document_with_the_csv_values) {
    scratch_directory dir;
    copy_match_fixtures(dir, {"l_shape_triangle_house.txt", "moved_copies.txt"});
    const run_result csv = tools(dir, {"match", "l_shape_triangle_house.txt", "moved_copies.txt"});
    const run_result json =
        tools(dir, {"match", "l_shape_triangle_house.txt", "moved_copies.txt", "--format", "json"});
    ASSERT_EQ(json.exit_status, 0) << json.out;
    dir.write("written.json", json.out);
    ASSERT_EQ(tools(dir, {"match", "l_shape_triangle_house.txt", "moved_copies.txt", "-o", "by_name.json"})
                  .exit_status,
              0);
    EXPECT_EQ(dir.read("by_name.json"), json.out) << "-o picks JSON by the extension";

    CPLJSONDocument document;
    ASSERT_TRUE(document.LoadMemory(json.out));
    const CPLJSONArray matches = document.GetRoot().GetArray("matches");
    const std::vector<std::string> lines = split(csv.out, '\n');
    // The CSV has a header line that the matches array has no counterpart for, hence the one less
    // here and the one more in the index below.
    ASSERT_EQ(matches.Size(), static_cast<int>(lines.size()) - 1);
    // The CSV column names double as the JSON keys, so names[k] and f[k] speak of the same value.
    const std::vector<std::string> names = fields_of(header);
    for (int i = 0; i < matches.Size(); ++i) {
        const std::vector<std::string> f = fields_of(lines[static_cast<std::size_t>(i) + 1]);
        const CPLJSONObject row = matches[i];
        EXPECT_EQ(row.GetString("candidate"), f[0]);
        EXPECT_EQ(row.GetString("map"), f[1]);
        EXPECT_EQ(row.GetString("second_map"), f[3]);
        EXPECT_EQ(row.GetBool("reversed") ? "true" : "false", f[9]);
        // The numeric columns of header; the ids at 0, 1 and 3 and the flag at 9 are compared
        // above. Equality is exact, so both formats must print digits that parse to the same
        // double.
        for (const std::size_t k : {2, 4, 5, 6, 7, 8, 11, 12, 13, 14})
            EXPECT_EQ(row.GetDouble(names[k]), real_of(f[k])) << names[k];
        // No CSV column holds this value, so there is nothing to compare it with beyond its being
        // there.
        EXPECT_TRUE(row.GetObj("fourier_score").IsValid());
    }
}

// The same four ids are followed through the CSV, the JSON, and a CSV table that the svg command
// reads back.
TEST(match_command, ids_of_any_text_come_through_csv_quoting_and_json_escaping) {
    scratch_directory dir;
    copy_match_fixtures(dir, {"l_shape_triangle_house.txt"});
    // One L-shape per id, each a feature of its own.
    const std::string ring = R"([[[0,0],[30,0],[30,10],[10,10],[10,20],[0,20],[0,0]]])";
    // Each pair holds the id as it stands inside a JSON string of the input, then the CSV field
    // expected for it. In the raw literals \t and \n are JSON escapes that the reader turns into a
    // tab and a line break. A comma, a quote or a line break puts the field in quotes, with inner
    // quotes doubled; a tab alone does not.
    const std::vector<std::pair<std::string, std::string>> ids = {
        {R"(a \"quoted\", comma)", "\"a \"\"quoted\"\", comma\""},
        {R"(tab\there)", "tab\there"},
        {R"(line\nbreak)", "\"line\nbreak\""},
        {"caf\u00e9", "caf\u00e9"},
    };
    // The ids are pasted in already escaped, so the text stays valid JSON without a further
    // escaping step.
    std::string geojson = R"({"type": "FeatureCollection", "features": [)";
    for (std::size_t i = 0; i < ids.size(); ++i)
        geojson += std::string(i ? "," : "") + R"({"type": "Feature", "properties": {"name": ")" +
                   ids[i].first + R"("}, "geometry": {"type": "Polygon", "coordinates": )" + ring + "}}";
    dir.write("named.geojson", geojson + "]}");

    const run_result csv =
        tools(dir, {"match", "l_shape_triangle_house.txt", "named.geojson", "--candidate-id-field", "name"});
    ASSERT_EQ(csv.exit_status, 0) << csv.out << csv.err;
    // The output can't be cut at line breaks here, because the third id contains one. Instead, at
    // holds the offset where the next row begins, starting just past the header.
    std::size_t at = csv.out.find('\n') + 1;
    for (const auto& id : ids) {
        // Three characters more than the id take in \",0,\": each candidate is the L, which is map
        // shape 0.
        EXPECT_EQ(csv.out.substr(at, id.second.size() + 3), id.second + ",0,") << id.second;
        // Finding \",0,\" first steps over the whole quoted id, so the line break searched for
        // next is the one that ends the row and not the one inside the third id.
        at = csv.out.find("\n", csv.out.find(",0,", at)) + 1;
    }

    const run_result json = tools(dir, {"match", "l_shape_triangle_house.txt", "named.geojson",
                                        "--candidate-id-field", "name", "--format", "json"});
    CPLJSONDocument document;
    ASSERT_TRUE(document.LoadMemory(json.out)) << json.out;
    const CPLJSONArray matches = document.GetRoot().GetArray("matches");
    ASSERT_EQ(matches.Size(), 4);
    // The parser has undone the escapes by now, so these are the ids themselves, not their JSON
    // spelling.
    EXPECT_EQ(matches[0].GetString("candidate"), "a \"quoted\", comma");
    EXPECT_EQ(matches[1].GetString("candidate"), "tab\there");
    EXPECT_EQ(matches[2].GetString("candidate"), "line\nbreak");
    EXPECT_EQ(matches[3].GetString("candidate"), "caf\u00e9");

    // The table read back for a picture gives every id as written: a
    // misread one would not match its candidate's, and be refused.
    const run_result made = tools(dir, {"match", "l_shape_triangle_house.txt", "named.geojson", "--candidate-id-field",
                                        "name", "-o", "table.csv", "--svg", "made.svg"});
    ASSERT_EQ(made.exit_status, 0) << made.err;
    // The same inputs and id field as the run that wrote the table, since the svg command has to
    // pair its rows with the shapes again by id.
    const run_result drawn = tools(dir, {"svg", "--from-match", "table.csv", "l_shape_triangle_house.txt",
                                         "named.geojson", "--candidate-id-field", "name"});
    ASSERT_EQ(drawn.exit_status, 0) << drawn.err;
    // The picture drawn from the table on standard output must equal the one match drew directly,
    // so the trip through CSV may not change anything that is drawn.
    EXPECT_EQ(drawn.out, dir.read("made.svg"));
    // In the SVG text the quotes appear as entities, a third escaping of the same id beside the
    // CSV's and JSON's.
    EXPECT_NE(drawn.out.find(">cand a &quot;quoted&quot;, comma</text>"), std::string::npos) << drawn.out;
}

// One feature copied out of a layer, so that it outlives the GDAL handles it was read from. The
// ring keeps its closing vertex, one point more than the map shapes below have.
struct written_feature {
    std::string candidate;
    std::string map;
    std::vector<std::pair<double, double>> ring;
    double centroid_dx = 0, centroid_dy = 0;
};

// Returns an empty list if the file can't be opened; callers must check the count before they
// index. The column names are checked here, on the way, for the layer as a whole.
std::vector<written_feature> read_layer(const std::string& path) {
    // Drivers must be registered before GDALOpenEx can open anything. Calling this again from
    // another test does no harm.
    GDALAllRegister();
    std::vector<written_feature> features;
    GDALDatasetH dataset = GDALOpenEx(path.c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
    if (dataset == nullptr) return features;
    // The layer belongs to the dataset and is valid until GDALClose; it isn't freed on its own.
    OGRLayerH layer = GDALDatasetGetLayer(dataset, 0);
    OGRFeatureDefnH definition = OGR_L_GetLayerDefn(layer);
    std::vector<std::string> fields;
    for (int i = 0; i < OGR_FD_GetFieldCount(definition); ++i)
        fields.push_back(OGR_Fld_GetNameRef(OGR_FD_GetFieldDefn(definition, i)));
    // The same names in the same order as the CSV header with confidence at the end, so a column
    // added to one format but not the other fails here.
    EXPECT_EQ(fields, (std::vector<std::string>{"candidate", "map", "score", "second_map", "second_score",
                                                "scale", "rotation", "shift_x", "shift_y", "reversed",
                                                "mirrored", "rms_distance", "centroid_dx", "centroid_dy",
                                                "centroid_distance", "confidence"}));
    OGR_L_ResetReading(layer);
    // Each feature returned belongs to the caller, and the loop ends on the null handle after the
    // last one.
    while (OGRFeatureH feature = OGR_L_GetNextFeature(layer)) {
        written_feature f;
        // The pointer OGR returns is short-lived, so the text is copied into a std::string at
        // once, before the next field is fetched.
        f.candidate = OGR_F_GetFieldAsString(feature, OGR_F_GetFieldIndex(feature, "candidate"));
        f.map = OGR_F_GetFieldAsString(feature, OGR_F_GetFieldIndex(feature, "map"));
        f.centroid_dx = OGR_F_GetFieldAsDouble(feature, OGR_F_GetFieldIndex(feature, "centroid_dx"));
        f.centroid_dy = OGR_F_GetFieldAsDouble(feature, OGR_F_GetFieldIndex(feature, "centroid_dy"));
        // Index 0 of a polygon is its outer ring. The handle is borrowed from the feature and must
        // not be used after OGR_F_Destroy below.
        OGRGeometryH ring = OGR_G_GetGeometryRef(OGR_F_GetGeometryRef(feature), 0);
        for (int i = 0; i < OGR_G_GetPointCount(ring); ++i)
            f.ring.emplace_back(OGR_G_GetX(ring, i), OGR_G_GetY(ring, i));
        features.push_back(f);
        OGR_F_Destroy(feature);
    }
    // Closed last, after the features read from it have been destroyed.
    GDALClose(dataset);
    return features;
}

// The map shapes of l_shape_triangle_house.txt.
const std::vector<std::vector<std::pair<double, double>>> map_shapes = {
    {{0, 0}, {30, 0}, {30, 10}, {10, 10}, {10, 20}, {0, 20}},
    {{0, 0}, {40, 0}, {0, 30}},
    {{0, 0}, {20, 0}, {20, 10}, {10, 25}, {0, 10}},
};

// The farthest a written vertex lies from the nearest map vertex.
double farthest_from(const std::vector<std::pair<double, double>>& ring,
                     const std::vector<std::pair<double, double>>& map) {
    // For an empty ring this stays 0 and would pass as a perfect fit, so the caller asserts the
    // number of vertices first. A ring with one vertex 0.5 away from its nearest map vertex and
    // the others in place gives 0.5.
    double farthest = 0;
    for (const auto& p : ring) {
        double nearest = INFINITY;
        for (const auto& q : map) nearest = std::min(nearest, std::hypot(p.first - q.first, p.second - q.second));
        farthest = std::max(farthest, nearest);
    }
    return farthest;
}

// Checks the geometry itself and not just the reported numbers: the transform is applied to the
// candidate when the layer is written, so a perfect copy must come down on the vertices of its map
// shape.
TEST(match_command, geopackage_lays_each_perfect_match_on_its_map_polygon) {
    scratch_directory dir;
    copy_match_fixtures(dir, {"l_shape_triangle_house.txt", "moved_copies.txt"});
    const run_result run =
        tools(dir, {"match", "l_shape_triangle_house.txt", "moved_copies.txt", "-o", "matches.gpkg"});
    ASSERT_EQ(run.exit_status, 0) << run.out << run.err;
    // With -o the result goes to the file and standard output stays empty.
    EXPECT_EQ(run.out, "");
    const std::vector<written_feature> features = read_layer((dir.path() / "matches.gpkg").string());
    // Also catches a layer that could not be opened, for which read_layer returns nothing.
    ASSERT_EQ(features.size(), std::size(moved_copies));
    for (std::size_t i = 0; i < features.size(); ++i) {
        const moved_copy& want = moved_copies[i];
        SCOPED_TRACE(want.candidate);
        EXPECT_EQ(features[i].candidate, want.candidate);
        ASSERT_EQ(features[i].map, want.map);
        // The map id of a text file is the index of the shape in it, which here picks the entry of
        // map_shapes.
        const auto& map = map_shapes[std::stoul(want.map)];
        ASSERT_EQ(features[i].ring.size(), map.size() + 1) << "closed as OGR writes rings";
        // The farthest vertex may be off by 3e-8 for the L of size 30; vertices are compared by
        // nearness, so the ring may start at any corner and run either way.
        EXPECT_LT(farthest_from(features[i].ring, map), 1e-9 * want.size);
        EXPECT_NEAR(features[i].centroid_dx, want.centroid_dx, 1e-7 * want.size);
        EXPECT_NEAR(features[i].centroid_dy, want.centroid_dy, 1e-7 * want.size);
    }
}

// label -> (truth, reversed) as the example's builder recorded them.
std::map<std::string, std::pair<std::string, std::string>> island_truths(const std::string& path) {
    // An empty result means the file did not open, which the caller sees as a wrong count. Two
    // features with one label would share an entry, so the count also shows that the labels
    // differ.
    GDALAllRegister();
    std::map<std::string, std::pair<std::string, std::string>> truths;
    GDALDatasetH dataset = GDALOpenEx(path.c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
    if (dataset == nullptr) return truths;
    OGRLayerH layer = GDALDatasetGetLayer(dataset, 0);
    while (OGRFeatureH feature = OGR_L_GetNextFeature(layer)) {
        // Returns a copy, so the three fields read for one entry can't overwrite each other, and
        // nothing refers to the feature after it is destroyed.
        const auto field = [&](const char* name) {
            return std::string(OGR_F_GetFieldAsString(feature, OGR_F_GetFieldIndex(feature, name)));
        };
        // The flag is stored as 0 or 1 and is put into the words the CSV uses, so that the two
        // compare as text.
        truths[field("label")] = {field("truth"), field("reversed") == "1" ? "true" : "false"};
        OGR_F_Destroy(feature);
    }
    GDALClose(dataset);
    return truths;
}

// The candidates carry their own answers in the truth and reversed fields. Those are read directly
// with OGR and compared with what match reports for the same label.
TEST(match_command, names_every_island_of_the_lon_lat_example_by_its_ids) {
    const fs::path islands = fixture("../../examples/islands");
    scratch_directory dir;
    for (const char* name : {"islands_map.geojson", "islands_candidates.gpkg"}) dir.copy_in(islands / name);
    const auto truths = island_truths((dir.path() / "islands_candidates.gpkg").string());
    ASSERT_EQ(truths.size(), 12u);
    const std::vector<std::string> ids = {"islands_map.geojson", "islands_candidates.gpkg", "--map-id-field",
                                          "code", "--candidate-id-field", "label"};
    // Kept as a list because the second run repeats the same arguments with a filter added.
    std::vector<std::string> args = {"match"};
    args.insert(args.end(), ids.begin(), ids.end());
    const run_result run = tools(dir, args);
    ASSERT_EQ(run.exit_status, 0) << run.out << run.err;
    const std::vector<std::string> lines = split(run.out, '\n');
    ASSERT_EQ(lines.size(), 13u);
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::vector<std::string> f = fields_of(lines[i]);
        SCOPED_TRACE(f[0]);
        // Must hold before at() is used below, which would throw for an unknown label.
        ASSERT_EQ(truths.count(f[0]), 1u);
        EXPECT_EQ(f[1], truths.at(f[0]).first);
        EXPECT_EQ(f[9], truths.at(f[0]).second) << "reversed";
        // Turned by up to 40 degrees, scaled by 0.8 to 1.25, shifted by up
        // to 20 km, in metres about each island's centre.
        EXPECT_LT(std::abs(real_of(f[6])), 40 * pi / 180 + 1e-3);
        // The scale limits 0.8 and 1.25 with 0.01 to spare on each side; the angle above likewise
        // has 0.001 radians over 40 degrees, about 0.698.
        EXPECT_GT(real_of(f[5]), 0.79);
        EXPECT_LT(real_of(f[5]), 1.26);
        EXPECT_LT(std::hypot(real_of(f[7]), real_of(f[8])), 30000.0);
    }

    // The filter picks one of the twelve candidates by an attribute that is not its id, leaving a
    // header and a single row.
    args.insert(args.end(), {"--candidate-where", "truth = 'IS'"});
    const run_result filtered = tools(dir, args);
    ASSERT_EQ(filtered.exit_status, 0) << filtered.out << filtered.err;
    const std::vector<std::string> only = split(filtered.out, '\n');
    ASSERT_EQ(only.size(), 2u);
    EXPECT_EQ(fields_of(only[1])[1], "IS");
}

// Runs each output format twice, from the named file and from the same bytes on standard input,
// and compares the two output files.
TEST(match_command, candidates_from_standard_input_give_what_the_file_gives_in_every_output) {
    scratch_directory dir;
    copy_match_fixtures(dir, {"l_shape_triangle_house.txt", "moved_copies.txt"});
    const std::string typed = dir.read("moved_copies.txt");
    for (const char* output : {"matches.csv", "matches.geojson"}) {
        SCOPED_TRACE(output);
        const std::string from_stdin = std::string("stdin_") + output;
        ASSERT_EQ(tools(dir, {"match", "l_shape_triangle_house.txt", "moved_copies.txt", "-o", output})
                      .exit_status,
                  0);
        // The last argument is what the command reads on standard input; the dash in place of the
        // candidate file asks for it.
        const run_result run =
            dir.run(FDMATCH_TOOLS_EXECUTABLE, {"match", "l_shape_triangle_house.txt", "-", "-o", from_stdin}, typed);
        ASSERT_EQ(run.exit_status, 0) << run.out << run.err;
        // A GeoJSON layer is named after its file.
        std::string expected = dir.read(output);
        std::string got = dir.read(from_stdin);
        const std::string layer_name = "\"name\": \"";
        // The two files differ in name by the prefix \"stdin_\", six characters, and the GeoJSON
        // layer name repeats it. Cutting those six leaves texts that must be equal. The CSV has no
        // such name, so nothing is found and it is compared as it is.
        if (const std::size_t at = got.find(layer_name + "stdin_"); at != std::string::npos)
            got.erase(at + layer_name.size(), 6);
        EXPECT_EQ(got, expected);
    }
}

// The first candidate is an exact copy of the L and scores far below the limit of 0.03; the second
// is over it for each map shape and keeps its row without a match.
TEST(match_command, max_score_leaves_a_candidate_like_no_map_shape_unmatched) {
    scratch_directory dir;
    copy_match_fixtures(dir, {"l_shape_triangle_house.txt", "l_shape_and_a_stranger.txt"});
    const run_result run = tools(
        dir, {"match", "l_shape_triangle_house.txt", "l_shape_and_a_stranger.txt", "--max-score", "0.03"});
    ASSERT_EQ(run.exit_status, 0) << run.out;
    const std::vector<std::string> lines = split(run.out, '\n');
    ASSERT_EQ(lines.size(), 3u);
    const std::vector<std::string> best = split(lines[1], ',');
    // Fields up to 4 are read below, so a shorter row must stop the test here.
    ASSERT_GE(best.size(), 5u);
    EXPECT_EQ(best[0], "0");
    EXPECT_EQ(best[1], "0");
    EXPECT_LT(std::stod(best[2]), 1e-12);
    EXPECT_NE(best[3], "0");
    EXPECT_NE(best[3], "") << "the runner-up is kept over the limit";
    EXPECT_GE(std::stod(best[4]), 0.03);
    // The id followed by fifteen empty fields: the runner-up goes too, along with the transform
    // and the confidence, and the row keeps its 16 columns.
    EXPECT_EQ(lines[2], "1,,,,,,,,,,,,,,,");

    const run_result json = tools(dir, {"match", "l_shape_triangle_house.txt", "l_shape_and_a_stranger.txt",
                                        "--max-score", "0.03", "--format", "json"});
    CPLJSONDocument document;
    ASSERT_TRUE(document.LoadMemory(json.out));
    // Unmatched candidates stay in the array, so the index is still the candidate's place in the
    // file.
    const CPLJSONObject unmatched = document.GetRoot().GetArray("matches")[1];
    EXPECT_EQ(unmatched.GetString("candidate"), "1");
    // Null rather than an empty string or 0, so a reader can tell a missing match from a score or
    // shift of 0.
    for (const char* name : {"map", "score", "second_map", "scale", "reversed", "rms_distance", "centroid_dx",
                             "centroid_dy", "centroid_distance", "confidence"})
        EXPECT_EQ(unmatched.GetObj(name).GetType(), CPLJSONObject::Type::Null) << name;
    const CPLJSONObject matched = document.GetRoot().GetArray("matches")[0];
    EXPECT_EQ(matched.GetString("second_map"), best[3]);
}

// An exact copy's score is floored in the confidence model, and so is its
// ratio to any runner-up: the model is then sure to the last digit. The bar
// with a spike is the L's only through a poor fit and is left unmatched,
// its row like one over --max-score.
TEST(match_command, min_confidence_keeps_an_exact_copy_and_leaves_a_stranger_unmatched) {
    scratch_directory dir;
    copy_match_fixtures(dir, {"l_shape_triangle_house.txt", "l_shape_and_a_stranger.txt"});
    // Run without a limit to learn what both confidences are; the rows are the reference for the
    // limited run.
    const run_result all = tools(dir, {"match", "l_shape_triangle_house.txt", "l_shape_and_a_stranger.txt"});
    ASSERT_EQ(all.exit_status, 0) << all.err;
    const std::vector<std::string> rows = split(all.out, '\n');
    ASSERT_EQ(rows.size(), 3u);
    const std::vector<std::string> copy = fields_of(rows[1]);
    const std::vector<std::string> stranger = fields_of(rows[2]);
    ASSERT_EQ(copy.size(), 16u);
    ASSERT_EQ(stranger.size(), 16u);
    EXPECT_EQ(copy[15], "1");
    // Together with the next check this places the stranger's confidence in [0, 0.5), which is why
    // the limit of 0.5 below drops it while the copy's 1 passes.
    EXPECT_LT(real_of(stranger[15]), 0.5);
    EXPECT_GE(real_of(stranger[15]), 0.0);

    const run_result kept = tools(
        dir, {"match", "l_shape_triangle_house.txt", "l_shape_and_a_stranger.txt", "--min-confidence", "0.5"});
    ASSERT_EQ(kept.exit_status, 0) << kept.err;
    const std::vector<std::string> lines = split(kept.out, '\n');
    ASSERT_EQ(lines.size(), 3u);
    // The whole row must be unchanged: the limit decides whether a match is kept and does not
    // alter its values.
    EXPECT_EQ(lines[1], rows[1]);
    EXPECT_EQ(lines[2], "1,,,,,,,,,,,,,,,");
    // Filtering must not depend on how the work is divided, so three threads have to give the same
    // bytes.
    EXPECT_EQ(tools(dir, {"match", "l_shape_triangle_house.txt", "l_shape_and_a_stranger.txt", "--min-confidence",
                          "0.5", "--threads", "3"})
                  .out,
              kept.out);
    const run_result json = tools(dir, {"match", "l_shape_triangle_house.txt", "l_shape_and_a_stranger.txt",
                                        "--min-confidence", "0.5", "--format", "json"});
    CPLJSONDocument document;
    ASSERT_TRUE(document.LoadMemory(json.out));
    EXPECT_EQ(document.GetRoot().GetArray("matches")[0].GetDouble("confidence"), 1.0);
    // The confidence that fell short is not reported either; it is null like the rest of the
    // unmatched row.
    EXPECT_EQ(document.GetRoot().GetArray("matches")[1].GetObj("confidence").GetType(), CPLJSONObject::Type::Null);
}

TEST(match_command, one_to_one_gives_a_map_shape_wanted_twice_to_the_closer_candidate) {
    scratch_directory dir;
    copy_match_fixtures(dir, {"l_shape_triangle_house.txt", "l_shape_twice.txt"});
    // Runs match with extra options and returns the map column, one entry per candidate in file
    // order, with an empty string for an unmatched one. It checks with EXPECT because GoogleTest's
    // ASSERT macros return without a value and can't be used in a lambda that returns one.
    const auto maps_of = [&](const std::vector<std::string>& options) {
        std::vector<std::string> args = {"match", "l_shape_triangle_house.txt", "l_shape_twice.txt"};
        args.insert(args.end(), options.begin(), options.end());
        const run_result run = tools(dir, args);
        EXPECT_EQ(run.exit_status, 0) << run.out;
        std::vector<std::string> maps;
        const std::vector<std::string> lines = split(run.out, '\n');
        for (std::size_t i = 1; i < lines.size(); ++i) maps.push_back(fields_of(lines[i])[1]);
        return maps;
    };
    // With the default assignment each candidate chooses for itself, and both take the L.
    EXPECT_EQ(maps_of({}), (std::vector<std::string>{"0", "0"}));
    const std::vector<std::string> one_to_one = maps_of({"--assign", "one-to-one"});
    ASSERT_EQ(one_to_one.size(), 2u);
    EXPECT_EQ(one_to_one[0], "0");
    EXPECT_NE(one_to_one[1], "0");
    EXPECT_NE(one_to_one[1], "") << "with no limit, every candidate that can be matched is";
    // The limit still applies after the L is given away: the second candidate's other choices
    // score too high, so it is left empty instead of being pushed onto a poor match.
    EXPECT_EQ(maps_of({"--assign", "one-to-one", "--max-score", "0.03"}), (std::vector<std::string>{"0", ""}));
}

// One-to-one gives the raised L a map shape of its own; its runner-up is
// still the best other map shape for it, the L that went to the other
// candidate, scored lower than its own match. A limit changes neither
// candidate's runner-up.
TEST(match_command, one_to_one_names_as_runner_up_the_best_other_map_shape_whoever_took_it) {
    scratch_directory dir;
    copy_match_fixtures(dir, {"l_shape_triangle_house.txt", "l_shape_twice.txt"});
    // Returns all fields of each row without the header, so the first index is the candidate and
    // the second the column.
    const auto rows_of = [&](const std::vector<std::string>& options) {
        std::vector<std::string> args = {"match", "l_shape_triangle_house.txt", "l_shape_twice.txt"};
        args.insert(args.end(), options.begin(), options.end());
        const run_result run = tools(dir, args);
        EXPECT_EQ(run.exit_status, 0) << run.err;
        std::vector<std::vector<std::string>> rows;
        const std::vector<std::string> lines = split(run.out, '\n');
        for (std::size_t i = 1; i < lines.size(); ++i) rows.push_back(fields_of(lines[i]));
        return rows;
    };
    const auto best = rows_of({});
    const auto one_to_one = rows_of({"--assign", "one-to-one"});
    ASSERT_EQ(one_to_one.size(), 2u);
    ASSERT_EQ(best.size(), 2u);
    // The second candidate of l_shape_twice.txt, the one that loses the L to the first.
    const std::vector<std::string>& raised = one_to_one[1];
    ASSERT_EQ(raised.size(), 16u);
    EXPECT_NE(raised[1], "0");
    EXPECT_EQ(raised[3], "0") << "the L, given to the other candidate";
    // Column 4 below column 2 can't come from a best match, where the runner-up is no better than
    // the match; here it shows that the better shape was taken by someone else.
    EXPECT_LT(real_of(raised[4]), real_of(raised[2]));
    EXPECT_EQ(raised[4], best[1][2]) << "the L's score for this candidate, as the best match gives it";
    // The first candidate keeps the L in either mode, so its runner-up must be the same too.
    EXPECT_EQ(one_to_one[0][3], best[0][3]);
    // The second limit is 300 times tighter than the first, yet the runner-up and its score must
    // read as they do with no limit.
    for (const char* limit : {"0.03", "0.0001"}) {
        SCOPED_TRACE(limit);
        const auto limited = rows_of({"--assign", "one-to-one", "--max-score", limit});
        ASSERT_EQ(limited.size(), 2u);
        EXPECT_EQ(limited[0][3], one_to_one[0][3]);
        EXPECT_EQ(limited[0][4], one_to_one[0][4]);
    }
}

// The glyph outlines are matched against themselves, with mirrored fits allowed, on one thread and
// on three.
TEST(match_command, rows_are_the_same_bytes_for_every_thread_count) {
    scratch_directory dir;
    dir.copy_in(tools_fixture("outlines/glyph_outlines.txt"));
    for (const char* assign : {"best", "one-to-one"}) {
        SCOPED_TRACE(assign);
        const auto run_on = [&](const char* threads) {
            return tools(dir, {"match", "glyph_outlines.txt", "glyph_outlines.txt", "--assign", assign,
                               "--mirror", "--threads", threads});
        };
        const run_result one = run_on("1");
        ASSERT_EQ(one.exit_status, 0) << one.out;
        // Forty outlines and the header. Without this and the status check, two runs that failed
        // alike would also compare equal.
        EXPECT_EQ(split(one.out, '\n').size(), 41u);
        EXPECT_EQ(run_on("3").out, one.out);
    }
}

// Candidates are read, described and matched a batch at a time, the next
// batch read while one is matched: enough of them for several batches give
// the same bytes on one thread (each batch matched before the next is read)
// and on several, and each candidate's row is that of the same outline when
// it comes alone.
TEST(match_command, rows_of_candidates_over_several_batches_are_the_same_bytes_for_every_thread_count) {
    scratch_directory dir;
    dir.copy_in(tools_fixture("outlines/glyph_outlines.txt"));
    const std::string glyphs = dir.read("glyph_outlines.txt");
    // Drops the first line, the polygon count, so that the bare polygons can be repeated under a
    // new count.
    const std::string polygons = glyphs.substr(glyphs.find('\n') + 1);
    constexpr int copies = 70;  // 2800 candidates
    // The count must agree with what follows: 40 * 70 = 2800 polygons.
    std::string many = std::to_string(40 * copies) + "\n";
    for (int k = 0; k < copies; ++k) many += polygons;
    dir.write("many.txt", many);
    for (const char* assign : {"best", "one-to-one"}) {
        SCOPED_TRACE(assign);
        // The shortlist is fixed at 2 here and in the run on the single set below, so that their
        // rows can be compared.
        const auto run_on = [&](const char* threads) {
            return tools(dir, {"match", "glyph_outlines.txt", "many.txt", "--assign", assign, "--shortlist", "2",
                               "--threads", threads});
        };
        const run_result one = run_on("1");
        ASSERT_EQ(one.exit_status, 0) << one.err;
        const std::vector<std::string> lines = split(one.out, '\n');
        ASSERT_EQ(lines.size(), 40u * copies + 1);
        EXPECT_EQ(run_on("3").out, one.out);
        EXPECT_EQ(run_on("8").out, one.out);
        // One-to-one rows can't be checked against the single set: there the 70 copies of an
        // outline compete for 40 map shapes, so a row depends on the other candidates.
        if (std::string(assign) != "best") continue;
        const run_result alone =
            tools(dir, {"match", "glyph_outlines.txt", "glyph_outlines.txt", "--shortlist", "2", "--threads", "1"});
        const std::vector<std::string> first = split(alone.out, '\n');
        ASSERT_EQ(first.size(), 41u);
        // Candidate k is glyph k % 40, named by its index in the file.
        for (std::size_t k = 0; k + 1 < lines.size(); ++k) {
            // Everything from the first comma on is compared, because the ids differ: candidate 45
            // is glyph 5, whose row is first[6], the header being first[0].
            const std::string row = lines[k + 1], single = first[k % 40 + 1];
            ASSERT_EQ(row.substr(row.find(',')), single.substr(single.find(','))) << "candidate " << k;
        }
    }
}

// The file is both map and candidates, so one --id-field serves for both sides. It is run first
// with the default treatment of parts and then with each part as a shape.
TEST(match_command, counts_skipped_features_on_standard_error_and_splits_parts_when_asked) {
    scratch_directory dir;
    dir.copy_in(fixture("formats/parts_holes_and_lines.geojson"), "mixed.geojson");
    const run_result run = tools(dir, {"match", "mixed.geojson", "mixed.geojson", "--id-field", "name"});
    ASSERT_EQ(run.exit_status, 0) << run.out << run.err;
    // Sixteen characters are exactly \"islands,islands,\": the first candidate is matched to
    // itself, under its plain name.
    EXPECT_EQ(split(run.out, '\n')[1].substr(0, 16), "islands,islands,");
    EXPECT_NE(run.err.find("features without a polygon skipped in mixed.geojson\n"), std::string::npos)
        << run.err;

    const run_result parts =
        tools(dir, {"match", "mixed.geojson", "mixed.geojson", "--id-field", "name", "--parts", "all"});
    ASSERT_EQ(parts.exit_status, 0) << parts.out << parts.err;
    const std::vector<std::string> rows = split(parts.out, '\n');
    // The header and at least three rows, which the loop below reads.
    ASSERT_GE(rows.size(), 4u);
    // Parts are numbered from 0 in the id, so the first three rows are islands#0, islands#1 and
    // islands#2.
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(fields_of(rows[static_cast<std::size_t>(k) + 1])[0], "islands#" + std::to_string(k))
            << "every part a shape of its own";
}

// One line naming the matter, on whichever stream the tools print messages.
void expect_one_line_refusal(const run_result& run, int status, const std::string& named) {
    // Status 2 stands for bad usage and 1 for bad input in the tests below; the caller says which
    // it expects.
    EXPECT_EQ(run.exit_status, status);
    // The streams are joined, so a line on each would count as two and fail.
    const std::string message = run.out + run.err;
    // A closing line break adds no empty piece to what split returns, so one complete line counts
    // as 1.
    EXPECT_EQ(split(message, '\n').size(), 1u) << message;
    // The test for emptiness comes first because back() on an empty string is undefined; the blank
    // given instead fails the comparison.
    EXPECT_EQ(message.empty() ? ' ' : message.back(), '\n');
    EXPECT_NE(message.find(named), std::string::npos) << message;
}

// A point line is read as fdmatch reads it, by match as by scores: what
// follows the two reals (a third number, a remark) is ignored, so the rows
// are those of the file without it.
TEST(match_command, reads_remarks_after_the_points_as_fdmatch_and_scores_do) {
    scratch_directory dir;
    copy_match_fixtures(dir, {"l_shape_triangle_house.txt", "moved_copies.txt"});
    const std::vector<std::string> plain = split(test_support::read_file(dir.path() / "moved_copies.txt"), '\n');
    std::string remarked;
    for (const std::string& line : plain) {
        if (line.empty()) continue;
        // A count stands alone on its line, while a point has a blank between its two numbers;
        // only points get the extra text.
        const bool point = line.find(' ') != std::string::npos;
        // A number and then words, so both a third coordinate and a remark are covered on each
        // point line.
        remarked += line + (point ? " 1 a remark" : "") + "\n";
    }
    dir.write("remarked.txt", remarked);
    for (const char* command : {"match", "scores"}) {
        const run_result want = tools(dir, {command, "l_shape_triangle_house.txt", "moved_copies.txt"});
        const run_result got = tools(dir, {command, "l_shape_triangle_house.txt", "remarked.txt"});
        ASSERT_EQ(want.exit_status, 0) << command << ": " << want.err;
        EXPECT_EQ(got.exit_status, 0) << command << ": " << got.err;
        // Each command is compared with its own output for the plain file, since the two print
        // different tables.
        EXPECT_EQ(got.out, want.out) << command;
    }
}

// Runs with no option, with the adaptive shortlist named, with it capped, and with a fixed number;
// the four outputs must agree.
TEST(match_command, takes_the_adaptive_shortlist_by_default_and_by_name) {
    scratch_directory dir;
    copy_match_fixtures(dir, {"l_shape_triangle_house.txt", "moved_copies.txt"});
    const run_result plain = tools(dir, {"match", "l_shape_triangle_house.txt", "moved_copies.txt"});
    ASSERT_EQ(plain.exit_status, 0) << plain.err;
    for (const char* shortlist : {"auto", "auto:64", "8"}) {
        const run_result named = tools(
            dir, {"match", "l_shape_triangle_house.txt", "moved_copies.txt", "--shortlist", shortlist});
        EXPECT_EQ(named.exit_status, 0) << shortlist << ": " << named.err;
        // Three map shapes: every pool holds them all, so the rows agree.
        EXPECT_EQ(named.out, plain.out) << shortlist;
    }
}

TEST(match_command, refuses_bad_usage_with_one_line_and_status_2) {
    scratch_directory dir;
    copy_match_fixtures(dir, {"l_shape_triangle_house.txt", "moved_copies.txt"});
    const struct {
        // Added after two valid input files, so the option is the one thing wrong with the command
        // line.
        std::vector<std::string> options;
        // Text the message must contain. Some rows give just the option's name and others the
        // wording that follows it, which pins down which rule refused the value.
        const char* named;
    } cases[] = {
        {{"--colour", "red"}, "--colour"},
        {{"--threads", "0"}, "--threads"},
        {{"--threads", "-2"}, "--threads"},
        {{"--threads", "two"}, "--threads"},
        {{"--harmonics", "0"}, "--harmonics"},
        {{"--harmonics", "129"}, "--harmonics"},
        {{"--shortlist", "0"}, "--shortlist"},
        {{"--shortlist", "auto:0"}, "--shortlist auto:CAP needs a whole number from 1"},
        {{"--shortlist", "auto:many"}, "--shortlist"},
        {{"--shortlist", "auto:"}, "--shortlist"},
        {{"--shortlist", "automatic"}, "--shortlist needs N, auto or auto:CAP"},
        {{"--max-score", "nan"}, "--max-score"},
        {{"--max-score", "0.1x"}, "--max-score"},
        {{"--assign", "greedy"}, "--assign"},
        {{"--orientation", "mirrored"}, "--orientation"},
        {{"--parts", "some"}, "--parts"},
        {{"--format", "xml"}, "--format"},
        {{"--format", "json", "-o", "out.csv"}, "--format"},
        {{"--format", "csv", "-o", "out.gpkg"}, "--format"},
        {{"--harmonics"}, "--harmonics"},
        {{"--same-frame", "--search-radius", "0"}, "--search-radius needs a number above 0"},
        {{"--same-frame", "--search-radius", "-5"}, "--search-radius needs a number above 0"},
        {{"--same-frame", "--search-radius", "inf"}, "--search-radius"},
        {{"--search-radius", "5"}, "--search-radius needs --same-frame"},
        {{"--scale-range", "1.25"}, "--scale-range needs MIN:MAX"},
        {{"--scale-range", "1:2:3"}, "--scale-range needs MIN:MAX"},
        {{"--scale-range", "1.25:0.8"}, "--scale-range needs MIN:MAX with 0 < MIN <= MAX"},
        {{"--scale-range", "0:2"}, "--scale-range needs MIN:MAX with 0 < MIN <= MAX"},
        {{"--scale-range", "a:2"}, "--scale-range"},
        {{"--max-rotation", "-1"}, "--max-rotation needs degrees from 0 to 180"},
        {{"--max-rotation", "181"}, "--max-rotation needs degrees from 0 to 180"},
        {{"--max-rotation", "nan"}, "--max-rotation"},
        {{"--min-confidence", "95"}, "--min-confidence needs a number from 0 to 1, not '95'"},
        {{"--min-confidence", "-0.1"}, "--min-confidence needs a number from 0 to 1"},
        {{"--min-confidence", "nan"}, "--min-confidence"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"match", "l_shape_triangle_house.txt", "moved_copies.txt"};
        // Appended at the very end, so the row with --harmonics alone tests an option with no
        // value after it.
        args.insert(args.end(), c.options.begin(), c.options.end());
        SCOPED_TRACE(c.named);
        expect_one_line_refusal(tools(dir, args), 2, c.named);
    }
    // These two concern the files and not an option: one input is missing, or both are asked of
    // the one standard input.
    expect_one_line_refusal(tools(dir, {"match", "l_shape_triangle_house.txt"}), 2, "MAP and CANDIDATES");
    expect_one_line_refusal(tools(dir, {"match", "-", "-"}), 2, "standard input");
    // Read beforehand so the file can be compared after the refusal. The output path differs from
    // the input only by the leading \"./\", so comparing the names as text would not find that
    // they are one file.
    const std::string candidates_before = dir.read("moved_copies.txt");
    expect_one_line_refusal(
        tools(dir, {"match", "l_shape_triangle_house.txt", "moved_copies.txt", "-o", "./moved_copies.txt"}), 2,
        "the output file ./moved_copies.txt is the input moved_copies.txt");
    EXPECT_EQ(dir.read("moved_copies.txt"), candidates_before) << "an input is never written over";
}

// Three identical rectangles in a row; the survey has one shifted a little
// off the middle one, an exact copy of the last, and one far from all.
std::string rectangles_text(const std::vector<std::pair<double, double>>& corners) {
    // Writes the polygon text format: the number of polygons, then for each its number of
    // vertices, 4, and the corners of a rectangle 10 wide and 6 high from its lower left corner
    // (x, y). The first corner is not repeated at the end.
    std::string text = std::to_string(corners.size()) + "\n";
    for (const auto& [x, y] : corners)
        text += "4\n" + std::to_string(x) + " " + std::to_string(y) + "\n" + std::to_string(x + 10) + " " +
                std::to_string(y) + "\n" + std::to_string(x + 10) + " " + std::to_string(y + 6) + "\n" +
                std::to_string(x) + " " + std::to_string(y + 6) + "\n";
    return text;
}

// The rectangles have one shape, so only position can tell them apart, which is what --same-frame
// adds.
TEST(match_command, same_frame_names_the_map_shape_in_place_and_ends_rows_in_the_overlap) {
    scratch_directory dir;
    // Gaps of 6 lie between the rectangles: 10 wide, 16 apart. The survey's first is the middle
    // one, at (1016, 500), moved by (2, 1), and its last lies 468 to the right of the nearest.
    dir.write("block.txt", rectangles_text({{1000, 500}, {1016, 500}, {1032, 500}}));
    dir.write("survey.txt", rectangles_text({{1018, 501}, {1032, 500}, {1500, 500}}));
    const run_result run = tools(dir, {"match", "block.txt", "survey.txt", "--same-frame"});
    ASSERT_EQ(run.exit_status, 0) << run.out << run.err;
    const std::vector<std::string> lines = split(run.out, '\n');
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], header + ",iou,hausdorff_distance" + confidence_column);
    const std::vector<std::string> shifted = fields_of(lines[1]);
    // The usual 16 fields and the two overlap columns, iou at 15 and hausdorff_distance at 16.
    ASSERT_EQ(shifted.size(), 18u);
    EXPECT_EQ(shifted[1], "1");
    // Moved by (2, 1) off a 10 by 6 rectangle: the overlap is 8 by 5.
    EXPECT_NEAR(real_of(shifted[15]), 40.0 / (60 + 60 - 40), 0.02);
    // The map's centroid less the candidate's: 1016 - 1018 = -2, and 500 - 501 = -1 in the next
    // line.
    EXPECT_NEAR(real_of(shifted[12]), -2, 0.05);
    EXPECT_NEAR(real_of(shifted[13]), -1, 0.05);
    const std::vector<std::string> copy = fields_of(lines[2]);
    EXPECT_EQ(copy[1], "2");
    EXPECT_GT(real_of(copy[15]), 0.99);
    EXPECT_LT(real_of(copy[16]), 0.2);
    // The far rectangle has no match within the default radius: its id, then 17 empty fields to
    // fill the 18 columns.
    EXPECT_EQ(lines[3], "2" + std::string(17, ','));

    // Without the mode the rectangles are one shape, and the rows keep
    // their columns.
    const run_result shape_only = tools(dir, {"match", "block.txt", "survey.txt"});
    ASSERT_EQ(shape_only.exit_status, 0) << shape_only.err;
    EXPECT_EQ(split(shape_only.out, '\n')[0], header + confidence_column);

    const run_result json = tools(dir, {"match", "block.txt", "survey.txt", "--same-frame", "--format", "json"});
    ASSERT_EQ(json.exit_status, 0) << json.err;
    // The unmatched third candidate supplies the null; the iou of 1 in the next check is that of
    // the exact copy.
    EXPECT_NE(json.out.find("\"hausdorff_distance\": null"), std::string::npos) << json.out;
    EXPECT_NE(json.out.find("\"iou\": 1,"), std::string::npos) << json.out;

    for (const char* threads : {"1", "3"})
        EXPECT_EQ(tools(dir, {"match", "block.txt", "survey.txt", "--same-frame", "--threads", threads}).out,
                  run.out);
    // A radius that reaches the far rectangle's neighbours matches it too.
    const run_result wide = tools(dir, {"match", "block.txt", "survey.txt", "--same-frame", "--search-radius", "500"});
    // A radius of 500 covers the distance of 468 to the last map rectangle at x = 1032, so the
    // third candidate is now matched to it, shape 2.
    ASSERT_EQ(wide.exit_status, 0) << wide.err;
    EXPECT_EQ(fields_of(split(wide.out, '\n')[3])[1], "2");
}

TEST(match_command, same_frame_refuses_longitude_and_latitude_in_one_line_saying_why_they_are) {
    const fs::path islands = fixture("../../examples/islands");
    scratch_directory dir;
    for (const char* name : {"islands_map.geojson", "islands_candidates.gpkg"}) dir.copy_in(islands / name);
    // The options that state a coordinate system, and the reason the message must give in brackets
    // for taking the coordinates as longitude and latitude.
    struct refusal_case {
        std::vector<std::string> stated;
        const char* reason;
    };
    // With nothing stated the format itself decides; in the other two rows the message names the
    // option that was used, --map-crs or --crs.
    const refusal_case cases[] = {
        {{}, "GeoJSON without a crs member is longitude/latitude by its standard"},
        {{"--map-crs", "EPSG:4326"}, "--map-crs says WGS 84"},
        {{"--crs", "EPSG:4326"}, "--crs says WGS 84"},
    };
    for (const refusal_case& c : cases) {
        std::vector<std::string> args{"match", "islands_map.geojson", "islands_candidates.gpkg", "--same-frame"};
        args.insert(args.end(), c.stated.begin(), c.stated.end());
        // The whole message is compared, down to its line break. The status is 1 because the
        // command line is well formed and the input is what doesn't suit it.
        expect_one_line_refusal(tools(dir, args), 1,
                                std::string("error in map file islands_map.geojson: --same-frame needs planar "
                                            "coordinates, and its shapes are longitude and latitude (") +
                                    c.reason +
                                    "); reproject both files into one projected coordinate system first\n");
    }
}

TEST(match_command, refuses_bad_input_with_one_line_naming_the_file_and_status_1) {
    scratch_directory dir;
    copy_match_fixtures(dir, {"l_shape_triangle_house.txt", "moved_copies.txt"});
    // A file that exists but breaks off, as opposed to missing.geojson, which is not there at all.
    dir.copy_in(fixture("formats/truncated.geojson"));
    const struct {
        // The files are part of each row, unlike in the usage test, because here the files or
        // layers themselves are at fault.
        std::vector<std::string> args;
        // Says which side is to blame, map or candidate, besides the file's name; for an output
        // that can't be written it is the path alone.
        const char* named;
    } cases[] = {
        {{"missing.geojson", "moved_copies.txt"}, "map file missing.geojson"},
        {{"l_shape_triangle_house.txt", "truncated.geojson"}, "candidate file truncated.geojson"},
        {{"l_shape_triangle_house.txt", "moved_copies.txt", "--candidate-layer", "roads"},
         "candidate file moved_copies.txt"},
        {{"l_shape_triangle_house.txt", "moved_copies.txt", "-o", "no/such/dir/out.gpkg"},
         "no/such/dir/out.gpkg"},
        {{"l_shape_triangle_house.txt", "moved_copies.txt", "-o", "no/such/dir/out.csv"},
         "no/such/dir/out.csv"},
        // Same-frame, the candidates are read while the map is; the map's
        // refusal still comes first, and the candidates' as read alone.
        {{"truncated.geojson", "truncated.geojson", "--same-frame"}, "map file truncated.geojson"},
        {{"l_shape_triangle_house.txt", "truncated.geojson", "--same-frame"}, "candidate file truncated.geojson"},
        {{"l_shape_triangle_house.txt", "moved_copies.txt", "--candidate-layer", "roads", "--same-frame"},
         "candidate file moved_copies.txt"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"match"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        SCOPED_TRACE(c.named);
        // Status 1 throughout, also for an output directory that does not exist.
        expect_one_line_refusal(tools(dir, args), 1, c.named);
    }
}

}  // namespace
