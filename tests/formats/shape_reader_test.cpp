// read_shapes across formats: the same outlines from every format OGR
// writes and from polygon text, ids as the files hold them, parts and
// holes, streams read once, and the one-line refusals of bad files.
#include "formats/shape_reader.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "common/fdmatch_error.h"
#include "ogr_scratch.h"
#include "shape_reading.h"

namespace {

using fdmatch::fdmatch_error;
using fdmatch::outline;
using fdmatch::part_choice;
using fdmatch::read_options;
using fdmatch::shape_frame;
using ogr_scratch::fixture;
using ogr_scratch::scratch_directory;

// The three outlines as every format must give them: each ring as stored
// (clockwise, as a Shapefile insists on), without its closing point.
const std::vector<outline> three_outlines = {
    {"square", {{500000, 6650000}, {500000, 6650100}, {500100, 6650100}, {500100, 6650000}}},
    {"kite", {{501000.5, 6650000.25}, {500950, 6650080}, {501000.5, 6650300.75}, {501050, 6650080}}},
    {"notch",
     {{502000, 6650000}, {502000, 6650200}, {502060, 6650200}, {502060, 6650120}, {502120, 6650120},
      {502120, 6650000}}},
};

// One row of the format table: how to get a file, how to read it and the ids to expect. The points
// are not part of the row, because each file is compared with three_outlines.
struct format_case {
    // Becomes the end of the test's name, so it must be unique in the table and hold just letters,
    // digits and underscores, as GoogleTest demands.
    const char* name;
    // Makes the file to read in `dir` (or names a committed fixture).
    std::function<std::string(const scratch_directory& dir)> make;
    // A file with a name field is read with by_name(); polygon text takes the default options,
    // which ask for no field.
    read_options options;
    // Runs parallel to three_outlines: ids[j] belongs to the outline at j, so a row needs as many
    // ids as there are outlines.
    std::vector<std::string> ids;
};

// Converts the committed GeoJSON with the given driver and returns the new file's path. The file
// lies in the caller's scratch directory, which must therefore outlive the reading.
std::string from_geojson(const scratch_directory& dir, const std::string& name, const std::string& driver) {
    const std::string path = dir.file(name);
    // A FlatGeobuf's spatial index would reorder the features.
    ogr_scratch::translate(fixture("three_outlines.geojson"), path, driver,
                           driver == "FlatGeobuf" ? std::vector<std::string>{"-lco", "SPATIAL_INDEX=NO"}
                                                  : std::vector<std::string>{});
    return path;
}

// Must stay above format_cases: both are set up at program start in the order they are defined,
// and the rows copy this list.
const std::vector<std::string> names = {"square", "kite", "notch"};

// The rows hold functions rather than paths, because the scratch directory to write in does not
// exist until a test body runs. Polygon text has no names to offer, so its ids are the positions
// 0, 1 and 2.
const format_case format_cases[] = {
    {"geojson", [](const scratch_directory&) { return fixture("three_outlines.geojson"); }, by_name(), names},
    {"shapefile", [](const scratch_directory& d) { return from_geojson(d, "three.shp", "ESRI Shapefile"); },
     by_name(), names},
    {"geopackage", [](const scratch_directory& d) { return from_geojson(d, "three.gpkg", "GPKG"); }, by_name(),
     names},
    {"flatgeobuf", [](const scratch_directory& d) { return from_geojson(d, "three.fgb", "FlatGeobuf"); },
     by_name(), names},
    {"gml", [](const scratch_directory& d) { return from_geojson(d, "three.gml", "GML"); }, by_name(), names},
    // A folder of Shapefiles is one data source, its files the layers.
    {"shapefile_folder", [](const scratch_directory& d) { return from_geojson(d, "folder", "ESRI Shapefile"); },
     by_name(), names},
    {"wkt_csv", [](const scratch_directory&) { return fixture("three_outlines.csv"); }, by_name(), names},
    {"polygon_text", [](const scratch_directory&) { return fixture("three_outlines.txt"); }, read_options{},
     {"0", "1", "2"}},
};

class each_format : public ::testing::TestWithParam<format_case> {};

// Coordinates are compared with exact equality, so a format that rounded on the way would fail.
// The fractions used, such as 0.25 and 0.75, are exact in binary. The square must come back with 4
// points; a reader that kept the closing point would give 5.
TEST_P(each_format, gives_the_same_points_in_file_order_with_the_ids_it_holds) {
    const format_case& c = GetParam();
    scratch_directory dir;
    const read_result read = read_all(c.make(dir), c.options);
    // Ends the test on a wrong count, since the loop below indexes the shapes, frames and ids by
    // the length of three_outlines.
    ASSERT_EQ(read.shapes.size(), three_outlines.size());
    EXPECT_EQ(read.summary.shapes, three_outlines.size());
    EXPECT_EQ(read.summary.skipped, 0u);
    for (std::size_t j = 0; j < three_outlines.size(); ++j) {
        EXPECT_EQ(read.shapes[j].id, c.ids[j]);
        EXPECT_FALSE(read.frames[j].local) << "a projected or planar layer is taken as it is";
        // Stops here for the same reason: the inner loop indexes the points read by the expected
        // count.
        ASSERT_EQ(read.shapes[j].points.size(), three_outlines[j].points.size()) << c.ids[j];
        for (std::size_t i = 0; i < three_outlines[j].points.size(); ++i) {
            EXPECT_EQ(read.shapes[j].points[i].x, three_outlines[j].points[i].x) << c.ids[j] << " point " << i;
            EXPECT_EQ(read.shapes[j].points[i].y, three_outlines[j].points[i].y) << c.ids[j] << " point " << i;
        }
    }
}

// The last argument names each test after its row; without it GoogleTest would number them, and a
// failure would not tell the format.
INSTANTIATE_TEST_SUITE_P(formats, each_format, ::testing::ValuesIn(format_cases),
                         [](const ::testing::TestParamInfo<format_case>& param_info) { return param_info.param.name; });

// With no id field set, the id is the feature's own number written as text. The third GeoJSON
// feature having id 2 shows a count from 0, while the first GeoPackage feature has id 1.
TEST(read_shapes, defaults_to_the_feature_id_as_the_driver_numbers_it) {
    scratch_directory dir;
    // GeoJSON without ids and Shapefiles count from 0, GeoPackages from 1.
    EXPECT_EQ(read_all(fixture("three_outlines.geojson"), {}).shapes[2].id, "2");
    EXPECT_EQ(read_all(from_geojson(dir, "three.shp", "ESRI Shapefile"), {}).shapes[0].id, "0");
    EXPECT_EQ(read_all(from_geojson(dir, "three.gpkg", "GPKG"), {}).shapes[0].id, "1");
}

// Reads one CSV twice, without and with a named encoding. The bytes E9 and EF are letters in
// ISO-8859-1 but malformed UTF-8 where they stand here; C3 AE is a valid UTF-8 pair.
TEST(read_shapes, repairs_ids_that_are_not_utf8_once_and_notes_how_many_unless_their_encoding_is_named) {
    scratch_directory dir;
    // The quotes keep the commas between the points from splitting the CSV field.
    const std::string ring = "\"POLYGON((1000 1000,1003 1000,1003 1001,1000 1002,1000 1000))\"";
    // A hex escape takes in as many hex digits as follow it, so the character after each one here
    // must not be a digit or a letter from a to f.
    dir.write("ids.csv", "WKT,id\n" + ring + ",caf\xE9\n" + ring + ",na\xEFve\n" + ring + ",\xC3\xAEle\n");
    struct encoding_case {
        std::vector<std::string> open_options;
        std::vector<std::string> ids;
        std::size_t repaired;
    };
    // Unnamed, the two bad bytes each become EF BF BD, the replacement character, and the third id
    // passes unchanged: 2 repairs. Named as ISO-8859-1, each byte is a character of its own, so C3
    // AE turns into C3 83 C2 AE and nothing counts as repaired.
    const encoding_case cases[] = {
        {{}, {"caf\xEF\xBF\xBD", "na\xEF\xBF\xBDve", "\xC3\xAEle"}, 2},
        // The CSV driver takes no ENCODING of its own: the reader decodes.
        {{"ENCODING=ISO-8859-1"}, {"caf\xC3\xA9", "na\xC3\xAFve", "\xC3\x83\xC2\xAEle"}, 0},
    };
    for (const encoding_case& c : cases) {
        // The number of open options, 0 or 1, tells in a failure message which of the two cases
        // was running.
        SCOPED_TRACE(c.open_options.size());
        read_options options = by_name();
        options.id_field = "id";
        options.open_options = c.open_options;
        // Declared inside the loop so that the second case starts with no notes from the first.
        std::vector<std::string> notes;
        options.note = [&](const std::string& line) { notes.push_back(line); };
        const read_result read = read_all(dir.file("ids.csv"), options);
        std::vector<std::string> ids;
        for (const outline& shape : read.shapes) ids.push_back(shape.id);
        EXPECT_EQ(ids, c.ids);
        EXPECT_EQ(read.summary.repaired_ids, c.repaired);
        std::size_t repair_notes = 0;
        // The comparison adds 1 for a matching note and 0 for another, so unrelated notes do not
        // disturb the count.
        for (const std::string& note : notes) repair_notes += note.find("not valid UTF-8") != std::string::npos;
        // Two repaired ids still give a single note, not one for each id.
        EXPECT_EQ(repair_notes, c.repaired > 0 ? 1u : 0u);
    }
}

// The layer takes the file's name without its extension. The GeoJSON carries a projected system of
// its own, whereas the CSV and the polygon text have none, and their crs must be empty rather than
// a guess.
TEST(read_shapes, reports_the_layer_and_its_coordinate_system) {
    const read_result read = read_all(fixture("three_outlines.geojson"), by_name());
    EXPECT_EQ(read.summary.layer, "three_outlines");
    EXPECT_EQ(read.summary.crs.name(), "WGS 84 / UTM zone 33N");
    EXPECT_FALSE(read.summary.crs.is_geographic());
    EXPECT_TRUE(read_all(fixture("three_outlines.csv"), by_name()).summary.crs.empty());
    EXPECT_TRUE(read_all(fixture("three_outlines.txt"), {}).summary.crs.empty());
}

// Five features go in: three give a shape each and two are skipped. Point counts leave out the
// closing point, so the holed feature's 4 points are a quadrilateral and the collection's 3 a
// triangle.
TEST(read_shapes, takes_the_largest_part_and_skips_features_without_a_polygon) {
    const read_result read = read_all(fixture("parts_holes_and_lines.geojson"), by_name());
    ASSERT_EQ(read.shapes.size(), 3u);
    EXPECT_EQ(read.summary.skipped, 2u) << "the line and the empty geometry";
    EXPECT_EQ(read.shapes[0].id, "islands");
    EXPECT_EQ(read.shapes[0].points.front().x, 10.0) << "the 2 x 2 part, not the first";
    EXPECT_EQ(read.shapes[1].id, "holed");
    EXPECT_EQ(read.shapes[1].points.size(), 4u) << "the outer ring only";
    EXPECT_EQ(read.shapes[2].id, "mixed");
    EXPECT_EQ(read.shapes[2].points.size(), 3u) << "the polygon of the collection";
}

// The index is added even where a feature has one polygon, as in holed#0, so the form of an id
// does not depend on the number of parts. Features without a polygon add nothing to the list.
TEST(read_shapes, makes_every_part_a_shape_with_its_index_when_asked) {
    read_options options = by_name();
    options.parts = part_choice::all;
    const read_result read = read_all(fixture("parts_holes_and_lines.geojson"), options);
    std::vector<std::string> ids;
    for (const outline& shape : read.shapes) ids.push_back(shape.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"islands#0", "islands#1", "islands#2", "holed#0", "mixed#0"}));
    // Position 2 is islands#2, whose first x is 20; the part chosen by default in the test above
    // starts at 10.
    EXPECT_EQ(read.shapes[2].points.front().x, 20.0);
}

