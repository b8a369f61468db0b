/*
 * Turns match rows into CSV lines, one field call per column in the order of the header text. The
 * same-frame flag picks the header and is tested again for the rows, so a caller writing in
 * batches has to give both the same value or the columns won't line up. Rows carry indexes, which
 * are looked up here in the id lists.
 */
#include <cstdio>

#include "common/table_writer.h"
#include "tools/match_output.h"

namespace fdmatch {

namespace {

constexpr char header[] =
    "candidate,map,score,second_map,second_score,scale,rotation,shift_x,shift_y,reversed,mirrored,"
    "rms_distance,centroid_dx,centroid_dy,centroid_distance,confidence\n";

constexpr char same_frame_header[] =
    "candidate,map,score,second_map,second_score,scale,rotation,shift_x,shift_y,reversed,mirrored,"
    "rms_distance,centroid_dx,centroid_dy,centroid_distance,iou,hausdorff_distance,confidence\n";

// Columns an unmatched row leaves empty: the plain header has 16 names, 15 of them after
// candidate, and the same-frame header has 18. A column added to the headers has to be counted
// here too.
constexpr int fields_after_candidate = 15;
constexpr int same_frame_fields = 2;

}  // namespace

void write_match_csv_header(std::FILE* out, bool same_frame) {
    std::fputs(same_frame ? same_frame_header : header, out);
}

void write_match_csv_rows(std::FILE* out, const std::vector<match_row>& rows, const match_ids& ids) {
    csv_row line;
    for (const match_row& row : rows) {
        line.text(ids.candidates.at(row.candidate));
        if (row.map == NO_MATCH) {
            const int empty = fields_after_candidate + (ids.same_frame ? same_frame_fields : 0);
            for (int k = 0; k < empty; ++k) line.empty();
            line.write(out);
            continue;
        }
        line.text(ids.maps.at(row.map));
        line.real(row.score);
        // An absent runner-up still takes its two fields, or scale and what follows would shift
        // left under the wrong names.
        if (row.second_map != NO_MATCH) {
            line.text(ids.maps.at(row.second_map));
            line.real(row.second_score);
        } else {
            line.empty();
            line.empty();
        }
        line.real(row.transform.scale);
        line.real(row.transform.rotation);
        line.real(row.transform.shift_x);
        line.real(row.transform.shift_y);
        line.flag(row.reversed);
        line.flag(row.mirrored);
        line.real(row.rms_distance);
        line.real(row.centroid_dx);
        line.real(row.centroid_dy);
        line.real(row.centroid_distance);
        if (ids.same_frame) {
            line.real(row.iou);
            line.real(row.hausdorff_distance);
        }
        line.real(row.confidence);
        line.write(out);
    }
}

void write_match_csv(std::FILE* out, const std::vector<match_row>& rows, const match_ids& ids) {
    write_match_csv_header(out, ids.same_frame);
    write_match_csv_rows(out, rows, ids);
}

}  // namespace fdmatch
