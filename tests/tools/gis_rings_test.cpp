// The same footprints in every GIS format, wound either way and started at
// any vertex, are their own copies to scores, svg and match alike: each
// command names the same map shape, and it scores about 0 in each.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "formats/ogr_scratch.h"
#include "tools/tools_run.h"

using namespace tools_run;

namespace {

using fdmatch::outline;
using fdmatch::point2;

// The square, kite and notch of three_outlines, in UTM zone 33N, each ring
// once round without its closing point.
const std::vector<outline> outlines = {
    {"square", {{500000, 6650000}, {500000, 6650100}, {500100, 6650100}, {500100, 6650000}}},
    {"kite", {{501000.5, 6650000.25}, {500950, 6650080}, {501000.5, 6650300.75}, {501050, 6650080}}},
    {"notch",
     {{502000, 6650000}, {502000, 6650200}, {502060, 6650200}, {502060, 6650120}, {502120, 6650120}, {502120, 6650000}}},
};

std::string wkt_csv(const std::vector<outline>& shapes) {
    std::string text = "WKT,name\n";
    for (const outline& shape : shapes) {
        text += "\"POLYGON ((";
        for (std::size_t k = 0; k <= shape.points.size(); ++k) {
            const point2& p = shape.points[k % shape.points.size()];
            text += (k ? "," : "") + std::to_string(p.x) + " " + std::to_string(p.y);
        }
        text += "))\"," + shape.id + "\n";
    }
    return text;
}

struct gis_format {
    const char* name;
    const char* driver;  // nullptr: WKT CSV, written as text
    const char* extension;
};

const gis_format formats[] = {
    {"geojson", "GeoJSON", ".geojson"},   {"shapefile", "ESRI Shapefile", ".shp"}, {"geopackage", "GPKG", ".gpkg"},
    {"flatgeobuf", "FlatGeobuf", ".fgb"}, {"wkt_csv", nullptr, ".csv"},
};

// `shapes` as a file of `format` in `dir`, named `stem` plus its extension.
std::string written(const scratch_directory& dir, const gis_format& format, const std::string& stem,
                    const std::vector<outline>& shapes) {
    const std::string name = stem + format.extension;
    if (format.driver == nullptr)
        dir.write(name, wkt_csv(shapes));
    else
        ogr_scratch::write_polygons(dir.file(name), format.driver, "EPSG:32633", shapes);
    return name;
}

struct ring_change {
    const char* name;
    bool reversed;
    bool restarted;
};

const ring_change changes[] = {
    {"as stored", false, false},
    {"reversed", true, false},
    {"restarted", false, true},
    {"reversed and restarted", true, true},
};

std::vector<outline> changed(const ring_change& change) {
    std::vector<outline> shapes = outlines;
    for (outline& shape : shapes) {
        if (change.restarted) std::rotate(shape.points.begin(), shape.points.begin() + 2, shape.points.end());
        if (change.reversed) std::reverse(shape.points.begin(), shape.points.end());
    }
    return shapes;
}

// Map and candidate fields by the CSV header's names.
std::vector<std::vector<std::string>> csv_rows(const std::string& csv) {
    std::vector<std::vector<std::string>> rows;
    for (const std::string& line : split(csv, '\n')) rows.push_back(split(line, ','));
    return rows;
}

std::size_t column(const std::vector<std::string>& header, const std::string& name) {
    return static_cast<std::size_t>(std::find(header.begin(), header.end(), name) - header.begin());
}

// The (map, candidate) labels of an svg grid, in order.
std::vector<std::pair<std::string, std::string>> svg_pairs(const std::string& svg) {
    std::vector<std::pair<std::string, std::string>> pairs;
    for (std::size_t at = svg.find(">map "); at != std::string::npos; at = svg.find(">map ", at + 1)) {
        const std::size_t map_end = svg.find('<', at);
        const std::size_t cand = svg.find(">cand ", map_end);
        if (cand == std::string::npos) break;
        const std::size_t cand_end = svg.find_first_of("<,", cand);
        pairs.push_back({svg.substr(at + 5, map_end - at - 5), svg.substr(cand + 6, cand_end - cand - 6)});
    }
    return pairs;
}

TEST(gis_rings, every_format_winding_and_start_names_the_same_map_shape_in_every_command) {
    for (const gis_format& format : formats) {
        for (const ring_change& change : changes) {
            scratch_directory dir;
            const std::string label = std::string(format.name) + ", " + change.name;
            const std::string map = written(dir, format, "map", outlines);
            const std::string candidates = written(dir, format, "candidates", changed(change));

            // scores: each candidate's best map shape in pass 1 is its own.
            const run_result scores = tools(dir, {"scores", map, candidates, "--id-field", "name"});
            ASSERT_EQ(scores.exit_status, 0) << label << ": " << scores.err;
            EXPECT_EQ(scores.err, "") << label;
            const auto rows = csv_rows(scores.out);
            const std::size_t score = column(rows[0], "score"), candidate_id = column(rows[0], "candidate_id"),
                              map_id = column(rows[0], "map_id");
            ASSERT_LT(map_id, rows[0].size()) << label;
            for (const outline& shape : outlines) {
                double best = 2;
                std::string best_map;
                for (const auto& row : rows) {
                    if (row[0] != "pair" || row[1] != "1" || row[candidate_id] != shape.id) continue;
                    const double s = std::strtod(row[score].c_str(), nullptr);
                    if (s < best) {
                        best = s;
                        best_map = row[map_id];
                    }
                }
                EXPECT_EQ(best_map, shape.id) << label << ": scores";
                EXPECT_LT(best, 1e-4) << label << ": scores of " << shape.id;
            }

            // svg: each map shape's best candidate is its own copy.
            const run_result svg = tools(dir, {"svg", map, candidates, "--id-field", "name", "--layout", "grid"});
            ASSERT_EQ(svg.exit_status, 0) << label << ": " << svg.err;
            const auto pairs = svg_pairs(svg.out);
            ASSERT_EQ(pairs.size(), outlines.size()) << label;
            for (const auto& pair : pairs) EXPECT_EQ(pair.first, pair.second) << label << ": svg";

            // match: each candidate is its own map shape.
            const run_result match = tools(dir, {"match", map, candidates, "--id-field", "name"});
            ASSERT_EQ(match.exit_status, 0) << label << ": " << match.err;
            const auto matched = csv_rows(match.out);
            ASSERT_EQ(matched.size(), 1 + outlines.size()) << label;
            const std::size_t match_score = column(matched[0], "score");
            for (std::size_t k = 1; k < matched.size(); ++k) {
                EXPECT_EQ(matched[k][1], matched[k][0]) << label << ": match";
                EXPECT_LT(std::strtod(matched[k][match_score].c_str(), nullptr), 1e-4)
                    << label << ": match of " << matched[k][0];
            }
        }
    }
}

}  // namespace
