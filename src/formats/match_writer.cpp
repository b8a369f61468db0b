// The layer is made where a failure can't reach the old file: a new file in
// GDAL's memory file system, copied out beside the target once it is whole
// and renamed into place; a layer added to an existing GeoPackage in a copy
// of it, in one transaction. Either way the copy to disk goes through plain
// writes, so a full disk is reported in the system's words.
#include "formats/match_writer.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cpl_vsi.h>
#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include "common/fdmatch_error.h"
#include "common/text_escaping.h"
#include "formats/crs_objects.h"
#include "formats/gdal_session.h"
#include "formats/local_projection.h"
#include "formats/match_geometry.h"
#include "formats/output_safety.h"

namespace fdmatch {

namespace {

// The layer is named after the file, as GIS programs name it on opening.
// A layer's name is text (GeoJSON writes it as a JSON string), so a name
// that is not UTF-8 is repaired as an id is.
std::string layer_name_for(const std::string& path) {
    if (path == "-") return "matches";
    const std::size_t slash = path.find_last_of('/');
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::size_t dot = base.find_last_of('.');
    if (dot != std::string::npos && dot > 0) base.resize(dot);
    return base.empty() ? "matches" : valid_utf8(base);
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
    f_centroid_dx, f_centroid_dy, f_centroid_distance, f_iou, f_hausdorff_distance,
};

void set_real(OGRFeature& feature, int field, double value) {
    // Not a number is no value: GIS programs show it as empty.
    if (std::isfinite(value))
        feature.SetField(field, value);
    else
        feature.SetFieldNull(field);
}

// Closed as OGR wants it, once: a ring handed over closed keeps its own
// closing point.
std::unique_ptr<OGRLinearRing> ring_of(const ring_points& points) {
    auto ring = std::make_unique<OGRLinearRing>();
    const bool closed = points.size() > 1 && points.front().x == points.back().x && points.front().y == points.back().y;
    const std::size_t count = points.size() + (closed || points.empty() ? 0 : 1);
    ring->setNumPoints(static_cast<int>(count), FALSE);
    for (std::size_t i = 0; i < points.size(); ++i)
        ring->setPoint(static_cast<int>(i), points[i].x, points[i].y);
    if (count > points.size()) ring->setPoint(static_cast<int>(points.size()), points[0].x, points[0].y);
    return ring;
}

std::unique_ptr<OGRPolygon> polygon_of(const std::vector<ring_points>& rings) {
    auto polygon = std::make_unique<OGRPolygon>();
    for (std::size_t k = 0; k < rings.size(); ++k) {
        // A hole of fewer than three points encloses nothing.
        if (k > 0 && rings[k].size() < 3) continue;
        polygon->addRingDirectly(ring_of(rings[k]).release());
    }
    return polygon;
}

// The whole of a file as the system reads it, for a copy that keeps it.
void copy_file_into(const std::string& from, replacement_file& to, const std::string& label) {
    const int source = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (source < 0) throw fdmatch_error("error reading " + label + ": " + std::strerror(errno) + "\n");
    std::vector<char> block(std::size_t(1) << 16);
    for (;;) {
        const ssize_t got = ::read(source, block.data(), block.size());
        if (got == 0) break;
        if (got < 0) {
            if (errno == EINTR) continue;
            const int reason = errno;
            ::close(source);
            throw fdmatch_error("error reading " + label + ": " + std::strerror(reason) + "\n");
        }
        try {
            to.write(block.data(), static_cast<std::size_t>(got));
        } catch (...) {
            ::close(source);
            throw;
        }
    }
    ::close(source);
}

// A Shapefile's attribute table holds at most 254 bytes in a text field,
// and its driver would cut a longer id with no more than a warning, so two
// ids could come out the same: such an id is refused instead.
constexpr std::size_t SHAPEFILE_TEXT_BYTES = 254;

void refuse_cut_id(const std::string& id, const std::string& label) {
    if (id.size() <= SHAPEFILE_TEXT_BYTES) return;
    throw fdmatch_error("error writing " + label + ": the id '" + shortened(id, 40) + "' is " +
                        std::to_string(id.size()) + " bytes long, more than the " +
                        std::to_string(SHAPEFILE_TEXT_BYTES) +
                        " a Shapefile's field holds; a GeoPackage (.gpkg) or FlatGeobuf (.fgb) keeps long ids\n");
}

}  // namespace

struct match_writer::state {
    layer_destination destination;
    std::string label;  // "output file PATH"
    std::string layer_name;
    map_shape_index maps;
    shape_crs candidate_crs;
    srs_ptr map_srs;
    srs_ptr candidate_srs;
    // Where GDAL writes: a file under memory_directory, or the copy of an
    // existing GeoPackage.
    std::string work_path;
    std::string memory_directory;
    std::unique_ptr<replacement_file> container_copy;
    std::unique_ptr<replacement_file> first_copy;  // for the path itself
    GDALDatasetUniquePtr dataset;
    OGRLayer* layer = nullptr;
    bool in_transaction = false;
    std::size_t features = 0;