// Both options must work for this to pass: the wrong layer would show in summary.layer, and an
// ignored filter would leave three shapes instead of two.
TEST(read_shapes, reads_the_named_layer_and_applies_the_attribute_filter) {
    scratch_directory dir;
    const std::string path = dir.file("two_layers.gpkg");
    ogr_scratch::translate(fixture("three_outlines.geojson"), path, "GPKG", {"-nln", "first"});
    // The -update flag adds a layer to the GeoPackage just written. The type GEOMETRY lets one
    // layer hold the lines, polygons and collections that this fixture mixes.
    ogr_scratch::translate(fixture("parts_holes_and_lines.geojson"), path, "GPKG",
                           {"-update", "-nln", "second", "-nlt", "GEOMETRY"});
    read_options options = by_name();
    options.layer = "second";
    options.where = "name <> 'islands'";
    const read_result read = read_all(path, options);
    EXPECT_EQ(read.summary.layer, "second");
    ASSERT_EQ(read.shapes.size(), 2u);
    EXPECT_EQ(read.shapes[0].id, "holed");
}

// A pipe gives its bytes once and cannot be rewound, so the reader has to tell the format and read
// the shapes from a single pass over the data.
TEST(read_shapes, reads_a_fifo_once_whatever_its_format) {
    scratch_directory dir;
    const struct {
        const char* name;
        read_options options;
    } sources[] = {{"three_outlines.geojson", by_name()}, {"three_outlines.txt", read_options{}}};
    for (const auto& source : sources) {
        // A plain name, not a structured binding, so the writer's lambda
        // may capture it (C++17 does not capture bindings).
        const char* const name = source.name;
        // The prefix goes in front so that the pipe keeps the extension .geojson or .txt.
        const std::string fifo = dir.file(std::string("pipe_") + name);
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        // Opening a pipe blocks until its other end is opened too, so writing and reading need a
        // thread each; done in turn on one thread, they would wait for ever.
        std::thread writer([&] {
            std::ifstream in(fixture(name), std::ios::binary);
            std::ofstream out(fifo, std::ios::binary);
            out << in.rdbuf();
        });
        const read_result read = read_all(fifo, source.options);
        writer.join();
        ASSERT_EQ(read.shapes.size(), 3u) << name;
        // The kite's third point lies well inside the file, which shows that the bytes after the
        // start arrived in place.
        EXPECT_EQ(read.shapes[1].points[2].y, 6650300.75) << name;
    }
}

