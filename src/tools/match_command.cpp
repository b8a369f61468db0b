// fdmatch-tools match: which map polygon each candidate is, with the
// transform that carries it there, for catalogues of any size.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include <unistd.h>

#include "catalog/catalogue_match.h"
#include "catalog/match_distance.h"
#include "common/executor.h"
#include "common/fdmatch_error.h"
#include "common/text_escaping.h"
#include "common/unnamed_file.h"
#include "formats/frame_carry.h"
#include "formats/output_safety.h"
#include "polygon/line_reader.h"
#include "tools/command_line.h"
#include "tools/commands.h"
#include "tools/input_options.h"
#include "tools/match_inputs.h"
#include "tools/match_output.h"
#include "tools/match_request.h"
#include "tools/messages.h"
#include "tools/output_file.h"
#include "tools/progress_bar.h"
#include "tools/svg_match.h"

namespace fdmatch {

namespace {

constexpr char help[] =
    "Usage: fdmatch-tools match MAP CANDIDATES [OPTIONS]\n"
    "Tells, for every candidate shape, which map shape it is, how sure that is, and\n"
    "the similarity transform (x' = scale R(rotation) x + shift, turning about the\n"
    "origin of the map's coordinates) that carries it there, and how far its\n"
    "centre moved. MAP and CANDIDATES are any vector file OGR reads (GeoJSON,\n"
    "Shapefile, GeoPackage, FlatGeobuf, KML, CSV with WKT, GML) or polygon text;\n"
    "'-' is standard input. Each shape is the outer ring of a polygon; holes are\n"
    "ignored in the match (a GIS output writes them back).\n"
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
    "  --svg OUT.svg           also draw every matched pair in a grid, the map shape\n"
    "                          and the candidate carried onto it, labelled with\n"
    "                          both ids and the score (as 'fdmatch-tools svg\n"
    "                          --from-match' draws a saved table); reads MAP and\n"
    "                          CANDIDATES again, so neither may be standard input\n"
    "  --assign best|one-to-one  each candidate its own best map shape (default),\n"
    "                          or each map shape to at most one candidate, so that\n"
    "                          the most answers are expected right: a candidate is\n"
    "                          left unmatched rather than take the map shape that\n"
    "                          stands out for another\n"
    "  --max-score S           leave a candidate unmatched when no map shape scores\n"
    "                          below S (default: no limit)\n"
    "  --min-confidence P      leave a candidate unmatched when its answer's\n"
    "                          confidence is below P, 0 to 1 (default 0: keep\n"
    "                          every answer); with --assign one-to-one after the\n"
    "                          assignment, so the map shape goes to no one else\n"
    "  --orientation any|same  match a candidate traced either way round (default)\n"
    "                          or only as traced\n"
    "  --mirror                allow reflections too\n"
    "  --harmonics K           Fourier harmonics per shape, 1 to 128 (default 32)\n"
    "  --shortlist auto[:CAP]|N  map shapes re-ranked per candidate: auto (the\n"
    "                          default) re-ranks 8 chosen from a pool of Fourier\n"
    "                          fits that grows until no map shape outside it could\n"
    "                          align closer, at most CAP fits (default 512; 4 CAP\n"
    "                          for a candidate that has lost a part); N, 1 to\n"
    "                          1000, re-ranks N chosen from a fixed pool of 8 N\n"
    "                          fits\n"
    "  --same-frame            conflation: MAP and CANDIDATES lie in one planar\n"
    "                          frame, so each candidate is compared only with the\n"
    "                          map shapes near it, under a fit started from the\n"
    "                          identity and bounded by --scale-range and\n"
    "                          --max-rotation; score adds the move (see below)\n"
    "                          and the rows (a GIS layer's fields too) end in\n"
    "                          iou,hausdorff_distance,confidence.\n"
    "                          Refuses longitude and latitude: reproject first\n"
    "  --search-radius R       with --same-frame: only map shapes whose outline\n"
    "                          comes within R map units of the candidate's, or\n"
    "                          overlaps it, are compared (default: the length\n"
    "                          of the candidate's bounding box diagonal); a\n"
    "                          candidate with none in reach is unmatched\n"
    "  --scale-range MIN:MAX   bounds on the fitted scale, 0 < MIN <= MAX\n"
    "                          (default 0.8:1.25 with --same-frame, else none)\n"
    "  --max-rotation DEG      bound on the fitted |rotation|, 0 to 180 degrees\n"
    "                          (default 20 with --same-frame, else none). With\n"
    "                          --same-frame a fit beyond a bound is refitted at\n"
    "                          it; without, a map shape whose fit lies beyond\n"
    "                          is dropped from the candidate's shortlist\n"
    "  --threads N             worker threads, 1 to 1024 (default: every core); the\n"
    "                          output is the same for every count\n";
// The input options come between help and help_end.

constexpr char help_end[] =
    "  -h, --help              show this help\n"
    "\n"
    "CSV columns: candidate,map,score,second_map,second_score,scale,rotation,\n"
    "shift_x,shift_y,reversed,mirrored,rms_distance,centroid_dx,centroid_dy,\n"
    "centroid_distance,confidence, one row per candidate in file order. score is\n"
    "the aligned outlines' trimmed mean distance over the map shape's size (0\n"
    "for a perfect match); for a noisy candidate (over 1.5 % of its outline's\n"
    "energy above the K-th harmonic) the Fourier fit ranks the shortlist, and\n"
    "score is the root of the share of the map's harmonic energy the fit leaves\n"
    "unexplained: the fit's root mean square distance over the map shape's size.\n"
    "second_map and second_score are the runner-up, the best other map shape for\n"
    "this candidate, whatever --max-score says; with --assign one-to-one it may\n"
    "have gone to another candidate, so second_score can be below score.\n"
    "rotation is in radians, counter-clockwise, about the map's origin, so\n"
    "shift_x, shift_y are where the origin goes, not how far the shape moved:\n"
    "centroid_dx, centroid_dy are where the area centroid of the candidate lands\n"
    "less where it lay, centroid_distance their length. Shifts, rms_distance and\n"
    "the centroid columns are in map units; for lon/lat data, metres of the\n"
    "projection about the map shape's centre the match works in. map and the\n"
    "fields after it are empty when nothing scores under --max-score, when the\n"
    "confidence is under --min-confidence, and for a candidate that can't be\n"
    "described (fewer than three distinct points, say), which a note on standard\n"
    "error names with its reason. Reals carry 17 significant digits.\n"
    "\n"
    "confidence estimates, in [0, 1], the probability that the answer is right\n"
    "and the candidate is in MAP at all: a logistic model, fitted on degraded\n"
    "outlines (noise, simplification, cuts) half of which have no counterpart in\n"
    "the map, of the score, its ratio to the runner-up's, how it stands among\n"
    "the shortlist's scores, the Fourier score, and how rough and how detailed\n"
    "the candidate is (with --shortlist 0 and --same-frame, models of their own\n"
    "that also read the fit's residual). Unlike a --max-score, one\n"
    "--min-confidence suits candidates of any noise; near-identical map shapes\n"
    "both fitting well are beyond it (--same-frame tells them apart by place).\n"
    "\n"
    "With --same-frame, score is the aligned outlines' distance as above plus\n"
    "the distance the fit moved the candidate's centre over the candidate's size\n"
    "(the root mean square distance of its outline from its centre), weight 1;\n"
    "--shortlist caps the map shapes kept per candidate. iou is the intersection\n"
    "over union of the candidate as given and the map shape (as 128 samples along\n"
    "its outline), hausdorff_distance the discrete Hausdorff distance between the\n"
    "candidate's vertices and those samples, in map units.\n";

void report_skipped(const read_summary& summary, const std::string& path) {
    if (summary.skipped == 0) return;
    const std::string name = path == "-" ? std::string("standard input") : shown_name(path);
    print_message(std::to_string(summary.skipped) + (summary.skipped == 1 ? " feature" : " features") +
                  " without a polygon skipped in " + name);
}

// A candidate that can't be described is left unmatched, as every row
// without a match is; the note says which and why, so that an empty row
// always has its reason. The first few are named, the rest counted, over
// every batch of the candidates.
class undescribed_notes {
public:
    void add(const candidate_input& candidates) {
        for (std::size_t c = 0; c < candidates.descriptors.size(); ++c) {
            const shape_descriptor& d = candidates.descriptors[c];
            if (d.usable) continue;
            if (++count_ > NAMED) continue;
            print_message("note: candidate " + shown_name(candidates.ids.at(c)) + " can't be matched: " +
                          unusable_text(d.unusable) + "; it is left unmatched");
        }
    }
    void finish() const {
        if (count_ > NAMED)
            print_message("note: " + std::to_string(count_ - NAMED) +
                          " more candidates can't be matched and are left unmatched");
    }
    // A map shape that can't be described is never any candidate's answer:
    // said once, in the same way.
    static void report_maps(const map_input& maps) {
        std::size_t count = 0;
        for (std::size_t m = 0; m < maps.catalogue.size(); ++m) {
            const map_shape& shape = maps.catalogue.shape(0, m);
            if (shape.usable || ++count > NAMED) continue;
            print_message("note: map shape " + shown_name(maps.index.ids.at(m)) + " can't be matched: " +
                          unusable_text(shape.unusable) + "; no candidate is matched to it");
        }
        if (count > NAMED)
            print_message("note: " + std::to_string(count - NAMED) +
                          " more map shapes can't be matched and no candidate is matched to them");
    }

private:
    static constexpr std::size_t NAMED = 10;
    std::size_t count_ = 0;
};

layer_destination layer_destination_of(const match_request& request) {
    const match_destination& destination = request.destination;
    return {destination.path,      *destination.layer, destination.layer_name,
            destination.overwrite, false,              request.matching.same_frame};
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

// The picture, written after the rows, would destroy an input it names.
void refuse_picture_over_an_input(const match_request& request) {
    if (request.svg_path.empty()) return;
    for (const std::string* input : {&request.map_path, &request.candidate_path}) {
        std::error_code failed;
        if (std::filesystem::equivalent(request.svg_path, *input, failed))
            usage_error("fdmatch-tools match", "the picture " + request.svg_path + " is the input " + *input);
    }
}

// The picture reads both files again and keeps only the rings it draws.
void write_picture(const match_request& request, const std::vector<match_row>& rows) {
    std::vector<drawn_row> drawn;
    for (const match_row& row : rows)
        if (row.map != NO_MATCH) drawn.push_back({row.candidate, row.map, row.transform, row.mirrored, row.score});
    const match_files files{request.map_path, request.map_reading, request.candidate_path, request.candidate_reading};
    const match_drawing drawing = read_match_drawing(files, std::move(drawn));
    output_file out(request.svg_path);
    write_match_picture(out.stream(), files, drawing);
    out.finish();
}

// A geographic layer's shapes lie each in metres about its own centre, and
// a row's transform carries the candidate's frame into its map shape's: the
// move is measured in the map shape's frame, from where the candidate's
// centre lies in that frame.
void measure_moves_across_frames(std::vector<match_row>& rows, const map_input& maps,
                                 const candidate_input& candidates) {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    for (match_row& row : rows) {
        if (row.map == NO_MATCH) continue;
        const shape_frame& from = candidates.frames.at(row.candidate);
        const shape_frame& to = maps.index.frames.at(row.map);
        if (!from.local && !to.local) continue;
        const point2 centre = candidate_area_centroid(candidates.descriptors.at(row.candidate));
        std::vector<point2> where = {centre};
        if (!carry_between_frames(where, from, to, maps.summary.crs)) where = {{nan, nan}};
        set_centroid_move(row, where[0], transformed_point(centre, row.transform, row.mirrored));
    }
}

// Same-frame matching compares where shapes lie, which needs them in one
// planar frame; a geographic layer's shapes come each in metres about its
// own centre, and carrying them into one projection about the map's centre
// would stretch a wide layer's far shapes out of the bounds they are
// matched under. A projected system keeps the user's choice of frame.
void refuse_separate_frames(const match_request& request, const map_input& maps,
                            const candidate_input& candidates) {
    const auto local = [](const std::vector<shape_frame>& frames) {
        return std::any_of(frames.begin(), frames.end(), [](const shape_frame& f) { return f.local; });
    };
    const bool map_local = local(maps.index.frames);
    if (!map_local && !local(candidates.frames)) return;
    // A candidate file brought into the map's geographic system has no
    // reason of its own: the map's is why.
    const std::string& own_reason = (map_local ? maps.summary : candidates.summary).geographic_reason;
    const std::string& reason = own_reason.empty() ? maps.summary.geographic_reason : own_reason;
    throw fdmatch_error("error in " +
                        (map_local ? input_label(request.map_path, "map file")
                                   : input_label(request.candidate_path, "candidate file")) +
                        ": --same-frame needs planar coordinates, and its shapes are longitude and latitude" +
                        (reason.empty() ? std::string() : " (" + reason + ")") +
                        "; reproject both files into one projected coordinate system first\n");
}

// The rows of a table, written as each batch of candidates is matched to
// a temporary file, then copied to the output once every input is read, as
// a table written at the end would be: a bad input met late leaves no part
// of a table behind, and the output is opened only after the inputs.
class spooled_table {
    // In $TMPDIR, with no name, so that a killed run leaves nothing there.
    static std::FILE* unnamed_spool() {
        const std::string directory = temporary_directory();
        bool linkable = false;
        const int fd = unnamed_file(directory, linkable);
        std::FILE* file = fd < 0 ? nullptr : ::fdopen(fd, "w+");
        if (file == nullptr) {
            const int reason = errno;
            if (fd >= 0) ::close(fd);
            throw fdmatch_error("error creating a temporary file in " + shown_name(directory) + ": " +
                                std::strerror(reason) + "\n");
        }
        return file;
    }

public:
    spooled_table(const match_request& request, bool same_frame)
        : format_(request.destination.table), spool_(unnamed_spool()) {
        if (format_ == table_format::csv)
            write_match_csv_header(spool_, same_frame);
        else
            write_match_json_start(spool_);
    }
    ~spooled_table() { std::fclose(spool_); }
    spooled_table(const spooled_table&) = delete;
    spooled_table& operator=(const spooled_table&) = delete;

    void add(const std::vector<match_row>& rows, const match_ids& ids) {
        if (format_ == table_format::csv)
            write_match_csv_rows(spool_, rows, ids);
        else
            write_match_json_rows(spool_, rows, ids, written_);
        written_ += rows.size();
    }
    void finish(const std::string& path) {
        if (format_ == table_format::json) write_match_json_end(spool_, written_);
        // The rows could not be written where they go: said of the output.
        const auto failed = [&] {
            const int reason = errno;
            throw fdmatch_error("error writing " +
                                (path.empty() || path == "-" ? std::string("standard output")
                                                              : "output file " + shown_name(path)) +
                                ": " + std::strerror(reason != 0 ? reason : EIO) + "\n");
        };
        errno = 0;
        if (std::fflush(spool_) != 0 || std::ferror(spool_) || std::fseek(spool_, 0, SEEK_SET) != 0) failed();
        output_file out(path == "-" ? std::string() : path);
        char block[1 << 16];
        std::size_t got;
        while ((got = std::fread(block, 1, sizeof block, spool_)) > 0) std::fwrite(block, 1, got, out.stream());
        if (std::ferror(spool_)) failed();
        out.finish();
    }

private:
    table_format format_;
    std::FILE* spool_;
    std::size_t written_ = 0;
};

// A map layer's frames must be planar for same-frame matching; so must
// each batch of candidates'.
bool any_local(const std::vector<shape_frame>& frames) {
    return std::any_of(frames.begin(), frames.end(), [](const shape_frame& f) { return f.local; });
}

// The row a one-to-one candidate ends with: that of the entry it was
// assigned (its rows are one per shortlist entry, then unmatched).
int run_match(match_request& request) {
    refuse_unsafe_output(request);
    refuse_picture_over_an_input(request);
    const unsigned threads = request.matching.threads;
    // A same-frame match costs little per candidate, so reading both files
    // is much of its time: a table's candidates are read while the map file
    // is, as soon as the map's system is known, when there are threads to
    // spare and the file can be left unread should the map be refused. (A
    // search by shape costs far more than reading, which the batches hide.)
    std::unique_ptr<candidate_read_ahead> ahead;
    read_options map_reading = request.map_reading;
    const unsigned cores = threads ? threads : static_cast<unsigned>(available_cores());
    if (request.matching.same_frame && !request.destination.layer && cores > 1 &&
        can_read_again(request.candidate_path))
        map_reading.opened = [&](const read_summary& opened) {
            read_options reading = request.candidate_reading;
            reading.target = opened.crs;
            try {
                ahead = std::make_unique<candidate_read_ahead>(request.candidate_path, reading);
            } catch (const std::system_error&) {
                // No thread to be had: the candidates are read after the map.
            } catch (const std::bad_alloc&) {
            }
        };
    progress_bar reading_maps(stderr, "reading the map file:");
    const map_input maps =
        read_map_input(request.map_path, map_reading, request.matching.harmonics, threads,
                       !request.matching.same_frame, [&](std::size_t shapes) { reading_maps.count(shapes); },
                       request.destination.layer.has_value());
    reading_maps.finish();
    report_skipped(maps.summary, request.map_path);
    undescribed_notes::report_maps(maps);
    request.candidate_reading.target = maps.summary.crs;

    if (request.destination.layer) {
        // A layer's geometry type follows every candidate's, known only
        // once all are read: the candidates are held whole.
        progress_bar reading_candidates(stderr, "reading the candidate file:");
        const candidate_input candidates =
            read_candidate_input(request.candidate_path, request.candidate_reading,
                                 request.matching.harmonics, threads, true,
                                 [&](std::size_t shapes) { reading_candidates.count(shapes); });
        reading_candidates.finish();
        report_skipped(candidates.summary, request.candidate_path);
        undescribed_notes undescribed;
        undescribed.add(candidates);
        undescribed.finish();
        if (request.matching.same_frame) refuse_separate_frames(request, maps, candidates);
        progress_bar bar(stderr, "matching");
        std::vector<match_row> rows =
            match_described(maps.catalogue, candidates.descriptors, request.matching,
                            [&](std::size_t done, std::size_t total) { bar.update(done, total); });
        bar.finish();
        measure_moves_across_frames(rows, maps, candidates);
        write_match_layer(layer_destination_of(request), maps, candidates, rows);
        if (!request.svg_path.empty()) write_picture(request, rows);
        return 0;
    }

    // A table: the candidates are read, described, matched and written a
    // batch at a time, so that memory does not grow with their number; a
    // one-to-one assignment keeps each candidate's rows to choose among
    // and its ids, never its descriptor.
    const bool same_frame = request.matching.same_frame;
    const bool one_to_one = request.matching.assign == assign_mode::one_to_one;
    if (same_frame && any_local(maps.index.frames)) refuse_separate_frames(request, maps, candidate_input{});
    batch_matcher matcher(maps.catalogue, request.matching);
    spooled_table table(request, same_frame);
    std::vector<match_row> drawn;  // the rows the picture needs
    std::vector<std::string> all_ids;
    one_to_one_batches assigned;
    undescribed_notes undescribed;
    progress_bar bar(stderr, "matching:");
    // The matcher's threads describe each batch too, started once for the
    // whole match.
    executor& workers = matcher.workers(SHAPE_BATCH);
    const candidate_batch matched = [&](candidate_input& batch, std::size_t first) {
            if (same_frame && any_local(batch.frames)) refuse_separate_frames(request, maps, batch);
            undescribed.add(batch);
            const std::vector<shortlist> shortlists = matcher.shortlists(batch.descriptors);
            if (!one_to_one) {
                std::vector<match_row> rows = matcher.best_rows(batch.descriptors, shortlists);
                measure_moves_across_frames(rows, maps, batch);
                table.add(rows, {batch.ids, maps.index.ids, same_frame});
                if (!request.svg_path.empty())
                    for (match_row& row : rows) {
                        row.candidate += first;
                        drawn.push_back(row);
                    }
            } else {
                std::vector<std::vector<match_row>> rows = matcher.entry_rows(batch.descriptors, shortlists);
                for (std::vector<match_row>& entries : rows) measure_moves_across_frames(entries, maps, batch);
                assigned.add(first, shortlists, std::move(rows));
                for (std::string& id : batch.ids) all_ids.push_back(std::move(id));
            }
            bar.count(first + batch.descriptors.size());
        };
    const read_summary summary =
        ahead ? read_candidate_batches(*ahead, request.matching.harmonics, workers, matched)
              : read_candidate_batches(request.candidate_path, request.candidate_reading,
                                       request.matching.harmonics, workers, matched);
    bar.finish();
    report_skipped(summary, request.candidate_path);
    undescribed.finish();
    if (one_to_one) {
        std::vector<match_row> rows = assigned.rows(maps.catalogue.size(), request.matching);
        table.add(rows, {all_ids, maps.index.ids, same_frame});
        if (!request.svg_path.empty()) drawn = std::move(rows);
    }
    table.finish(request.destination.path);
    if (!request.svg_path.empty()) write_picture(request, drawn);
    return 0;
}

}  // namespace

int match_command(const std::vector<std::string>& args) {
    match_request request = parse_match_request(args);
    if (request.help) {
        std::fputs(help, stdout);
        std::fputs(input_options_help(true, 26).c_str(), stdout);
        std::fputs(help_end, stdout);
        return 0;
    }
    return run_match(request);
}

}  // namespace fdmatch
