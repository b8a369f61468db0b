/*
 * Writes match rows as one JSON document in three steps: an opening, any number of batches of
 * rows, and a closing. No state is kept between the calls, so the caller carries the count of rows
 * already written, which decides the commas and the shape of the closing bracket. Each object is
 * built in a string and then written at once.
 */
#include <cstdio>

#include "common/table_writer.h"
#include "tools/match_output.h"

namespace fdmatch {

namespace {

// An index of NO_MATCH becomes null and is never looked up; any other index outside `ids` makes
// at() throw std::out_of_range.
void id_member(std::string& text, const char* name, const std::vector<std::string>& ids, std::size_t index) {
    if (index == NO_MATCH)
        json_null(text, name);
    else
        json_text(text, name, ids.at(index));
}

}  // namespace

void write_match_json_start(std::FILE* out) { std::fputs("{\n  \"matches\": [", out); }

void write_match_json_rows(std::FILE* out, const std::vector<match_row>& rows, const match_ids& ids,
                           std::size_t rows_written) {
    std::string text;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const match_row& row = rows[r];
        // The comma goes before a row, not after it, because a batch can't tell whether another
        // follows. With 100 rows written before, r = 0 gives 100 and so a comma; only the
        // document's very first row goes without.
        text = r + rows_written == 0 ? "\n    {" : ",\n    {";
        json_text(text, "candidate", ids.candidates.at(row.candidate), true);
        id_member(text, "map", ids.maps, row.map);
        if (row.map == NO_MATCH) {
            // An unmatched candidate gets the same names in the same order as a matched one, so a
            // member added to the other branch belongs here as well.
            for (const char* name : {"score", "second_map", "second_score", "scale", "rotation", "shift_x",
                                     "shift_y", "reversed", "mirrored", "rms_distance", "fourier_score",
                                     "centroid_dx", "centroid_dy", "centroid_distance"})
                json_null(text, name);
            if (ids.same_frame) {
                json_null(text, "iou");
                json_null(text, "hausdorff_distance");
            }
            json_null(text, "confidence");
        } else {
            json_real(text, "score", row.score);
            id_member(text, "second_map", ids.maps, row.second_map);
            if (row.second_map == NO_MATCH)
                json_null(text, "second_score");
            else
                json_real(text, "second_score", row.second_score);
            json_real(text, "scale", row.transform.scale);
            json_real(text, "rotation", row.transform.rotation);
            json_real(text, "shift_x", row.transform.shift_x);
            json_real(text, "shift_y", row.transform.shift_y);
            json_flag(text, "reversed", row.reversed);
            json_flag(text, "mirrored", row.mirrored);
            json_real(text, "rms_distance", row.rms_distance);
            json_real(text, "fourier_score", row.fourier_score);
            json_real(text, "centroid_dx", row.centroid_dx);
            json_real(text, "centroid_dy", row.centroid_dy);
            json_real(text, "centroid_distance", row.centroid_distance);
            if (ids.same_frame) {
                json_real(text, "iou", row.iou);
                json_real(text, "hausdorff_distance", row.hausdorff_distance);
            }
            json_real(text, "confidence", row.confidence);
        }
        text.push_back('}');
        std::fwrite(text.data(), 1, text.size(), out);
    }
}

void write_match_json_end(std::FILE* out, std::size_t rows_written) {
    // `rows_written` is the total over all batches here. At 0 the bracket closes on the opening
    // line, giving an empty array; otherwise it gets a line of its own after the last object.
    std::fputs(rows_written == 0 ? "]\n}\n" : "\n  ]\n}\n", out);
}

void write_match_json(std::FILE* out, const std::vector<match_row>& rows, const match_ids& ids) {
    write_match_json_start(out);
    write_match_json_rows(out, rows, ids, 0);
    write_match_json_end(out, rows.size());
}

}  // namespace fdmatch