// Standard input, as `-`: a CSV that reaches OGR without its extension
// still finds the CSV driver, and messages call the file standard input.
TEST(read_shapes, reads_standard_input_as_dash) {
    // Keeps a duplicate of the process's standard input, as the freopen calls below replace it and
    // other tests run in the same process.
    std::FILE* saved = ::fdopen(::dup(0), "rb");
    ASSERT_NE(std::freopen(fixture("three_outlines.csv").c_str(), "rb", stdin), nullptr);
    const read_result read = read_all("-", by_name());
    ASSERT_EQ(read.shapes.size(), 3u);
    EXPECT_EQ(read.shapes[2].id, "notch");

    ASSERT_NE(std::freopen(fixture("truncated.geojson").c_str(), "rb", stdin), nullptr);
    read_options options;
    // The role opens the message as "error in candidate file", followed by the words standard
    // input where a path would otherwise stand.
    options.role = "candidate file";
    try {
        read_all("-", options);
        // Records the failure without returning, unlike FAIL, so that standard input is still put
        // back below.
        ADD_FAILURE() << "accepted";
    } catch (const fdmatch_error& e) {
        const std::string message = e.what();
        EXPECT_EQ(message.rfind("error in candidate file standard input: ", 0), 0u) << message;
        EXPECT_EQ(message.find("fdmatch-input"), std::string::npos) << "no temporary name: " << message;
    }
    ::dup2(::fileno(saved), 0);
    // Closes the duplicate along with its stream. Descriptor 0 stays open, because dup2 has made
    // it a reference of its own to the same file.
    std::fclose(saved);
}