    std::string creating_error(const std::string& reason) const {
        return "error creating " + label + ": " + reason + "\n";
    }

    ~state() {
        // Unfinished (an exception on the way): dropped quietly, GDAL's
        // messages kept off standard error; the old file is untouched.
        gdal_session session;
        dataset.reset();
        if (!memory_directory.empty()) VSIRmdirRecursive(memory_directory.c_str());
    }
};

destination_check check_layer_destination(const layer_destination& destination) {
    gdal_session session;
    destination_check check;
    const std::string& path = destination.path;
    if (path == "-") return check;
    const std::string label = "output file " + shown_name(path);
    const auto refuse = [&](const std::string& reason) {
        throw fdmatch_error("error creating " + label + ": " + reason + "\n");
    };
    if (is_directory(path)) refuse("it is a directory; name a file to write");
    // A layer is renamed into place, which a device or a FIFO can't take.
    struct stat status;
    if (::stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode))
        refuse("it is not a regular file; name a file to write, or - for GeoJSON on standard output");
    const std::string layer_name = destination.layer.empty() ? layer_name_for(path) : valid_utf8(destination.layer);
    std::string existing;
    for (const std::string& file : files_of_output(path, destination.format == vector_format::shapefile))
        if (existing.empty() && path_exists(file)) existing = file;
    if (destination.format == vector_format::geopackage && existing == path) {
        const char* const drivers[] = {"GPKG", nullptr};
        GDALDatasetUniquePtr old(GDALDataset::Open(path.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, drivers));
        check.container = old != nullptr;
        check.has_layer = check.container && old->GetLayerByName(layer_name.c_str()) != nullptr;
    }
    if (check.container && check.has_layer && !destination.overwrite)
        refuse("it holds a layer named '" + shown_name(layer_name) +
               "' already; --overwrite replaces that layer, or --output-layer names another");
    if (!check.container && !existing.empty() && !destination.overwrite)
        refuse((existing == path ? std::string("it exists") : shown_name(existing) + " exists") +
               "; --overwrite replaces it");
    return check;
}

match_writer::match_writer(const std::string& path, vector_format format, map_shape_index maps,
                           shape_crs candidate_crs)
    : match_writer(layer_destination{path, format, "", false, false}, std::move(maps), std::move(candidate_crs)) {}

