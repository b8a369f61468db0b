// A same-frame match written as a GIS layer carries the overlap measures
// as fields, as its table carries them as columns, in every format.
#include <gtest/gtest.h>

#include <gdal.h>
#include <ogr_api.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tools/tools_run.h"

using namespace tools_run;

namespace {

// Two footprints and two candidates: the first a copy of footprint 0 moved
// one unit east, the second far from both.
const char maps_text[] = "2\n4\n0 0\n10 0\n10 6\n0 6\n4\n20 0\n30 0\n30 8\n20 8\n";
// Candidate 0 shares 9 by 6 = 54 units of area with footprint 0; their union is 60 + 60 - 54 = 66,
// so the overlap is 54 / 66, about 0.818. Both measures thus have values other than 0 to compare.
const char candidates_text[] = "2\n4\n1 0\n11 0\n11 6\n1 6\n4\n100 100\n101 100\n101 101\n100 101\n";

// Empty text gives 0, so a column is converted only after its row is known to be a match.
double real(const std::string& text) { return std::strtod(text.c_str(), nullptr); }

// The output name and the field name expected in it. They differ for the shapefile, whose
// attribute table allows names of at most ten characters, too few for hausdorff_distance.
struct layer_case {
    const char* file;
    const char* hausdorff_field;
};

class same_frame_layer : public testing::TestWithParam<layer_case> {};

// Runs the same match twice, once to the console as a table and once to a layer, and holds the
// layer's features against the table's rows.
TEST_P(same_frame_layer, holds_the_iou_and_hausdorff_distance_of_the_table) {
    const layer_case& c = GetParam();
    scratch_directory dir;
    dir.write("maps.txt", maps_text);
    dir.write("candidates.txt", candidates_text);
    const run_result table = tools(dir, {"match", "maps.txt", "candidates.txt", "--same-frame"});
    ASSERT_EQ(table.exit_status, 0) << table.err;
    const std::vector<std::string> rows = lines_of(table.out);
    ASSERT_EQ(rows.size(), 3u);
    const std::vector<std::string> matched = split(rows[1], ',');
    ASSERT_EQ(matched.size(), 18u);
    // Row 1 must be the matched one and row 2 the unmatched one, shown by its empty second column;
    // the feature checks below rest on that order.
    ASSERT_EQ(matched[1], "0");
    ASSERT_EQ(split(rows[2], ',')[1], "");

    const run_result layer = tools(dir, {"match", "maps.txt", "candidates.txt", "--same-frame", "-o", c.file});
    // GDAL opens a dataset only with registered drivers, so this must come before GDALOpenEx.
    GDALAllRegister();
    ASSERT_EQ(layer.exit_status, 0) << layer.err;
    GDALDatasetH dataset = GDALOpenEx((dir.path() / c.file).string().c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
    ASSERT_NE(dataset, nullptr);
    OGRLayerH read = GDALDatasetGetLayer(dataset, 0);
    OGRFeatureDefnH definition = OGR_L_GetLayerDefn(read);
    const int iou = OGR_FD_GetFieldIndex(definition, "iou");
    const int hausdorff = OGR_FD_GetFieldIndex(definition, c.hausdorff_field);
    ASSERT_GE(iou, 0);
    ASSERT_GE(hausdorff, 0);
    // The last three fields are iou, the Hausdorff distance and confidence, in that order, like
    // columns 15, 16 and 17 of the table's 18.
    EXPECT_EQ(hausdorff, iou + 1);
    EXPECT_EQ(iou, OGR_FD_GetFieldCount(definition) - 3);
    EXPECT_EQ(OGR_FD_GetFieldIndex(definition, "confidence"), hausdorff + 1);
    OGR_L_ResetReading(read);
    OGRFeatureH first = OGR_L_GetNextFeature(read);
    ASSERT_NE(first, nullptr);
    EXPECT_DOUBLE_EQ(OGR_F_GetFieldAsDouble(first, iou), real(matched[15]));
    EXPECT_DOUBLE_EQ(OGR_F_GetFieldAsDouble(first, hausdorff), real(matched[16]));
    // A feature from OGR_L_GetNextFeature belongs to the caller and is destroyed before its
    // dataset is closed. The layer and its definition belong to the dataset.
    OGR_F_Destroy(first);
    OGRFeatureH second = OGR_L_GetNextFeature(read);
    ASSERT_NE(second, nullptr);
    // Without a match the fields must be unset or null: a 0 would read as a measured value, and
    // for the distance as a perfect fit.
    EXPECT_FALSE(OGR_F_IsFieldSetAndNotNull(second, iou));
    EXPECT_FALSE(OGR_F_IsFieldSetAndNotNull(second, hausdorff));
    OGR_F_Destroy(second);
    GDALClose(dataset);
}

INSTANTIATE_TEST_SUITE_P(formats, same_frame_layer,
                         testing::Values(layer_case{"out.geojson", "hausdorff_distance"},
                                         layer_case{"out.gpkg", "hausdorff_distance"},
                                         layer_case{"out.fgb", "hausdorff_distance"},
                                         layer_case{"out.shp", "hausdorff"}),
                         [](const testing::TestParamInfo<layer_case>& param) {
                             // The part after the dot names the test, so out.gpkg gives gpkg. Test
                             // names may hold only letters, digits and underscores, which rules
                             // out the whole file name.
                             const std::string file = param.param.file;
                             return file.substr(file.find('.') + 1);
                         });

// Outside same-frame mode the layer keeps the fields it had.
TEST(same_frame_layer, is_not_given_the_fields_outside_same_frame_mode) {
    scratch_directory dir;
    dir.write("maps.txt", maps_text);
    dir.write("candidates.txt", candidates_text);
    const run_result layer = tools(dir, {"match", "maps.txt", "candidates.txt", "-o", "out.gpkg"});
    GDALAllRegister();
    ASSERT_EQ(layer.exit_status, 0) << layer.err;
    GDALDatasetH dataset = GDALOpenEx((dir.path() / "out.gpkg").string().c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
    ASSERT_NE(dataset, nullptr);
    OGRFeatureDefnH definition = OGR_L_GetLayerDefn(GDALDatasetGetLayer(dataset, 0));
    // The index of an absent field is -1.
    EXPECT_LT(OGR_FD_GetFieldIndex(definition, "iou"), 0);
    EXPECT_LT(OGR_FD_GetFieldIndex(definition, "hausdorff_distance"), 0);
    // The count also catches an extra field added under some other name.
    EXPECT_EQ(OGR_FD_GetFieldCount(definition), 16);
    GDALClose(dataset);
}

}  // namespace