// One refusal: the file to make, the options to read it with and two pieces of the expected
// message. The role is not set here, since the test gives the same one to each row.
struct bad_case {
    const char* name;
    std::function<std::string(const scratch_directory& dir)> make;
    read_options options;
    std::string message_start;  // after "error ... candidate file PATH"
    std::string message_part;   // somewhere in the rest
};

// Builds a row's options in place: it starts from by_name() and lets the given function change
// them. Setting the layer to roads, for example, leaves the id field at name.
read_options with(std::function<void(read_options&)> change) {
    read_options options = by_name();
    change(options);
    return options;
}

std::string committed(const char* name) { return fixture(name); }

// Texts that OGR words itself are matched by a short piece, the reader's own by a longer one. A
// part that begins with a colon also pins down that the reason follows the path directly.
const bad_case bad_cases[] = {
    {"truncated_geojson", [](const scratch_directory&) { return committed("truncated.geojson"); }, by_name(),
     "error in", "Unterminated"},
    {"shapefile_without_shx",
     [](const scratch_directory& d) {
         // A Shapefile is a set of files sharing a stem. The index is deleted after the
         // conversion, and as the path ends in .shp, finding .shx in the message proves that the
         // reason names the lost file.
         const std::string path = from_geojson(d, "lost.shp", "ESRI Shapefile");
         std::remove(d.file("lost.shx").c_str());
         return path;
     },
     by_name(), "error in", ".shx"},
    {"unknown_layer", [](const scratch_directory&) { return committed("three_outlines.geojson"); },
     with([](read_options& o) { o.layer = "roads"; }), "error in",
     "no layer named 'roads' (its layers: 'three_outlines')"},
    {"unknown_id_field", [](const scratch_directory&) { return committed("three_outlines.geojson"); },
     with([](read_options& o) { o.id_field = "label"; }), "error in",
     "layer 'three_outlines' has no field named 'label' (its fields: 'name')"},
    {"geometry_collection_of_lines",
     [](const scratch_directory&) { return committed("collection_of_lines.geojson"); }, by_name(), "error in",
     "no polygon in layer 'collection_of_lines' (1 feature, none with a polygon geometry)"},
    {"filter_that_passes_nothing", [](const scratch_directory&) { return committed("three_outlines.geojson"); },
     with([](read_options& o) { o.where = "name = 'circle'"; }), "error in",
     "no polygon in layer 'three_outlines' (0 features passing the filter)"},
    {"filter_that_does_not_parse", [](const scratch_directory&) { return committed("three_outlines.geojson"); },
     with([](read_options& o) { o.where = "name = = 1"; }), "error in", "the filter 'name = = 1' is refused: "},
    {"csv_of_points_with_a_header",
     [](const scratch_directory&) { return committed("points_with_header.csv"); }, read_options{}, "error in",
     "no polygon in layer 'points_with_header' (4 features, none with a polygon geometry)"},
    {"missing_file", [](const scratch_directory& d) { return d.file("absent.geojson"); }, by_name(),
     "error opening", ": No such file or directory"},
    {"empty_file",
     [](const scratch_directory& d) {
         // Opening the stream for writing creates the file with no bytes in it. The .gpkg
         // extension must not lead to a complaint about a broken GeoPackage; the message has to
         // say that the file is empty.
         std::ofstream(d.file("empty.gpkg")).flush();
         return d.file("empty.gpkg");
     },
     by_name(), "error in", ": the file is empty"},
    {"not_a_vector_file", [](const scratch_directory&) { return committed("not_a_vector_file.bin"); }, by_name(),
     "error in", "not recognized"},
    {"polygon_text_asked_for_a_layer", [](const scratch_directory&) { return committed("three_outlines.txt"); },
     with([](read_options& o) {
         // The options start from by_name(), so the id field is cleared to leave the layer as the
         // one thing asked of the polygon text.
         o.id_field.clear();
         o.layer = "first";
     }),
     "error in", "polygon text has no layer named 'first'"},
    {"polygon_text_of_no_polygons", [](const scratch_directory&) { return committed("text/zero_polygons.txt"); },
     read_options{}, "error in", "no polygon in it (its count is 0)"},
};