match_writer::match_writer(const layer_destination& destination, map_shape_index maps, shape_crs candidate_crs)
    : state_(std::make_unique<state>()) {
    gdal_session session;
    state& s = *state_;
    const std::string& path = destination.path;
    const vector_format format = destination.format;
    const bool shapefile = format == vector_format::shapefile;
    s.destination = destination;
    s.label = path == "-" ? std::string("output file standard output") : "output file " + shown_name(path);
    if (path == "-" && format != vector_format::geojson)
        throw fdmatch_error(std::string("error creating output file: a ") + format_title(format) +
                               " can't be written to standard output\n",
                           2);
    s.layer_name = destination.layer.empty() ? layer_name_for(path) : valid_utf8(destination.layer);
    if (shapefile && s.layer_name != layer_name_for(path))
        throw fdmatch_error(s.creating_error("a Shapefile's layer is named after its file; name the file " +
                                             shown_name(s.layer_name) + ".shp instead of giving --output-layer"),
                            2);
    s.maps = std::move(maps);
    s.candidate_crs = std::move(candidate_crs);
    s.map_srs = make_srs(s.maps.crs);
    s.candidate_srs = make_srs(s.candidate_crs);

    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName(ogr_driver_name(format));
    if (driver == nullptr || !can_write(format))
        throw fdmatch_error(s.creating_error(std::string("this GDAL has no ") + format_title(format) +
                                             " driver that writes"));

    const destination_check check = check_layer_destination(destination);
    const bool container = check.container;
    const bool has_layer = check.has_layer;
    if (path != "-") {
        if (container) {
            // A write-ahead log holds changes the file alone lacks: a copy
            // without them would lose them.
            struct stat log;
            if (::stat((path + "-wal").c_str(), &log) == 0 && log.st_size > 0)
                throw fdmatch_error(s.creating_error("it has a write-ahead log (a program has it open); close it "
                                                     "and try again"));
            s.container_copy = std::make_unique<replacement_file>(path, s.label);
            copy_file_into(path, *s.container_copy, s.label);
            s.container_copy->close();
            s.work_path = s.container_copy->temporary_path();
            const char* const drivers[] = {"GPKG", nullptr};
            s.dataset.reset(GDALDataset::Open(s.work_path.c_str(), GDAL_OF_VECTOR | GDAL_OF_UPDATE, drivers));
            if (!s.dataset)
                throw fdmatch_error(s.creating_error(session.first_failure("GDAL can't open it to add a layer")));
            for (int i = 0; has_layer && i < s.dataset->GetLayerCount(); ++i)
                if (s.layer_name == s.dataset->GetLayer(i)->GetName()) {
                    if (s.dataset->DeleteLayer(i) != OGRERR_NONE)
                        throw fdmatch_error(
                            s.creating_error("layer '" + shown_name(s.layer_name) + "': " +
                                             session.first_failure("GDAL can't replace it")));
                    break;
                }
        }
    }
    if (!s.dataset) {
        // The file beside the target is made now, so an output that can't
        // be created is refused before anything is matched for it.
        if (path != "-") s.first_copy = std::make_unique<replacement_file>(path, s.label);
        s.memory_directory =
            "/vsimem/fdmatch-output-" + std::to_string(reinterpret_cast<std::uintptr_t>(this)) + "-" +
            std::to_string(::getpid());
        VSIMkdir(s.memory_directory.c_str(), 0755);
        // A Shapefile's layer goes by its file's name.
        s.work_path = s.memory_directory + "/" + (shapefile ? s.layer_name : std::string("out")) +
                      format_extension(format);
        // GML keeps its schema inside, so the layer is one file.
        const char* const gml_options[] = {"XSISCHEMA=OFF", nullptr};
        s.dataset.reset(driver->Create(s.work_path.c_str(), 0, 0, 0, GDT_Unknown,
                                       const_cast<char**>(format == vector_format::gml ? gml_options : nullptr)));
        if (!s.dataset)
            throw fdmatch_error(s.creating_error(session.first_failure("GDAL can't create it")));
    }
    // Ids may be any text; a Shapefile's attribute table says it is UTF-8.
    // A FlatGeobuf's spatial index would sort the features along a curve:
    // without it they stay in candidate order, as in every other format.
    const char* const shapefile_options[] = {"ENCODING=UTF-8", nullptr};
    const char* const flatgeobuf_options[] = {"SPATIAL_INDEX=NO", nullptr};
    const char* const* layer_options = shapefile                             ? shapefile_options
                                       : format == vector_format::flatgeobuf ? flatgeobuf_options
                                                                             : nullptr;
    if (format == vector_format::geopackage) s.in_transaction = s.dataset->StartTransaction() == OGRERR_NONE;
    s.layer = s.dataset->CreateLayer(s.layer_name.c_str(), s.map_srs.get(),
                                     destination.multipolygon ? wkbMultiPolygon : wkbPolygon,
                                     const_cast<char**>(layer_options));
    if (s.layer == nullptr)
        throw fdmatch_error(s.creating_error(session.first_failure("GDAL can't add a layer")));
    std::vector<layer_field> created(std::begin(fields), std::end(fields));
    // After those, in a same-frame match's layer.
    if (destination.same_frame) {
        created.push_back({"iou", OFTReal, OFSTNone});
        created.push_back({"hausdorff_distance", OFTReal, OFSTNone, "hausdorff"});
    }
    // Last in every layer, as in the tables.
    created.push_back({"confidence", OFTReal, OFSTNone});
    for (const layer_field& field : created) {
        const bool short_name = format == vector_format::shapefile && field.shapefile_name != nullptr;
        OGRFieldDefn definition(short_name ? field.shapefile_name : field.name, field.type);
        definition.SetSubType(field.subtype);
        if (s.layer->CreateField(&definition) != OGRERR_NONE)
            throw fdmatch_error(s.creating_error(std::string("field ") + field.name + ": " +
                                                 session.first_failure("GDAL can't add it")));
    }
}

