// Each feature is written as it comes, so the output costs one ring of
// memory; the local projections of geographic shapes are made per feature,
// as the reader made them.
#include "formats/match_writer.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <utility>

#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include "common/fdmatch_error.h"
#include "formats/crs_objects.h"
#include "formats/gdal_session.h"
#include "formats/local_projection.h"
#include "formats/match_geometry.h"

namespace fdmatch {

namespace {

// The layer is named after the file, as GIS programs name it on opening.
std::string layer_name_for(const std::string& path) {
    if (path == "-") return "matches";
    const std::size_t slash = path.find_last_of('/');
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::size_t dot = base.find_last_of('.');
    if (dot != std::string::npos && dot > 0) base.resize(dot);
    return base.empty() ? "matches" : base;
}

struct layer_field {
    const char* name;
    OGRFieldType type;
    OGRFieldSubType subtype;
    // A Shapefile's name when cutting `name` to 10 characters would leave
    // names a reader can't tell apart (centroid_d, centroid_1, ...).
    const char* shapefile_name = nullptr;
};

const layer_field fields[] = {
    {"candidate", OFTString, OFSTNone},   {"map", OFTString, OFSTNone},
    {"score", OFTReal, OFSTNone},         {"second_map", OFTString, OFSTNone},
    {"second_score", OFTReal, OFSTNone},  {"scale", OFTReal, OFSTNone},
    {"rotation", OFTReal, OFSTNone},      {"shift_x", OFTReal, OFSTNone},
    {"shift_y", OFTReal, OFSTNone},       {"reversed", OFTInteger, OFSTBoolean},
    {"mirrored", OFTInteger, OFSTBoolean}, {"rms_distance", OFTReal, OFSTNone},
    {"centroid_dx", OFTReal, OFSTNone, "cent_dx"}, {"centroid_dy", OFTReal, OFSTNone, "cent_dy"},
    {"centroid_distance", OFTReal, OFSTNone, "cent_dist"},
};
enum field_index {
    f_candidate, f_map, f_score, f_second_map, f_second_score, f_scale,
    f_rotation, f_shift_x, f_shift_y, f_reversed, f_mirrored, f_rms_distance,
    f_centroid_dx, f_centroid_dy, f_centroid_distance,
};

void set_real(OGRFeature& feature, int field, double value) {
    // Not a number is no value: GIS programs show it as empty.
    if (std::isfinite(value))
        feature.SetField(field, value);
    else
        feature.SetFieldNull(field);
}

std::unique_ptr<OGRPolygon> polygon_of(const std::vector<point2>& points) {
    auto ring = std::make_unique<OGRLinearRing>();
    ring->setNumPoints(static_cast<int>(points.size() + 1), FALSE);
    for (std::size_t i = 0; i < points.size(); ++i)
        ring->setPoint(static_cast<int>(i), points[i].x, points[i].y);
    if (!points.empty()) ring->setPoint(static_cast<int>(points.size()), points[0].x, points[0].y);
    auto polygon = std::make_unique<OGRPolygon>();
    polygon->addRingDirectly(ring.release());
    return polygon;
}

}  // namespace

struct match_writer::state {
    std::string path;
    std::string label;  // "output file PATH"
    map_shape_index maps;
    shape_crs candidate_crs;
    srs_ptr map_srs;
    srs_ptr candidate_srs;
    vector_format format = vector_format::geojson;
    GDALDatasetUniquePtr dataset;
    OGRLayer* layer = nullptr;
    std::size_t features = 0;
};

match_writer::match_writer(const std::string& path, vector_format format, map_shape_index maps,
                           shape_crs candidate_crs)
    : state_(std::make_unique<state>()) {
    gdal_session session;
    state& s = *state_;
    s.path = path;
    s.format = format;
    s.label = "output file " + (path == "-" ? std::string("standard output") : path);
    if (path == "-" && format != vector_format::geojson)
        throw fdmatch_error(std::string("error creating output file: a ") + format_title(format) +
                               " can't be written to standard output\n",
                           2);
    s.maps = std::move(maps);
    s.candidate_crs = std::move(candidate_crs);
    s.map_srs = make_srs(s.maps.crs);
    s.candidate_srs = make_srs(s.candidate_crs);

    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName(ogr_driver_name(format));
    if (driver == nullptr)
        throw fdmatch_error("error creating " + s.label + ": this GDAL has no " + format_title(format) +
                            " driver\n");
    const std::string name = path == "-" ? "/vsistdout/" : path;
    s.dataset.reset(driver->Create(name.c_str(), 0, 0, 0, GDT_Unknown, nullptr));
    if (!s.dataset)
        throw fdmatch_error("error creating " + s.label + ": " + session.first_failure("GDAL can't create it") +
                            "\n");
    // Ids may be any text; a Shapefile's attribute table says it is UTF-8.
    // A FlatGeobuf's spatial index would sort the features along a curve:
    // without it they stay in candidate order, as in every other format.
    const char* const shapefile_options[] = {"ENCODING=UTF-8", nullptr};
    const char* const flatgeobuf_options[] = {"SPATIAL_INDEX=NO", nullptr};
    const char* const* layer_options = format == vector_format::shapefile    ? shapefile_options
                                       : format == vector_format::flatgeobuf ? flatgeobuf_options
                                                                             : nullptr;
    s.layer = s.dataset->CreateLayer(layer_name_for(path).c_str(), s.map_srs.get(), wkbPolygon,
                                     const_cast<char**>(layer_options));
    if (s.layer == nullptr)
        throw fdmatch_error("error creating " + s.label + ": " + session.first_failure("GDAL can't add a layer") +
                            "\n");
    for (const layer_field& field : fields) {
        const bool short_name = format == vector_format::shapefile && field.shapefile_name != nullptr;
        OGRFieldDefn definition(short_name ? field.shapefile_name : field.name, field.type);
        definition.SetSubType(field.subtype);
        if (s.layer->CreateField(&definition) != OGRERR_NONE)
            throw fdmatch_error("error creating " + s.label + ": field " + field.name + ": " +
                                session.first_failure("GDAL can't add it") + "\n");
    }
}

match_writer::~match_writer() {
    // Unfinished (an exception on the way): close quietly, GDAL's messages
    // kept off standard error.
    if (state_ && state_->dataset) {
        gdal_session session;
        state_->dataset.reset();
    }
}

void match_writer::add(const match_row& row, const outline& candidate, const shape_frame& frame) {
    state& s = *state_;
    if (!s.layer) throw std::logic_error("match_writer::add after finish");
    const bool matched = row.map != NO_MATCH;
    if (matched && row.map >= s.maps.ids.size()) throw std::out_of_range("match_writer: map index out of range");
    if (row.second_map != NO_MATCH && row.second_map >= s.maps.ids.size())
        throw std::out_of_range("match_writer: second map index out of range");

    gdal_session session;
    std::vector<point2> points =
        matched ? carried_onto_map(candidate.points, row.transform, row.mirrored) : candidate.points;
    const shape_frame& placed_frame = matched ? s.maps.frames.at(row.map) : frame;
    OGRSpatialReference* geographic = matched ? s.map_srs.get() : s.candidate_srs.get();
    if (placed_frame.local && geographic != nullptr) {
        local_projection projection(*geographic, {placed_frame.centre_x, placed_frame.centre_y});
        if (!projection.ready() || !projection.to_geographic(points))
            throw fdmatch_error("error writing " + s.label + ": candidate " + candidate.id +
                                ": can't carry it back into " + (matched ? s.maps.crs : s.candidate_crs).name() +
                                ": " + (projection.failure().empty() ? std::string("a point lies outside the projection") : projection.failure()) +
                                "\n");
    }

    OGRFeature feature(s.layer->GetLayerDefn());
    feature.SetField(f_candidate, candidate.id.c_str());
    if (matched) {
        feature.SetField(f_map, s.maps.ids[row.map].c_str());
        set_real(feature, f_score, row.score);
        if (row.second_map != NO_MATCH)
            feature.SetField(f_second_map, s.maps.ids[row.second_map].c_str());
        else
            feature.SetFieldNull(f_second_map);
        set_real(feature, f_second_score, row.second_score);
        set_real(feature, f_scale, row.transform.scale);
        set_real(feature, f_rotation, row.transform.rotation);
        set_real(feature, f_shift_x, row.transform.shift_x);
        set_real(feature, f_shift_y, row.transform.shift_y);
        feature.SetField(f_reversed, row.reversed ? 1 : 0);
        feature.SetField(f_mirrored, row.mirrored ? 1 : 0);
        set_real(feature, f_rms_distance, row.rms_distance);
        set_real(feature, f_centroid_dx, row.centroid_dx);
        set_real(feature, f_centroid_dy, row.centroid_dy);
        set_real(feature, f_centroid_distance, row.centroid_distance);
    } else {
        for (int field = f_map; field <= f_centroid_distance; ++field) feature.SetFieldNull(field);
    }
    if (!points.empty()) feature.SetGeometryDirectly(polygon_of(points).release());
    if (s.layer->CreateFeature(&feature) != OGRERR_NONE || session.failed())
        throw fdmatch_error("error writing " + s.label + ": " + session.first_failure("GDAL refused a feature") +
                            "\n");
    ++s.features;
}

void match_writer::finish() {
    state& s = *state_;
    gdal_session session;
    s.layer = nullptr;
    // Closing writes what the driver still holds (a GeoPackage's index, a
    // FlatGeobuf's whole file), so its failures are the writes' failures.
    s.dataset.reset();
    if (session.failed())
        throw fdmatch_error("error writing " + s.label + ": " + session.first_failure("") + "\n");
    if (s.path == "-") {
        errno = 0;
        if (std::fflush(stdout) != 0 || std::ferror(stdout))
            throw fdmatch_error("error writing " + s.label + ": " + std::strerror(errno != 0 ? errno : EIO) +
                                "\n");
        return;
    }
    // The GeoJSON and FlatGeobuf drivers do not check their writes (a full
    // disk, a file size limit leave a cut file and no error), so every
    // file is read back and its features counted.
    session.clear();
    const char* const drivers[] = {ogr_driver_name(s.format), nullptr};
    GDALDatasetUniquePtr written(GDALDataset::Open(s.path.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, drivers));
    OGRLayer* layer = written && written->GetLayerCount() > 0 ? written->GetLayer(0) : nullptr;
    if (layer == nullptr)
        throw fdmatch_error("error writing " + s.label + ": it can't be read back: " +
                            session.first_failure("the file is cut short") + "\n");
    // Counted one by one: a FlatGeobuf's header gives the count it was
    // meant to hold.
    std::size_t count = 0;
    for (auto& feature : *layer) {
        (void)feature;
        ++count;
    }
    if (session.failed())
        throw fdmatch_error("error writing " + s.label + ": it can't be read back: " + session.first_failure("") +
                            "\n");
    if (count != s.features)
        throw fdmatch_error("error writing " + s.label + ": it holds " + std::to_string(count) + " of the " +
                            std::to_string(s.features) + " features written\n");
}

}  // namespace fdmatch
