// From OGR features to outlines: the layer and id field checked before the
// first feature is read, the coordinates brought into the target system,
// the part chosen, and a geographic shape projected about its own centre.
#include "formats/ogr_layer_reader.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include <cpl_string.h>
#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include "common/fdmatch_error.h"
#include "common/text_escaping.h"
#include "formats/crs_objects.h"
#include "formats/gdal_session.h"
#include "formats/local_projection.h"
#include "formats/outer_rings.h"
#include "formats/polygon_parts.h"
#include "formats/ring_measures.h"

namespace fdmatch {

namespace {

// GDAL names the temporary copy of a stream in its messages; the user knows
// the stream by the name they gave.
std::string as_user_named(std::string message, ogr_input& input, const std::string& user_name) {
    if (!input.is_stream_copy()) return message;
    const std::string& copy = input.ogr_name();
    for (std::size_t at = message.find(copy); at != std::string::npos;
         at = message.find(copy, at + user_name.size()))
        message.replace(at, copy.size(), user_name);
    return message;
}

std::string quoted_list(const std::vector<std::string>& names) {
    constexpr std::size_t shown = 10;
    std::string out;
    for (std::size_t i = 0; i < names.size() && i < shown; ++i)
        out += (i > 0 ? ", '" : "'") + names[i] + "'";
    if (names.size() > shown) out += ", ...";
    return out;
}

GDALDatasetUniquePtr open_source(ogr_input& input, gdal_session& session, const std::string& user_name,
                                 const std::vector<std::string>& open_options) {
    const unsigned flags = GDAL_OF_VECTOR | GDAL_OF_READONLY | GDAL_OF_VERBOSE_ERROR;
    const std::string& name = input.ogr_name();
    std::vector<const char*> option_list;
    for (const std::string& option : open_options) option_list.push_back(option.c_str());
    // GML's reader writes a .gfs beside the file it reads, changing the
    // user's folder; it is told not to, unless the user says otherwise.
    bool gfs_stated = false;
    for (const std::string& option : open_options) gfs_stated = gfs_stated || option.rfind("WRITE_GFS=", 0) == 0;
    GDALDriverH identified = GDALIdentifyDriverEx(name.c_str(), GDAL_OF_VECTOR, nullptr, nullptr);
    session.clear();
    if (!gfs_stated && identified != nullptr && std::string(GDALGetDriverShortName(identified)) == "GML")
        option_list.push_back("WRITE_GFS=NO");
    option_list.push_back(nullptr);
    char* const* const opening = const_cast<char* const*>(option_list.data());
    GDALDatasetUniquePtr source(GDALDataset::Open(name.c_str(), flags, nullptr, opening));
    if (!source && input.is_stream_copy()) {
        // A CSV stream lost the extension the CSV driver goes by, so the
        // driver is named; it is kept only if it found a geometry column.
        const std::string first = session.first_failure("");
        const char* const drivers[] = {"CSV", nullptr};
        source.reset(GDALDataset::Open(("CSV:" + name).c_str(), flags, drivers, opening));
        if (source && source->GetLayerCount() > 0 &&
            source->GetLayer(0)->GetLayerDefn()->GetGeomFieldCount() == 0)
            source.reset();
        session.clear();
        if (!first.empty()) session.record(first);
    }
    if (!source) {
        std::string reason = as_user_named(session.first_failure(""), input, user_name);
        // GDAL's own words for this repeat the path the line already names.
        if (reason.empty() || reason.find("not recognized as a supported file format") != std::string::npos)
            reason = "not a vector format OGR reads (not recognized as a supported file format)";
        throw fdmatch_error("error in " + input.label() + ": " + reason + "\n");
    }
    session.clear();
    return source;
}

OGRLayer* chosen_layer(GDALDataset& source, const read_options& options, const std::string& label) {
    if (source.GetLayerCount() == 0) throw fdmatch_error("error in " + label + ": it holds no layer\n");
    if (options.layer.empty()) return source.GetLayer(0);
    OGRLayer* layer = source.GetLayerByName(options.layer.c_str());
    if (layer != nullptr) return layer;
    std::vector<std::string> names;
    for (int i = 0; i < source.GetLayerCount(); ++i) names.push_back(source.GetLayer(i)->GetName());
    throw fdmatch_error("error in " + label + ": no layer named '" + options.layer + "' (its layers: " +
                        quoted_list(names) + ")\n");
}

int id_field_index(OGRLayer& layer, const read_options& options, const std::string& label) {
    if (options.id_field.empty()) return -1;
    OGRFeatureDefn* definition = layer.GetLayerDefn();
    const int index = definition->GetFieldIndex(options.id_field.c_str());
    if (index >= 0) return index;
    std::vector<std::string> names;
    for (int i = 0; i < definition->GetFieldCount(); ++i)
        names.push_back(definition->GetFieldDefn(i)->GetNameRef());
    throw fdmatch_error("error in " + label + ": layer '" + layer.GetName() + "' has no field named '" +
                        options.id_field + "'" +
                        (names.empty() ? std::string(" (it has no fields)") : " (its fields: " + quoted_list(names) + ")") +
                        "\n");
}

// The systems of one layer: where its points go before they are handed over.
struct layer_systems {
    srs_ptr working;                  // null: planar, no system
    transformation_ptr to_working;    // null: the points are in it already
    bool geographic = false;
    // Whether the coordinates as stored are taken as longitude and latitude,
    // which of the two comes first, and why they are so taken.
    bool stored_geographic = false;
    int longitude_index = 0;
    double degree = 1.0;  // one degree in the system's angular unit (grads: 10/9)
    std::string geographic_reason;
    bool without_system = false;      // neither the file nor the user gives one
};

// A GeoPackage written without a system gets one of the format's two
// placeholders (srs_id 0, "Undefined geographic SRS", or -1, "Undefined
// Cartesian SRS"): they say nothing of the coordinates, so such a layer is
// planar like any other layer without a system, not degrees to project.
bool is_placeholder(const OGRSpatialReference& srs) {
    const char* name = srs.GetName();
    if (name == nullptr) return false;
    const std::string text = name;
    return text == "Undefined geographic SRS" || text == "Undefined Cartesian SRS";
}

// Which of a stored point's two coordinates is the longitude.
int longitude_index_of(const OGRSpatialReference& srs) {
    const std::vector<int>& mapping = srs.GetDataAxisToSRSAxisMapping();
    for (int stored = 0; stored < 2 && stored < static_cast<int>(mapping.size()); ++stored) {
        OGRAxisOrientation orientation = OAO_Other;
        srs.GetAxis(nullptr, std::abs(mapping[static_cast<std::size_t>(stored)]) - 1, &orientation);
        if (orientation == OAO_East || orientation == OAO_West) return stored;
    }
    return 0;
}

// Why a layer's coordinates are taken as longitude and latitude, for the
// message that refuses them.
std::string geographic_reason(const OGRSpatialReference& srs, const std::string& driver,
                              const read_options& options) {
    const char* name = srs.GetName();
    const std::string system = name != nullptr && *name != '\0' ? name : "a geographic system";
    if (!options.stated_crs.empty()) return options.crs_option + " says " + system;
    if (driver == "GeoJSON" || driver == "GeoJSONSeq")
        return "GeoJSON without a crs member is longitude/latitude by its standard";
    if (driver == "KML" || driver == "LIBKML") return "KML is longitude/latitude by its standard";
    if (driver == "GPX") return "GPX is longitude/latitude by its standard";
    return "the file gives its system as " + system;
}

layer_systems systems_of(OGRLayer& layer, const std::string& driver, const read_options& options,
                         const std::string& label) {
    layer_systems systems;
    const srs_ptr stated = make_srs(options.stated_crs);
    const OGRSpatialReference* own = stated ? stated.get() : layer.GetSpatialRef();
    if (own == nullptr || (!stated && is_placeholder(*own))) {
        systems.without_system = true;
        return systems;
    }
    if (own->IsGeographic()) {
        systems.stored_geographic = true;
        systems.longitude_index = longitude_index_of(*own);
        const double radians_per_unit = own->GetAngularUnits(nullptr);
        if (radians_per_unit > 0.0) systems.degree = 3.14159265358979323846 / 180.0 / radians_per_unit;
        systems.geographic_reason = geographic_reason(*own, driver, options);
    }
    if (options.target && !options.target->empty()) {
        systems.working = make_srs(*options.target);
    } else {
        systems.working.reset(own->Clone());
        systems.working->SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    }
    // A driver may store latitude first; the axis swap is a transformation
    // too.
    const bool same = same_srs(*own, *systems.working) &&
                      own->GetDataAxisToSRSAxisMapping() == systems.working->GetDataAxisToSRSAxisMapping();
    if (!same) {
        gdal_session session;
        systems.to_working.reset(OGRCreateCoordinateTransformation(own, systems.working.get()));
        if (!systems.to_working) {
            const char* from = own->GetName();
            const char* to = systems.working->GetName();
            throw fdmatch_error("error in " + label + ": can't bring its coordinates from " +
                                (from != nullptr ? from : "its system") + " into " +
                                (to != nullptr ? to : "the map's system") + ": " +
                                session.first_failure("PROJ knows no way") + "\n");
        }
    }
    systems.geographic = systems.working->IsGeographic() != 0;
    return systems;
}

// `degree`: one degree in the unit of the coordinates.
bool within_lon_lat(double longitude, double latitude, double degree = 1.0) {
    return std::fabs(longitude) <= 180.0 * degree && std::fabs(latitude) <= 90.0 * degree;
}

// As a person reads a coordinate: 500000, not 5e+05. Without the C
// library's locale, which could make the decimal point a comma.
std::string shown_coordinate(double value) {
    char text[400];
    const auto fixed = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
    const std::string shown(text, fixed.ptr);
    if (shown.size() <= 24) return shown;
    const auto general = std::to_chars(text, text + sizeof text, value);
    return std::string(text, general.ptr);
}

// Refuses a ring of a layer taken as longitude and latitude that holds a
// point no longitude and latitude can be: the layer was taken wrongly, and
// projecting it would fail with a reason that does not say so. Longitudes
// may run past 180 (a layer in 0..360, a shape east of the antimeridian
// kept whole), up to a turn and a half either way.
void check_lon_lat(const std::vector<point2>& ring, const layer_systems& systems, const std::string& id,
                   const read_options& options, const std::string& label) {
    for (const point2& p : ring) {
        const double longitude = systems.longitude_index == 0 ? p.x : p.y;
        const double latitude = systems.longitude_index == 0 ? p.y : p.x;
        if (std::fabs(longitude) <= 540.0 * systems.degree && std::fabs(latitude) <= 90.0 * systems.degree)
            continue;
        throw fdmatch_error("error in " + label + ": it was taken as longitude/latitude (" +
                            systems.geographic_reason + "), but feature " + id + " has the point (" +
                            shown_coordinate(p.x) + ", " + shown_coordinate(p.y) +
                            "), outside -540..540, -90..90; state its coordinate system with " +
                            options.crs_option + " (EPSG:32633, say, a WKT or a PROJ string)\n");
    }
}

// The encoding the user names for a driver that takes no ENCODING open
// option of its own (CSV, GeoJSON): the ids are decoded from it here, as a
// Shapefile's driver decodes them. Empty: nothing to decode.
std::string encoding_to_decode(GDALDataset& source, const std::vector<std::string>& open_options) {
    GDALDriver* driver = source.GetDriver();
    const char* list = driver != nullptr ? driver->GetMetadataItem(GDAL_DMD_OPENOPTIONLIST) : nullptr;
    if (list != nullptr && std::string(list).find("name='ENCODING'") != std::string::npos) return "";
    // The first of a key wins, as GDAL takes it.
    for (const std::string& option : open_options)
        if (option.rfind("ENCODING=", 0) == 0) return option.substr(9);
    return "";
}

// OGR hands a field over in the encoding its driver decoded it from (a
// Shapefile's .cpg or code page, an ENCODING open option); where none was
// declared the bytes come as stored. They are taken as UTF-8, and what is
// not is repaired here, once, so every output shows the same id.
std::string feature_id(OGRFeature& feature, int id_index, std::size_t position, const std::string& encoding,
                       std::size_t& repaired) {
    if (id_index >= 0) {
        if (!feature.IsFieldSetAndNotNull(id_index)) return "";
        std::string stored = feature.GetFieldAsString(id_index);
        if (!encoding.empty()) {
            char* decoded = CPLRecode(stored.c_str(), encoding.c_str(), CPL_ENC_UTF8);
            if (decoded != nullptr) stored = decoded;
            CPLFree(decoded);
        }
        std::string id = valid_utf8(stored);
        if (id != stored) ++repaired;
        return id;
    }
    const GIntBig fid = feature.GetFID();
    return fid != OGRNullFID ? std::to_string(fid) : std::to_string(position);
}

double part_size(const std::vector<point2>& ring, bool geographic) {
    if (geographic) return geographic_area(ring);
    const double area = signed_area(ring);
    return area < 0.0 ? -area : area;
}

}  // namespace

read_summary read_ogr_shapes(ogr_input& input, const read_options& options, const shape_sink& sink) {
    const std::string& label = input.label();
    const std::string& user_name = input.display_name();
    gdal_session session;
    GDALDatasetUniquePtr source = open_source(input, session, user_name, options.open_options);
    const char* driver_name = source->GetDriver() != nullptr ? source->GetDriver()->GetDescription() : "";
    OGRLayer* layer = chosen_layer(*source, options, label);
    const std::string layer_name = layer->GetName();
    const int id_index = id_field_index(*layer, options, label);
    const std::string encoding = encoding_to_decode(*source, options.open_options);
    if (!options.where.empty() && layer->SetAttributeFilter(options.where.c_str()) != OGRERR_NONE)
        throw fdmatch_error("error in " + label + ": the filter '" + options.where + "' is refused: " +
                            session.first_failure("OGR can't parse it") + "\n");
    layer_systems systems = systems_of(*layer, driver_name, options, label);
    // Whether every point of a layer without a system could be longitude and
    // latitude, which is worth a note.
    bool all_within_lon_lat = true;

    read_summary summary;
    summary.layer = layer_name;
    if (systems.working) summary.crs = describe_srs(*systems.working);
    summary.geographic_reason = systems.geographic_reason;
    if (options.opened) options.opened(summary);

    session.clear();
    std::size_t position = 0;
    layer->ResetReading();
    const auto refuse_on_failure = [&] {
        if (session.failed())
            throw fdmatch_error("error in " + label + ": " +
                                as_user_named(session.first_failure(""), input, user_name) + "\n");
    };
    for (auto& feature : *layer) {
        // A driver that fails on a feature says so and may still hand over
        // what it made of it: the file is refused before that reaches the
        // sink.
        refuse_on_failure();
        const std::size_t this_position = position++;
        const OGRGeometry* geometry = feature->GetGeometryRef();
        std::vector<std::vector<point2>> rings;
        if (geometry != nullptr) rings = outer_rings(*geometry);
        const std::string id = feature_id(*feature, id_index, this_position, encoding, summary.repaired_ids);
        std::vector<std::size_t> usable;
        for (std::size_t k = 0; k < rings.size(); ++k) {
            if (systems.stored_geographic) check_lon_lat(rings[k], systems, id, options, label);
            if (systems.without_system && all_within_lon_lat)
                for (const point2& p : rings[k]) all_within_lon_lat = all_within_lon_lat && within_lon_lat(p.x, p.y);
            if (systems.to_working && !transform_points(*systems.to_working, rings[k]))
                throw fdmatch_error("error in " + label + ": feature " + id + ": a point can't be carried into " +
                                    summary.crs.name() + "\n");
            drop_closing_point(rings[k]);
            if (rings[k].size() >= 2) usable.push_back(k);
        }
        if (usable.empty()) {
            ++summary.skipped;
            continue;
        }
        // The whole geometry goes the same way as the outer rings: into the
        // working system, then about each shape's centre.
        std::vector<std::vector<ring_points>> parts;
        if (options.geometry_sink) {
            parts = polygon_parts(*geometry);
            for (std::vector<ring_points>& part : parts)
                for (ring_points& ring : part) {
                    if (systems.to_working && !transform_points(*systems.to_working, ring))
                        throw fdmatch_error("error in " + label + ": feature " + id +
                                            ": a point can't be carried into " + summary.crs.name() + "\n");
                    drop_closing_point(ring);
                }
        }
        const std::vector<std::size_t> kept = options.geometry_sink ? usable : std::vector<std::size_t>{};
        if (options.parts == part_choice::largest) {
            std::size_t largest = usable.front();
            for (std::size_t k : usable)
                if (part_size(rings[k], systems.geographic) > part_size(rings[largest], systems.geographic))
                    largest = k;
            usable.assign(1, largest);
        }
        for (std::size_t k : usable) {
            outline shape{options.parts == part_choice::all ? id + "#" + std::to_string(k) : id,
                          std::move(rings[k])};
            shape_frame frame;
            shape_geometry whole;
            if (options.geometry_sink) {
                whole.multi = holds_many_polygons(*geometry);
                if (options.parts == part_choice::all)
                    whole.polygons.push_back(parts[k]);
                else
                    for (std::size_t part : kept) whole.polygons.push_back(parts[part]);
            }
            if (systems.geographic) {
                const shape_frame about = geographic_frame(shape.points);
                local_projection projection(about, *systems.working);
                if (!projection.ready() || !projection.to_local(shape.points))
                    throw fdmatch_error("error in " + label + ": feature " + id +
                                        ": can't project it about its centre: " +
                                        (projection.failure().empty()
                                            ? std::string("a point lies outside the projection")
                                            : projection.failure()) +
                                       "\n");
                for (std::vector<ring_points>& part : whole.polygons)
                    for (ring_points& ring : part)
                        if (!projection.to_local(ring))
                            throw fdmatch_error("error in " + label + ": feature " + id +
                                                ": can't project it about its centre: a point lies outside the projection\n");
                frame = about;
            }
            if (options.geometry_sink) options.geometry_sink(whole);
            ++summary.shapes;
            sink(shape, frame);
        }
    }
    refuse_on_failure();
    if (systems.without_system && all_within_lon_lat && summary.shapes > 0 && options.note)
        options.note("note: " + label +
                     " has no coordinate system, so its coordinates are read as planar, though all lie within "
                     "longitude/latitude range; if they are degrees, say so with " +
                     options.crs_option + " EPSG:4326\n");
    if (summary.repaired_ids > 0 && options.note) {
        const bool one = summary.repaired_ids == 1;
        options.note("note: " + label + ": " + std::to_string(summary.repaired_ids) + (one ? " id is" : " ids are") +
                     " not valid UTF-8, so each byte sequence that is not is written as U+FFFD; if the file is "
                     "in another encoding, name it (--open-option ENCODING=ISO-8859-1, say, or a Shapefile's .cpg "
                     "file)\n");
    }
    if (summary.shapes == 0) {
        const std::string filtered = options.where.empty() ? "" : " passing the filter";
        throw fdmatch_error("error in " + label + ": no polygon in layer '" + layer_name + "' (" +
                            std::to_string(position) + " feature" + (position == 1 ? "" : "s") + filtered +
                            (position == 0 ? "" : ", none with a polygon geometry") + ")\n");
    }
    return summary;
}

}  // namespace fdmatch
