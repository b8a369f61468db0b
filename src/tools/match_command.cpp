// fdmatch-tools match: which map polygon each candidate is, with the
// transform that carries it there, for catalogues of any size.
#include <cstdio>
#include <optional>
#include <string>

#include "catalog/catalogue_match.h"
#include "common/fdmatch_error.h"
#include "common/text_escaping.h"
#include "formats/output_safety.h"
#include "tools/command_line.h"
#include "tools/commands.h"
#include "tools/match_inputs.h"
#include "tools/match_output.h"
#include "tools/match_request.h"
#include "tools/output_file.h"
#include "tools/progress_bar.h"

namespace fdmatch {

namespace {

constexpr char help[] =
    "Usage: fdmatch-tools match MAP CANDIDATES [OPTIONS]\n"
    "Tells, for every candidate shape, which map shape it is, how sure that is, and\n"
    "the similarity transform (x' = scale R(rotation) x + shift) that carries it\n"
    "there. MAP and CANDIDATES are any vector file OGR reads (GeoJSON, Shapefile,\n"
    "GeoPackage, FlatGeobuf, KML, CSV with WKT, GML) or polygon text; '-' is\n"
    "standard input. Each shape is the outer ring of a polygon; holes are ignored\n"
    "in the match (a GIS output writes them back).\n"
    "\n"
    "  -o, --output OUT        write to OUT instead of standard output; its\n"
    "                          extension picks the format: .csv, .json, or a GIS\n"
    "                          layer of the candidates carried onto the map\n"
    "                          (.geojson, .gpkg, .shp, .fgb, .kml, .gml), each\n"
    "                          candidate whole with its parts and holes; '-' is\n"
    "                          standard output. OUT may be no file of an input\n"
    "                          (a Shapefile's sidecars, a folder's members)\n"
    "  --output-layer NAME     the layer a GIS output writes (default: the file's\n"
    "                          stem); in an existing GeoPackage it joins the\n"
    "                          other layers, which are kept\n"
    "  --overwrite             replace an existing GIS output file, or the\n"
    "                          GeoPackage layer of that name (a table is replaced\n"
    "                          without it)\n"
    "  --format csv|json       the table format on standard output (default csv)\n"
    "  --assign best|one-to-one  each candidate its own best map shape (default),\n"
    "                          or each map shape to at most one candidate, at the\n"
    "                          least total score\n"
    "  --max-score S           leave a candidate unmatched when no map shape scores\n"
    "                          below S (default: no limit)\n"
    "  --orientation any|same  match a candidate traced either way round (default)\n"
    "                          or only as traced\n"
    "  --mirror                allow reflections too\n"
    "  --harmonics K           Fourier harmonics per shape, 1 to 128 (default 32)\n"
    "  --shortlist N           map shapes re-ranked per candidate, 1 to 1000\n"
    "                          (default 8)\n"
    "  --threads N             worker threads, 1 to 1024 (default: every core); the\n"
    "                          output is the same for every count\n"
    "  --layer NAME            the layer to read (default: the first)\n"
    "  --id-field NAME         the field that holds the ids (default: the feature\n"
    "                          id; polygon text: the 0-based index)\n"
    "  --where EXPR            OGR attribute filter on the features read\n"
    "  --map-layer, --map-id-field, --map-where, --candidate-layer,\n"
    "  --candidate-id-field, --candidate-where\n"
    "                          the same for one input alone\n"
    "  --parts largest|all     a multipolygon gives its largest part (default), or\n"
    "                          every part as a shape, its id suffixed #k\n"
    "  -h, --help              show this help\n"
    "\n"
    "CSV columns: candidate,map,score,second_map,second_score,scale,rotation,\n"
    "shift_x,shift_y,reversed,mirrored,rms_distance, one row per candidate in file\n"
    "order. score is the aligned outlines' trimmed mean distance over the map\n"
    "shape's size (0 for a perfect match); second_* is the runner-up; rotation is\n"
    "in radians, counter-clockwise; shifts and rms_distance are in map units,\n"
    "metres for lon/lat data. map and the fields after it are empty when nothing\n"
    "scores under --max-score. Reals carry 17 significant digits.\n";

void report_skipped(const read_summary& summary, const std::string& path) {
    if (summary.skipped == 0) return;
    const std::string name = path == "-" ? std::string("standard input") : shown_name(path);
    std::fprintf(stderr, "%zu feature%s without a polygon skipped in %s\n", summary.skipped,
                 summary.skipped == 1 ? "" : "s", name.c_str());
}

layer_destination layer_destination_of(const match_request& request) {
    const match_destination& destination = request.destination;
    return {destination.path, *destination.layer, destination.layer_name, destination.overwrite, false};
}

void write_table(const match_request& request, const std::vector<match_row>& rows, const match_ids& ids) {
    const std::string& path = request.destination.path;
    output_file out(path == "-" ? std::string() : path);
    if (request.destination.table == table_format::csv)
        write_match_csv(out.stream(), rows, ids);
    else
        write_match_json(out.stream(), rows, ids);
    out.finish();
}

// A table is written over what was read, and a layer's set of files may
// hold an input's sidecars: an output that is any file of an input is
// refused before anything is read; so is a layer the writer would refuse
// at the end, so that nothing is matched for nothing.
void refuse_unsafe_output(const match_request& request) {
    const match_destination& destination = request.destination;
    const std::string& output = destination.path;
    if (output.empty() || output == "-") return;
    const bool shapefile = destination.layer == vector_format::shapefile;
    if (const std::optional<std::string> clash =
            output_clash(output, shapefile,
                         {{"map file", request.map_path}, {"candidate file", request.candidate_path}}))
        usage_error("fdmatch-tools match", *clash + "; name another output");
    refuse_unwritable_output(destination);
    if (destination.layer)
        check_layer_destination(layer_destination_of(request));
    else if (is_directory(output))
        throw fdmatch_error("error creating output file " + shown_name(output) + ": it is a directory; name a file to write\n");
}

int run_match(match_request& request) {
    refuse_unsafe_output(request);
    const unsigned threads = request.matching.threads;
    progress_bar reading_maps(stderr, "reading the map file:");
    const map_input maps =
        read_map_input(request.map_path, request.map_reading, request.matching.harmonics, threads,
                       [&](std::size_t shapes) { reading_maps.count(shapes); },
                       request.destination.layer.has_value());
    reading_maps.finish();
    report_skipped(maps.summary, request.map_path);

    request.candidate_reading.target = maps.summary.crs;
    // The whole geometries are kept only for a layer: otherwise the
    // descriptors are all the match holds.
    const bool keep_geometry = request.destination.layer.has_value();
    progress_bar reading_candidates(stderr, "reading the candidate file:");
    const candidate_input candidates =
        read_candidate_input(request.candidate_path, request.candidate_reading,
                             request.matching.harmonics, threads, keep_geometry,
                             [&](std::size_t shapes) { reading_candidates.count(shapes); });
    reading_candidates.finish();
    report_skipped(candidates.summary, request.candidate_path);

    progress_bar bar(stderr, "matching");
    const std::vector<match_row> rows =
        match_described(maps.catalogue, candidates.descriptors, request.matching,
                        [&](std::size_t done, std::size_t total) { bar.update(done, total); });
    bar.finish();

    if (request.destination.layer)
        write_match_layer(layer_destination_of(request), maps, candidates, rows);
    else
        write_table(request, rows, {candidates.ids, maps.index.ids});
    return 0;
}

}  // namespace

int match_command(const std::vector<std::string>& args) {
    match_request request = parse_match_request(args);
    if (request.help) {
        std::fputs(help, stdout);
        return 0;
    }
    return run_match(request);
}

}  // namespace fdmatch