match_writer::~match_writer() = default;

void match_writer::add(const match_row& row, const outline& candidate, const shape_frame& frame) {
    shape_geometry geometry;
    geometry.polygons.push_back({candidate.points});
    add(row, candidate.id, geometry, frame);
}

void match_writer::add(const match_row& row, const std::string& candidate_id, const shape_geometry& candidate,
                       const shape_frame& frame) {
    state& s = *state_;
    if (!s.layer) throw std::logic_error("match_writer::add after finish");
    const bool matched = row.map != NO_MATCH;
    const int confidence_field = s.destination.same_frame ? f_hausdorff_distance + 1 : f_iou;
    if (matched && row.map >= s.maps.ids.size()) throw std::out_of_range("match_writer: map index out of range");
    if (row.second_map != NO_MATCH && row.second_map >= s.maps.ids.size())
        throw std::out_of_range("match_writer: second map index out of range");
    if (!s.destination.multipolygon && candidate.polygons.size() > 1)
        throw std::invalid_argument("match_writer: several polygons in a Polygon layer");

    gdal_session session;
    const shape_frame& placed_frame = matched ? s.maps.frames.at(row.map) : frame;
    OGRSpatialReference* geographic = matched ? s.map_srs.get() : s.candidate_srs.get();
    std::unique_ptr<local_projection> projection;
    const auto refuse_point = [&] {
        throw fdmatch_error("error writing " + s.label + ": candidate " + shown_name(candidate_id) +
                            ": can't carry it back into " + (matched ? s.maps.crs : s.candidate_crs).name() + ": " +
                            (projection->failure().empty() ? std::string("a point lies outside the projection")
                                                           : projection->failure()) +
                            "\n");
    };
    if (placed_frame.local && geographic != nullptr) {
        projection = std::make_unique<local_projection>(placed_frame, *geographic);
        if (!projection->ready()) refuse_point();
    }
    std::vector<std::unique_ptr<OGRPolygon>> polygons;
    for (const std::vector<ring_points>& rings : candidate.polygons) {
        std::vector<ring_points> placed;
        for (const ring_points& ring : rings) {
            placed.push_back(matched ? carried_onto_map(ring, row.transform, row.mirrored) : ring);
            if (projection && !projection->to_geographic(placed.back())) refuse_point();
            if (projection) keep_longitudes(placed.back(), placed_frame);
        }
        if (!placed.empty() && !placed.front().empty()) polygons.push_back(polygon_of(placed));
    }

    if (s.destination.format == vector_format::shapefile) {
        refuse_cut_id(candidate_id, s.label);
        if (matched) refuse_cut_id(s.maps.ids[row.map], s.label);
        if (matched && row.second_map != NO_MATCH) refuse_cut_id(s.maps.ids[row.second_map], s.label);
    }
    OGRFeature feature(s.layer->GetLayerDefn());
    feature.SetField(f_candidate, candidate_id.c_str());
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
        if (s.destination.same_frame) {
            set_real(feature, f_iou, row.iou);
            set_real(feature, f_hausdorff_distance, row.hausdorff_distance);
        }
        set_real(feature, confidence_field, row.confidence);
    } else {
        for (int field = f_map; field <= confidence_field; ++field) feature.SetFieldNull(field);
    }
    if (s.destination.multipolygon) {
        auto many = std::make_unique<OGRMultiPolygon>();
        for (auto& polygon : polygons) many->addGeometryDirectly(polygon.release());
        if (!many->IsEmpty()) feature.SetGeometryDirectly(many.release());
    } else if (!polygons.empty()) {
        feature.SetGeometryDirectly(polygons.front().release());
    }
    if (s.layer->CreateFeature(&feature) != OGRERR_NONE || session.failed())
        throw fdmatch_error("error writing " + s.label + ": " + session.first_failure("GDAL refused a feature") +
                            "\n");
    ++s.features;
}

