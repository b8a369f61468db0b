// fdmatch-tools match -o never loses a file: an output that is any file of
// an input (a Shapefile's sidecars in any letter case, a folder's members)
// or a directory is refused, an existing file is replaced only when asked,
// a GeoPackage keeps its other layers, and a write that fails leaves every
// file as it was.
#include <gtest/gtest.h>

#include <gdal.h>
#include <cpl_conv.h>
#include <ogr_api.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "formats/ogr_scratch.h"
#include "tools/tools_run.h"

using namespace tools_run;

namespace {

// The tests count on three features here: a layer made from this fixture, or by matching
// candidates from it, is expected to hold exactly three. The last lines of the shared-id test also
// rely on their order, which is square, kite, notch.
const std::string three_outlines = std::string(FDMATCH_FIXTURES) + "/formats/three_outlines.geojson";

// Every file under the scratch directory with its bytes: a refused or
// failed run must leave all of it as it was, and no temporary file behind.
std::map<std::string, std::string> snapshot(const scratch_directory& dir) {
    // Keys are paths relative to the scratch directory, and the map sorts them, so two snapshots
    // compare equal whatever order the directory is walked in. A directory gets a marker for its
    // content, so that making or removing an empty one shows too. The named pipe gets the same
    // marker without being read, since opening a pipe that nobody writes to would block.
    std::map<std::string, std::string> files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(dir.path()))
        files[fs::relative(entry.path(), dir.path()).string()] =
            entry.is_regular_file() ? read_file(entry.path()) : std::string("<directory>");
    return files;
}

