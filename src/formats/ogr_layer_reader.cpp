// From OGR features to outlines: the layer and id field checked before the
// first feature is read, the coordinates brought into the target system,
// the part chosen, and a geographic shape projected about its own centre.
#include "formats/ogr_layer_reader.h"

#include <string>
#include <utility>
#include <vector>

#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include "common/fdmatch_error.h"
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

GDALDatasetUniquePtr open_source(ogr_input& input, gdal_session& session, const std::string& user_name) {
    const unsigned flags = GDAL_OF_VECTOR | GDAL_OF_READONLY | GDAL_OF_VERBOSE_ERROR;
    const std::string& name = input.ogr_name();
    GDALDatasetUniquePtr source(GDALDataset::Open(name.c_str(), flags));
    if (!source && input.is_stream_copy()) {
        // A CSV stream lost the extension the CSV driver goes by, so the
        // driver is named; it is kept only if it found a geometry column.
        const std::string first = session.first_failure("");
        const char* const drivers[] = {"CSV", nullptr};
        source.reset(GDALDataset::Open(("CSV:" + name).c_str(), flags, drivers));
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

layer_systems systems_of(OGRLayer& layer, const read_options& options, const std::string& label) {
    layer_systems systems;
    const OGRSpatialReference* own = layer.GetSpatialRef();
    if (own == nullptr || is_placeholder(*own)) return systems;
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

std::string feature_id(OGRFeature& feature, int id_index, std::size_t position) {
    if (id_index >= 0)
        return feature.IsFieldSetAndNotNull(id_index) ? feature.GetFieldAsString(id_index) : "";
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
    GDALDatasetUniquePtr source = open_source(input, session, user_name);
    OGRLayer* layer = chosen_layer(*source, options, label);
    const std::string layer_name = layer->GetName();
    const int id_index = id_field_index(*layer, options, label);
    if (!options.where.empty() && layer->SetAttributeFilter(options.where.c_str()) != OGRERR_NONE)
        throw fdmatch_error("error in " + label + ": the filter '" + options.where + "' is refused: " +
                            session.first_failure("OGR can't parse it") + "\n");
    layer_systems systems = systems_of(*layer, options, label);

    read_summary summary;
    summary.layer = layer_name;
    if (systems.working) summary.crs = describe_srs(*systems.working);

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
        const std::string id = feature_id(*feature, id_index, this_position);
        std::vector<std::size_t> usable;
        for (std::size_t k = 0; k < rings.size(); ++k) {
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
                const point2 centre = geographic_centroid(shape.points);
                local_projection projection(*systems.working, centre);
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
                frame = {true, centre.x, centre.y};
            }
            if (options.geometry_sink) options.geometry_sink(whole);
            ++summary.shapes;
            sink(shape, frame);
        }
    }
    refuse_on_failure();
    if (summary.shapes == 0) {
        const std::string filtered = options.where.empty() ? "" : " passing the filter";
        throw fdmatch_error("error in " + label + ": no polygon in layer '" + layer_name + "' (" +
                            std::to_string(position) + " feature" + (position == 1 ? "" : "s") + filtered +
                            (position == 0 ? "" : ", none with a polygon geometry") + ")\n");
    }
    return summary;
}

}  // namespace fdmatch