namespace {

// Reads the layer back and counts its features one by one (a FlatGeobuf's
// header gives the count it was meant to hold), so a driver that lost
// features without a word is caught before the file is put in place.
void check_written(const std::string& work_path, vector_format format, const std::string& layer_name,
                   std::size_t features, const std::string& label) {
    gdal_session session;
    const char* const drivers[] = {ogr_driver_name(format), nullptr};
    GDALDatasetUniquePtr written(GDALDataset::Open(work_path.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, drivers));
    OGRLayer* layer = nullptr;
    if (written && format == vector_format::geopackage)
        layer = written->GetLayerByName(layer_name.c_str());
    else if (written && written->GetLayerCount() > 0)
        layer = written->GetLayer(0);
    if (layer == nullptr)
        throw fdmatch_error("error writing " + label + ": it can't be read back: " +
                            session.first_failure("the file is cut short") + "\n");
    std::size_t count = 0;
    for (auto& feature : *layer) {
        (void)feature;
        ++count;
    }
    if (session.failed())
        throw fdmatch_error("error writing " + label + ": it can't be read back: " + session.first_failure("") + "\n");
    if (count != features)
        throw fdmatch_error("error writing " + label + ": it holds " + std::to_string(count) + " of the " +
                            std::to_string(features) + " features written\n");
}

}  // namespace

void match_writer::finish() {
    state& s = *state_;
    gdal_session session;
    s.layer = nullptr;
    if (s.in_transaction && s.dataset->CommitTransaction() != OGRERR_NONE)
        throw fdmatch_error("error writing " + s.label + ": " + session.first_failure("the transaction failed") +
                            "\n");
    s.in_transaction = false;
    // Closing writes what the driver still holds (a GeoPackage's index, a
    // FlatGeobuf's whole file), so its failures are the writes' failures.
    s.dataset.reset();
    if (session.failed())
        throw fdmatch_error("error writing " + s.label + ": " + session.first_failure("") + "\n");
    check_written(s.work_path, s.destination.format, s.layer_name, s.features, s.label);

    if (s.container_copy) {
        s.container_copy->commit();
        return;
    }
    const auto memory_file = [](const std::string& name, vsi_l_offset& length) {
        return VSIGetMemFileBuffer(name.c_str(), &length, FALSE);
    };
    if (s.destination.path == "-") {
        vsi_l_offset length = 0;
        const GByte* bytes = memory_file(s.work_path, length);
        errno = 0;
        if ((length > 0 && std::fwrite(bytes, 1, length, stdout) != length) || std::fflush(stdout) != 0 ||
            std::ferror(stdout))
            throw fdmatch_error("error writing " + s.label + ": " + std::strerror(errno != 0 ? errno : EIO) + "\n");
        return;
    }
    // Every file of the set is whole on the disk before the first is
    // renamed into place; a member the new set lacks (an old index) goes,
    // or it would describe another file.
    const bool shapefile = s.destination.format == vector_format::shapefile;
    const std::vector<std::string> made = files_of_output(s.work_path, shapefile);
    const std::vector<std::string> targets = files_of_output(s.destination.path, shapefile);
    std::vector<std::unique_ptr<replacement_file>> copies;
    std::vector<std::string> stale;
    for (std::size_t i = 0; i < made.size(); ++i) {
        vsi_l_offset length = 0;
        const GByte* bytes = memory_file(made[i], length);
        if (bytes == nullptr) {
            if (path_exists(targets[i])) stale.push_back(targets[i]);
            continue;
        }
        copies.push_back(targets[i] == s.destination.path ? std::move(s.first_copy)
                                                           : std::make_unique<replacement_file>(targets[i], s.label));
        copies.back()->write(bytes, static_cast<std::size_t>(length));
        copies.back()->close();
    }
    for (auto& copy : copies) copy->commit();
    for (const std::string& file : stale) ::unlink(file.c_str());
}

}  // namespace fdmatch