class bad_file : public ::testing::TestWithParam<bad_case> {};

TEST_P(bad_file, is_refused_with_one_line_naming_the_file_and_what_is_wrong) {
    const bad_case& c = GetParam();
    scratch_directory dir;
    const std::string path = c.make(dir);
    read_options options = c.options;
    options.role = "candidate file";
    int handed_over = 0;
    try {
        fdmatch::read_shapes(path, options, [&](outline&, const shape_frame&) { ++handed_over; });
        FAIL() << "accepted";
    } catch (const fdmatch_error& e) {
        const std::string message = e.what();
        const std::string start = c.message_start + " candidate file " + path + ": ";
        // Searching backwards from position 0 can match just at the start, so this tests for a
        // prefix.
        EXPECT_EQ(message.rfind(c.message_start + " candidate file " + path, 0), 0u) << message;
        EXPECT_NE(message.find(c.message_part), std::string::npos) << message;
        // The first line break must be the last character, which rules out both a message of
        // several lines and one without a final break.
        EXPECT_EQ(message.find('\n'), message.size() - 1) << "one line: " << message;
        EXPECT_EQ(e.exit_status(), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(files, bad_file, ::testing::ValuesIn(bad_cases),
                         [](const ::testing::TestParamInfo<bad_case>& param_info) { return param_info.param.name; });

// Every reader keeps its own GDAL objects and error handler: threads
// reading at once, some of them refused, get what each alone would.
TEST(read_shapes, gives_each_of_many_threads_its_own_answer) {
    // Read before a thread starts, this is the answer that the threads' results are compared with.
    const read_result alone = read_all(fixture("parts_holes_and_lines.geojson"), by_name());
    std::vector<std::thread> threads;
    // One counter per thread, written by that thread alone, so no lock is needed. The elements are
    // int because a vector of bool packs its values into shared bytes.
    std::vector<int> agreed(8, 0);
    // Each thread takes its own copy of t, since the loop goes on changing the variable while the
    // threads run.
    for (std::size_t t = 0; t < agreed.size(); ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 5; ++round) {
                // Odd threads read the truncated file and count the refusals, even ones read the
                // good file, so failing and succeeding reads overlap. A truncated file that was
                // accepted adds nothing and leaves the count below 5.
                if (t % 2 == 1) {
                    try {
                        read_all(fixture("truncated.geojson"), by_name());
                    } catch (const fdmatch_error& e) {
                        if (std::string(e.what()).find("Unterminated") != std::string::npos) ++agreed[t];
                    }
                    continue;
                }
                const read_result read = read_all(fixture("parts_holes_and_lines.geojson"), by_name());
                if (read.shapes.size() == alone.shapes.size() && read.shapes[0].points.front().x == 10.0 &&
                    read.summary.skipped == 2)
                    ++agreed[t];
            }
        });
    for (std::thread& thread : threads) thread.join();
    // The counters are checked on the main thread after all joins, when no thread can still be
    // writing them.
    for (std::size_t t = 0; t < agreed.size(); ++t) EXPECT_EQ(agreed[t], 5) << "thread " << t;
}

// Nothing ever writes to this pipe, so an answer found by opening it in the usual blocking way
// would hang the test.
TEST(can_read_again, holds_for_regular_files_only) {
    scratch_directory dir;
    const std::string fifo = dir.file("pipe");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_TRUE(fdmatch::can_read_again(fixture("three_outlines.txt")));
    EXPECT_FALSE(fdmatch::can_read_again("-"));
    EXPECT_FALSE(fdmatch::can_read_again(fifo));
}

}  // namespace