// Names come back in the dataset's own order, which one test compares exactly. A file that cannot
// be opened gives an empty list, so a caller sees it as missing layers and not as an error.
std::vector<std::string> layer_names(const std::string& path) {
    GDALAllRegister();
    std::vector<std::string> names;
    GDALDatasetH ds = GDALOpenEx(path.c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
    if (ds == nullptr) return names;
    // Each name is copied into a string while the dataset is open; the pointer GDAL returns
    // belongs to the layer and is gone after the close.
    for (int i = 0; i < GDALDatasetGetLayerCount(ds); ++i)
        names.push_back(OGR_L_GetName(GDALDatasetGetLayer(ds, i)));
    GDALClose(ds);
    return names;
}

// Each feature of a layer as WKT with its first field, so a layer kept is
// seen to be kept whole.
std::vector<std::string> layer_features(const std::string& path, const std::string& layer_name) {
    GDALAllRegister();
    std::vector<std::string> features;
    GDALDatasetH ds = GDALOpenEx(path.c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
    // An unreadable file and an empty layer look the same to the caller. Two failed reads would
    // therefore compare equal, so a test has to check the count as well before it trusts a
    // comparison.
    if (ds == nullptr) return features;
    // An empty layer name means the first layer, for outputs such as a Shapefile or KML file where
    // the test does not care what the layer is called.
    OGRLayerH layer = layer_name.empty() ? GDALDatasetGetLayer(ds, 0)
                                         : GDALDatasetGetLayerByName(ds, layer_name.c_str());
    OGRFeatureH feature;
    // A layer name that is not found leaves the layer null, and the loop then yields no features.
    // Each feature returned belongs to this function and has to be destroyed.
    while (layer != nullptr && (feature = OGR_L_GetNextFeature(layer)) != nullptr) {
        char* wkt = nullptr;
        // The geometry is borrowed from the feature and must not be freed here. Only the WKT text
        // is ours: it is copied into the string first, then released with CPLFree, which accepts
        // null for a feature without geometry.
        OGRGeometryH geometry = OGR_F_GetGeometryRef(feature);
        if (geometry != nullptr) OGR_G_ExportToWkt(geometry, &wkt);
        features.push_back(std::string(OGR_F_GetFieldAsString(feature, 0)) + " " + (wkt ? wkt : "EMPTY"));
        CPLFree(wkt);
        OGR_F_Destroy(feature);
    }
    GDALClose(ds);
    return features;
}

// Inputs and outputs as a GIS user keeps them side by side: a map and a
// candidate Shapefile, a folder of Shapefiles, a directory named like a
// Shapefile, a GeoPackage of two layers and a GeoJSON from an earlier run.
void lay_out_files(const scratch_directory& dir) {
    // The order of steps matters: a folder has to exist before Shapefiles are written into it, and
    // layer b can only be added once two.gpkg exists.
    ogr_scratch::translate(three_outlines, dir.file("map.shp"), "ESRI Shapefile");
    ogr_scratch::translate(three_outlines, dir.file("c.shp"), "ESRI Shapefile");
    fs::create_directory(dir.path() / "folder");
    ogr_scratch::translate(three_outlines, dir.file("folder/m.shp"), "ESRI Shapefile");
    ogr_scratch::translate(three_outlines, dir.file("folder/n.shp"), "ESRI Shapefile");
    // This directory stays empty. It has the name of a valid Shapefile output, so only a look at
    // the disk, and not at the extension, can refuse it.
    fs::create_directory(dir.path() / "dir.shp");
    ogr_scratch::translate(three_outlines, dir.file("two.gpkg"), "GPKG", {"-nln", "a"});
    // With -update the existing GeoPackage is opened and gains layer b beside a; without it the
    // second call would not add to the file.
    ogr_scratch::translate(three_outlines, dir.file("two.gpkg"), "GPKG", {"-update", "-nln", "b"});
    dir.copy_in(three_outlines, "old.geojson");
}

struct clash_case {
    std::vector<std::string> args;  // after "match"
    // In the table below, 2 goes with a command line that is refused for what it names: an input's
    // file, an unknown extension or an unfit --output-layer. 1 goes with something already on disk
    // that stands in the way, such as a directory, a pipe, a file or a layer.
    int status;
    const char* said;  // a phrase of the one line on standard error
};

// All cases share one scratch directory. That works because each refusal must leave it unchanged,
// so every case starts from the same files as the first.
TEST(match_output_safety, refuses_every_output_over_an_input_or_an_existing_file_and_changes_nothing) {
    // An output that touches an input is refused even with --overwrite, as the MAP.SHP row shows,
    // while an existing file or layer is refused for want of that option. A name is enough to
    // clash: folder/new.shp is not laid out, yet it lies in an input folder. The row with
    // ./folder/../folder shows that paths have to be resolved and not compared as text. The
    // two.gpkg input is refused although layer z would be new in it.
    const clash_case cases[] = {
        {{"map.shp", "c.shp", "-o", "c.shp"}, 2, "the output file c.shp is the input c.shp; name another output"},
        {{"map.shp", "c.shp", "-o", "./c.shp"}, 2, "is the input c.shp"},
        {{"map.shp", "c.shp", "-o", "c.SHP"}, 2, "the output file c.SHP is a file of the candidate file c.shp"},
        {{"map.shp", "c.shp", "-o", "C.Shp"}, 2, "is a file of the candidate file c.shp"},
        {{"map.shp", "c.shp", "-o", "c.dbf"}, 2, "is a file of the candidate file c.shp"},
        {{"map.shp", "c.shp", "-o", "c.DBF"}, 2, "is a file of the candidate file c.shp"},
        {{"map.shp", "c.shp", "-o", "c.shx"}, 2, "is a file of the candidate file c.shp"},
        {{"map.shp", "c.shp", "-o", "C.SHX"}, 2, "is a file of the candidate file c.shp"},
        {{"map.shp", "c.shp", "-o", "c.prj"}, 2, "is a file of the candidate file c.shp"},
        {{"map.shp", "c.shp", "-o", "c.cpg"}, 2, "is a file of the candidate file c.shp"},
        {{"map.shp", "c.shp", "-o", "c.qix"}, 2, "is a file of the candidate file c.shp"},
        {{"map.shp", "c.shp", "-o", "c.sbn"}, 2, "is a file of the candidate file c.shp"},
        {{"map.shp", "c.shp", "-o", "c.shp.xml"}, 2, "is a file of the candidate file c.shp"},
        {{"map.shp", "c.shp", "-o", "MAP.SHP", "--overwrite"}, 2, "is a file of the map file map.shp"},
        {{"map.dbf", "c.shp", "-o", "map.shp"}, 2, "is a file of the map file map.dbf"},
        {{"folder", "c.shp", "-o", "folder/m.shp"}, 2, "lies in the folder folder, the map file"},
        {{"folder", "c.shp", "-o", "folder/new.shp"}, 2, "lies in the folder folder, the map file"},
        {{"folder", "c.shp", "-o", "./folder/../folder/new.csv"}, 2, "lies in the folder folder"},
        {{"map.shp", "folder", "-o", "folder/n.dbf"}, 2, "lies in the folder folder, the candidate file"},
        {{"two.gpkg", "c.shp", "-o", "two.gpkg", "--output-layer", "z"}, 2, "is the input two.gpkg"},
        {{"map.shp", "c.shp", "-o", "dir.shp"}, 1, "error creating output file dir.shp: it is a directory"},
        {{"map.shp", "c.shp", "-o", "dir.shp", "--overwrite"}, 1, "it is a directory"},
        {{"map.shp", "c.shp", "-o", "folder"}, 1, "error creating output file folder: it is a directory"},
        {{"map.shp", "c.shp", "-o", "two.gpkg", "--output-layer", "a"}, 1,
         "error creating output file two.gpkg: it holds a layer named 'a' already; --overwrite replaces that layer"},
        {{"map.shp", "c.shp", "-o", "old.geojson"}, 1,
         "error creating output file old.geojson: it exists; --overwrite replaces it"},
        {{"map.shp", "c.shp", "-o", "pipe.geojson", "--overwrite"}, 1,
         "error creating output file pipe.geojson: it is not a regular file"},
        {{"map.shp", "c.shp", "-o", "folder2/m.dbf"}, 2, "has an extension of no format written"},
        {{"map.shp", "c.shp", "-o", "out.txt"}, 2, "has an extension of no format written"},
        {{"map.shp", "c.shp", "-o", "out.csv", "--output-layer", "x"}, 2, "--output-layer"},
        {{"map.shp", "c.shp", "-o", "out.shp", "--output-layer", "x"}, 2, "a Shapefile's layer is named after its file"},
    };
    scratch_directory dir;
    lay_out_files(dir);
    // A stray sidecar is a file of the set an output would write.
    dir.write("stray.dbf", "old table");
    // The pipe exists but is neither a regular file nor a directory, so --overwrite must not
    // replace it. It has to be made before the snapshot, or the first comparison would find an
    // extra entry.
    ASSERT_EQ(::mkfifo(dir.file("pipe.geojson").c_str(), 0600), 0);
    const std::map<std::string, std::string> before = snapshot(dir);
    for (const clash_case& c : cases) {
        std::vector<std::string> args = {"match"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        // The label repeats the command line, so a failed check says which row of the table it
        // came from.
        std::string label = "match";
        for (const std::string& a : c.args) label += " " + a;
        SCOPED_TRACE(label);
        const run_result run = tools(dir, args);
        EXPECT_EQ(run.exit_status, c.status);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(split(run.err, '\n').size(), 1u) << run.err;
        EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
        // Each message has to offer a way out, either an option, found by its two dashes, or the
        // advice to name something else. For the first row it is "name another output" that
        // satisfies this.
        EXPECT_TRUE(run.err.find("--") != std::string::npos || run.err.find("name ") != std::string::npos)
            << "says what to do: " << run.err;
        // Comparing inside EXPECT_TRUE keeps the bytes of every file out of the failure text,
        // which EXPECT_EQ would print.
        EXPECT_TRUE(snapshot(dir) == before) << "every input and existing output as it was";
    }
    // stray.shp itself does not exist; only its table does. The whole message is compared here,
    // because it must name the sidecar that is in the way and not the output that was asked for.
    const run_result stray = tools(dir, {"match", "map.shp", "c.shp", "-o", "stray.shp"});
    EXPECT_EQ(stray.exit_status, 1);
    EXPECT_EQ(stray.err, "error creating output file stray.shp: stray.dbf exists; --overwrite replaces it\n");
    EXPECT_TRUE(snapshot(dir) == before);
}

TEST(match_output_safety, adds_a_layer_to_an_existing_geopackage_and_keeps_its_other_layers) {
    scratch_directory dir;
    lay_out_files(dir);
    const std::vector<std::string> a = layer_features(dir.file("two.gpkg"), "a");
    const std::vector<std::string> b = layer_features(dir.file("two.gpkg"), "b");
    // Guards the comparisons below: had the read failed, an empty list before and an empty list
    // after would pass as a layer kept.
    ASSERT_EQ(a.size(), 3u);
    const std::map<std::string, std::string> inputs_before = snapshot(dir);

    // No --overwrite is needed, since no layer called "two" exists yet. Without --output-layer the
    // new layer takes its name from the file, and it is expected after the layers already there.
    ASSERT_EQ(tools(dir, {"match", "map.shp", "c.shp", "-o", "two.gpkg"}).exit_status, 0);
    EXPECT_EQ(layer_names(dir.file("two.gpkg")), (std::vector<std::string>{"a", "b", "two"}));
    EXPECT_EQ(layer_features(dir.file("two.gpkg"), "a"), a);
    EXPECT_EQ(layer_features(dir.file("two.gpkg"), "b"), b);
    EXPECT_EQ(layer_features(dir.file("two.gpkg"), "two").size(), 3u);

    ASSERT_EQ(tools(dir, {"match", "map.shp", "c.shp", "-o", "two.gpkg", "--output-layer", "found"}).exit_status, 0);
    EXPECT_EQ(layer_names(dir.file("two.gpkg")), (std::vector<std::string>{"a", "b", "two", "found"}));

    const run_result replaced =
        tools(dir, {"match", "map.shp", "c.shp", "-o", "two.gpkg", "--output-layer", "a", "--overwrite"});
    ASSERT_EQ(replaced.exit_status, 0) << replaced.err;
    // Replacing a layer may change its place in the file, so the names are checked as a set: four
    // in all, with each expected name among them.
    const std::vector<std::string> names = layer_names(dir.file("two.gpkg"));
    EXPECT_EQ(names.size(), 4u);
    for (const char* name : {"a", "b", "two", "found"})
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
    EXPECT_EQ(layer_features(dir.file("two.gpkg"), "b"), b) << "the layer not named is kept";
    const std::vector<std::string> new_a = layer_features(dir.file("two.gpkg"), "a");
    ASSERT_EQ(new_a.size(), 3u);
    EXPECT_NE(new_a, a) << "the named layer is the matches now";

    // The inputs were never touched.
    std::map<std::string, std::string> inputs_after = snapshot(dir);
    // The GeoPackage is the one file meant to change, so it is taken out of both snapshots. What
    // remains must match exactly, which also catches a temporary file left in the directory.
    inputs_after.erase("two.gpkg");
    std::map<std::string, std::string> expected = inputs_before;
    expected.erase("two.gpkg");
    EXPECT_EQ(inputs_after, expected);
}

TEST(match_output_safety, replaces_an_existing_file_only_with_overwrite) {
    scratch_directory dir;
    lay_out_files(dir);
    // The first run needs no --overwrite because nothing called out exists. It provides the old
    // Shapefile that the next two runs meet.
    ASSERT_EQ(tools(dir, {"match", "map.shp", "c.shp", "-o", "out.shp"}).exit_status, 0);
    // The Shapefile driver uses a .qix file as the spatial index of the .shp beside it. One left
    // from the old layer would point at the wrong shapes, so replacing the Shapefile has to remove
    // it.
    dir.write("out.qix", "an index of the old layer");
    const run_result refused = tools(dir, {"match", "map.shp", "c.shp", "-o", "out.shp"});
    EXPECT_EQ(refused.exit_status, 1);
    EXPECT_EQ(refused.err, "error creating output file out.shp: it exists; --overwrite replaces it\n");
    const run_result replaced = tools(dir, {"match", "map.shp", "c.shp", "-o", "out.shp", "--overwrite"});
    ASSERT_EQ(replaced.exit_status, 0) << replaced.err;
    EXPECT_EQ(layer_features(dir.file("out.shp"), "").size(), 3u);
    EXPECT_FALSE(fs::exists(dir.path() / "out.qix")) << "an index of the old file would describe another";

    // Tables replace an existing file as they always have.
    dir.write("out.csv", "old\n");
    ASSERT_EQ(tools(dir, {"match", "map.shp", "c.shp", "-o", "out.csv"}).exit_status, 0);
    // Searching backwards from position 0 can match only at the start of the text, so this tests
    // for the header as a prefix and shows that the old line is gone.
    EXPECT_EQ(dir.read("out.csv").rfind("candidate,map,", 0), 0u);
}

TEST(match_output_safety, writes_kml_and_gml_when_this_gdal_writes_them) {
    scratch_directory dir;
    lay_out_files(dir);
    for (const char* driver : {"KML", "GML"}) {
        // A driver that this GDAL lacks is skipped, so the test still passes on a build without
        // it.
        if (GDALGetDriverByName(driver) == nullptr) continue;
        const std::string name = std::string("out.") + (driver[0] == 'K' ? "kml" : "gml");
        const run_result run = tools(dir, {"match", "map.shp", "c.shp", "-o", name});
        ASSERT_EQ(run.exit_status, 0) << name << run.err;
        EXPECT_EQ(layer_features(dir.file(name), "").size(), 3u) << name;
    }
    // GDAL's GML driver can write a schema file beside its output. None may appear here, and the
    // check holds trivially when GML was skipped.
    EXPECT_FALSE(fs::exists(dir.path() / "out.xsd")) << "a GML layer is one file";
}

// The envelope of each feature's geometry, in layer order.
std::vector<std::vector<double>> envelopes(const std::string& path) {
    // Each entry holds least x, least y, greatest x and greatest y, in that order, so two
    // envelopes can be compared number by number. A file that cannot be opened gives an empty
    // list, which the caller's size checks catch.
    GDALAllRegister();
    std::vector<std::vector<double>> out;
    GDALDatasetH ds = GDALOpenEx(path.c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
    if (ds == nullptr) return out;
    OGRLayerH layer = GDALDatasetGetLayer(ds, 0);
    OGRFeatureH feature;
    while ((feature = OGR_L_GetNextFeature(layer)) != nullptr) {
        OGREnvelope e;
        OGR_G_GetEnvelope(OGR_F_GetGeometryRef(feature), &e);
        out.push_back({e.MinX, e.MinY, e.MaxX, e.MaxY});
        OGR_F_Destroy(feature);
    }
    GDALClose(ds);
    return out;
}

// Regression: the layer looked each candidate's ring up again by its id,
// so candidates sharing an id landed on another's map shape.
TEST(match_output_safety, writes_each_candidate_from_the_read_that_matched_it_whatever_its_id) {
    scratch_directory dir;
    dir.copy_in(three_outlines, "map.geojson");
    // The map's notch, square and kite, halved and moved far off, all
    // under one id.
    dir.write("same.geojson",
              "{\"type\": \"FeatureCollection\",\n"
              " \"crs\": {\"type\": \"name\", \"properties\": {\"name\": \"urn:ogc:def:crs:EPSG::32633\"}},\n"
              " \"features\": [\n"
              "  {\"type\": \"Feature\", \"properties\": {\"name\": \"same\"}, \"geometry\": {\"type\": \"Polygon\", "
              "\"coordinates\": [[[0, 0], [0, 100], [30, 100], [30, 60], [60, 60], [60, 0], [0, 0]]]}},\n"
              "  {\"type\": \"Feature\", \"properties\": {\"name\": \"same\"}, \"geometry\": {\"type\": \"Polygon\", "
              "\"coordinates\": [[[0, 0], [0, 50], [50, 50], [50, 0], [0, 0]]]}},\n"
              "  {\"type\": \"Feature\", \"properties\": {\"name\": \"same\"}, \"geometry\": {\"type\": \"Polygon\", "
              "\"coordinates\": [[[0, 0], [-25.25, 39.875], [0, 150.25], [24.75, 39.875], [0, 0]]]}}\n"
              " ]}\n");
    // The id field is "name" on both sides, so all three candidates carry the id "same" and
    // nothing but their place in the input tells them apart.
    const run_result run = tools(dir, {"match", "map.geojson", "same.geojson", "--map-id-field", "name",
                                       "--candidate-id-field", "name", "-o", "placed.geojson"});
    ASSERT_EQ(run.exit_status, 0) << run.err;
    const std::vector<std::vector<double>> map = envelopes(dir.file("map.geojson"));
    const std::vector<std::vector<double>> placed = envelopes(dir.file("placed.geojson"));
    // Both sizes are asserted before the loop, because it indexes the two lists without checking.
    ASSERT_EQ(map.size(), 3u);
    ASSERT_EQ(placed.size(), 3u);
    // on[k] is the map feature that candidate k must cover. Candidate 0 is the notch and belongs
    // on map feature 2, candidate 1 is the square on feature 0, and candidate 2 is the kite on
    // feature 1. This also requires the output to keep the candidates' order.
    const std::size_t on[] = {2, 0, 1};  // notch, square, kite
    for (std::size_t k = 0; k < 3; ++k)
        for (std::size_t i = 0; i < 4; ++i)
            EXPECT_NEAR(placed[k][i], map[on[k]][i], 1e-3) << "candidate " << k << " lies on its own map shape";
}

// The layer's kind follows the inputs: MultiPolygon when either holds one,
// each candidate with all its parts and holes.
TEST(match_output_safety, writes_a_multipolygon_layer_when_any_input_holds_one) {
    const std::string parts = std::string(FDMATCH_FIXTURES) + "/formats/parts_holes_and_lines.geojson";
    scratch_directory dir;
    dir.copy_in(parts, "parts.geojson");
    dir.copy_in(three_outlines, "three.geojson");
    // The rows cover neither input holding a MultiPolygon, only the map holding one, and only the
    // candidates holding one.
    const struct {
        const char* map;
        const char* candidates;
        OGRwkbGeometryType kind;
    } cases[] = {
        {"three.geojson", "three.geojson", wkbPolygon},
        {"parts.geojson", "three.geojson", wkbMultiPolygon},
        {"three.geojson", "parts.geojson", wkbMultiPolygon},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.map) + " " + c.candidates);
        // A GeoPackage left from the previous row already holds a layer named after the file, so
        // the next run would be refused without --overwrite. On the first row there is nothing to
        // remove, and fs::remove then just returns false.
        fs::remove(dir.path() / "out.gpkg");
        const run_result run = tools(dir, {"match", c.map, c.candidates, "--id-field", "name", "-o", "out.gpkg"});
        ASSERT_EQ(run.exit_status, 0) << run.err;
        GDALDatasetH ds = GDALOpenEx(dir.file("out.gpkg").c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
        ASSERT_NE(ds, nullptr);
        OGRLayerH layer = GDALDatasetGetLayer(ds, 0);
        // Flattening drops any Z or M flag from the type, so only the basic kind of geometry is
        // compared.
        EXPECT_EQ(wkbFlatten(OGR_L_GetGeomType(layer)), c.kind);
        OGRFeatureH feature;
        while ((feature = OGR_L_GetNextFeature(layer)) != nullptr) {
            const std::string id = OGR_F_GetFieldAsString(feature, 0);
            OGRGeometryH geometry = OGR_F_GetGeometryRef(feature);
            if (id == "islands") {
                EXPECT_EQ(OGR_G_GetGeometryCount(geometry), 3) << "every part";
            }
            if (id == "holed") {
                // Counting works on two levels. On a MultiPolygon the count is its parts, here
                // one; on that part, a polygon, it is the rings, so 2 means the outer ring and one
                // hole.
                ASSERT_EQ(OGR_G_GetGeometryCount(geometry), 1);
                EXPECT_EQ(OGR_G_GetGeometryCount(OGR_G_GetGeometryRef(geometry, 0)), 2) << "with its hole";
            }
            OGR_F_Destroy(feature);
        }
        GDALClose(ds);
    }
}

// Many ring points, so that a new output is far larger than the old one.
std::string many_outlines_geojson() {
    // There are 200 features of 101 points each, or 20,200 points. With six decimals from
    // std::to_string a point takes 30 characters, so the coordinates alone pass 600,000
    // characters. The half-width 100 + i grows with each feature, so no two outlines are the same.
    std::string text = "{\"type\":\"FeatureCollection\",\"crs\":{\"type\":\"name\",\"properties\":{\"name\":"
                       "\"urn:ogc:def:crs:EPSG::32633\"}},\"features\":[";
    for (int i = 0; i < 200; ++i) {
        text += std::string(i ? "," : "") + "{\"type\":\"Feature\",\"properties\":{},\"geometry\":"
                                             "{\"type\":\"Polygon\",\"coordinates\":[[";
        for (int k = 0; k <= 100; ++k) {
            const double t = (k % 100) * 0.0628318530717958647;
            text += std::string(k ? "," : "") + "[" + std::to_string(500000 + 10 * i + (100 + i) * std::cos(t)) +
                    "," + std::to_string(6650000 + 50 * std::sin(t) + (k % 7)) + "]";
        }
        text += "]]}}";
    }
    return text + "]}";
}

TEST(match_output_safety, a_write_that_fails_leaves_the_old_file_whole_and_names_the_system_reason) {
    scratch_directory dir;
    dir.write("many.geojson", many_outlines_geojson());
    dir.copy_in(three_outlines, "old.geojson");
    dir.write("old.csv", "old\n");
    ogr_scratch::translate(three_outlines, dir.file("old.shp"), "ESRI Shapefile");
    ogr_scratch::translate(three_outlines, dir.file("old.fgb"), "FlatGeobuf");
    ogr_scratch::translate(three_outlines, dir.file("old.gpkg"), "GPKG");
    // Taken before any run, since the GeoPackage's limit is reckoned from the size of the old
    // file.
    const std::uintmax_t largest_old = fs::file_size(dir.path() / "old.gpkg");
    const std::map<std::string, std::string> before = snapshot(dir);
    // Files may hold 4 KB, more than each old file and less than each new
    // one; for the GeoPackage a little more than it holds, so that its copy
    // fits and the added layer does not. The signal is ignored so that a
    // write past the limit fails as on a full disk.
    for (const char* output : {"old.csv", "old.geojson", "old.shp", "old.fgb", "old.gpkg"}) {
        SCOPED_TRACE(output);
        const bool container = std::string(output) == "old.gpkg";
        // ulimit -f counts blocks of 512 bytes, so 8 blocks are the 4 KB. For a GeoPackage of
        // 98,304 bytes the limit would be 192 + 8 = 200 blocks, or 102,400 bytes. The division
        // rounds down, but the 8 extra blocks still leave over 3,500 bytes above the old size.
        const std::string limit_blocks = std::to_string(container ? largest_old / 512 + 8 : 8);
        // With sh -c the first argument after the script becomes $0, here the tool, and the rest
        // become "$@". Both the file size limit and the ignored signal survive exec, so they apply
        // to the tool alone and not to this test process. The limit affects writing only, so the
        // large input can still be read.
        std::vector<std::string> args = {"-c", "trap '' XFSZ; ulimit -f " + limit_blocks + "; exec \"$0\" \"$@\"",
                                         FDMATCH_TOOLS_EXECUTABLE, "match", "many.geojson", "many.geojson",
                                         "-o", output, "--overwrite"};
        // A layer name not yet in the file makes the run add to the GeoPackage, so the failure
        // comes while it grows past its old size.
        if (container) args.insert(args.end(), {"--output-layer", "added"});
        const run_result run = dir.run("/bin/sh", args);
        EXPECT_EQ(run.exit_status, 1) << run.err;
        EXPECT_EQ(split(run.err, '\n').size(), 1u) << run.err;
        EXPECT_EQ(run.err.rfind(std::string("error writing output file ") + output + ": ", 0), 0u) << run.err;
        // The other outputs must quote the system's reason for the failed write. For the
        // GeoPackage only the start of the message is fixed.
        if (!container) {
            EXPECT_NE(run.err.find("File too large"), std::string::npos) << run.err;
        }
        // As in the refusal test, the five outputs share one directory, so an unchanged snapshot
        // is also what lets the next output start from whole files.
        EXPECT_TRUE(snapshot(dir) == before) << "the old file whole, and no part of the new one";
    }
}

}  // namespace