namespace {

// What the caller's polygon text reader saw: the lines handed over and the
// label to name the file by.
struct text_handed_over {
    // Tells a handler that was given an empty file, true with no lines, from one that was not
    // called at all.
    bool called = false;
    std::vector<std::string> lines;
    std::string label;
};

// Does what read_all does, but also passes a handler for polygon text. It does not reset text, so
// the caller must hand in a fresh one for each read.
read_result read_with_text_handler(const std::string& path, const read_options& options, text_handed_over& text) {
    read_result result;
    result.summary = fdmatch::read_shapes(
        path, options,
        [&](outline& shape, const shape_frame& frame) {
            result.shapes.push_back(std::move(shape));
            result.frames.push_back(frame);
        },
        [&](fdmatch::line_reader& lines, const std::string& label) {
            text.called = true;
            text.label = label;
            // Each view is copied into a string at once, so the lines kept do not depend on the
            // reader's own storage.
            std::string_view line;
            while (lines.next(line)) text.lines.emplace_back(line);
        });
    return result;
}

// With a handler, an empty file is handed over as text with no lines, whereas without one it is
// refused, as the empty_file row above shows. For text the shape callback is not used and the
// summary counts 0 shapes.
TEST(shape_reader, a_text_handler_reads_polygon_text_and_empty_files_and_ogr_the_rest) {
    scratch_directory dir;
    const std::string empty = dir.file("empty.txt");
    std::ofstream(empty).close();
    const struct {
        std::string path;
        bool as_text;
        std::size_t first_lines;  // lines or shapes
    } cases[] = {
        {fixture("three_outlines.txt"), true, 19},
        {empty, true, 0},
        {fixture("three_outlines.geojson"), false, 3},
    };
    for (const auto& c : cases) {
        text_handed_over text;
        read_options options;
        options.role = "map file";
        const read_result read = read_with_text_handler(c.path, options, text);
        EXPECT_EQ(text.called, c.as_text) << c.path;
        if (c.as_text) {
            EXPECT_EQ(text.lines.size(), c.first_lines) << c.path;
            // The label joins the role and the path, the same words that a refusal uses to name
            // the file.
            EXPECT_EQ(text.label, "map file " + c.path);
            EXPECT_TRUE(read.shapes.empty()) << c.path;
            EXPECT_EQ(read.summary.shapes, 0u) << c.path;
        } else {
            EXPECT_EQ(read.shapes.size(), c.first_lines) << c.path;
        }
    }
    // The options polygon text can't honour are refused before the handler
    // sees a line.
    text_handed_over text;
    // The loop above accepts this same file, so the layer is what brings about the refusal.
    read_options with_layer;
    with_layer.layer = "roads";
    EXPECT_THROW(read_with_text_handler(fixture("three_outlines.txt"), with_layer, text), fdmatch_error);
    EXPECT_FALSE(text.called);
}

}  // namespace
