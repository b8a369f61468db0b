// Only the rings the rows draw are kept: a catalogue match may read millions
// of map shapes, of which the picture needs the few that were matched.
#include "tools/svg_match.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "common/fdmatch_error.h"
#include "common/text_escaping.h"
#include "formats/match_geometry.h"
#include "tools/svg_picture.h"

namespace fdmatch {

namespace {

// Reads the file once, keeping the id of each shape but only the points that wanted asks for.
// wanted is called during the read with the shape's position and id, so it can't rely on anything
// known only after the last shape.
file_shapes read_wanted(const std::string& path, const read_options& reading,
                        const std::function<bool(std::size_t, const std::string&)>& wanted) {
    file_shapes shapes;
    shapes.summary = read_shapes(path, reading, [&](outline& shape, const shape_frame&) {
        const std::size_t index = shapes.ids.size();
        // An unwanted shape still gets an empty ring, so ids and rings stay parallel and one index
        // serves both.
        shapes.rings.emplace_back();
        if (wanted(index, shape.id)) shapes.rings.back() = std::move(shape.points);
        shapes.ids.push_back(std::move(shape.id));
    });
    return shapes;
}

std::string file_name(const std::string& path) { return path == "-" ? std::string("standard input") : path; }

std::string score_line(double score) {
    char text[64];
    // Fixed notation only below 1e9 keeps the text inside the buffer, where 1e300 as %.6f would
    // take over 300 digits. NaN fails the comparison and takes the %.6g form.
    std::snprintf(text, sizeof text, std::fabs(score) < 1e9 ? "score %.6f" : "score %.6g", score);
    return text;
}

// write_match_picture uses the rows' indexes without a bounds check, so a row past the end of
// either file has to be refused here. With 3 shapes read, index 3 is already too large.
void check_indexes(const match_files& files, const match_drawing& drawing) {
    const std::string changed = " no longer holds the shapes the match read\n";
    for (const drawn_row& row : drawing.rows) {
        if (row.map >= drawing.maps.ids.size())
            throw fdmatch_error("error in map file " + shown_name(file_name(files.map_path)) + ": it" + changed);
        if (row.candidate >= drawing.candidates.ids.size())
            throw fdmatch_error("error in candidate file " + shown_name(file_name(files.candidate_path)) + ": it" +
                                changed);
    }
}

// The candidates in the map's system, as the match read them.
read_options candidate_options(const match_files& files, const read_summary& maps) {
    read_options reading = files.candidate_reading;
    // The target comes from the summary of the map read, so the map file has to be read before the
    // candidates.
    reading.target = maps.crs;
    return reading;
}

}  // namespace

// Makes one grid cell per row, its pair built when write_grid asks for it. The rows' indexes must
// lie within both files' rings, as they do in a drawing from either read_match_drawing.
void write_match_picture(std::FILE* out, const match_files& files, const match_drawing& drawing) {
    const file_shapes& maps = drawing.maps;
    const file_shapes& candidates = drawing.candidates;
    const std::vector<drawn_row>& rows = drawing.rows;
    const std::string title = xml_escaped(file_name(files.candidate_path)) + " matched against " +
                              xml_escaped(file_name(files.map_path)) + " (" + std::to_string(rows.size()) +
                              " matched pair" + (rows.size() == 1 ? "" : "s") + ")";
    const std::string legend = "blue: map shape; red dashed: candidate as the match moved it";
    write_grid(out, {title, legend, static_cast<int>(rows.size())}, [&](int j, grid_pair& pair) {
        const drawn_row& row = rows[static_cast<std::size_t>(j)];
        for (const point2& p : maps.rings[row.map]) pair.map.push_back({p.x, p.y});
        // The stored ring is still where the candidate was read; the row's transform and mirroring
        // bring it onto the map shape.
        for (const point2& p : carried_onto_map(candidates.rings[row.candidate], row.transform, row.mirrored))
            pair.candidate.push_back({p.x, p.y});
        pair.has_candidate = true;
        pair.lines[0] = "map " + maps.ids[row.map];
        pair.lines[1] = "cand " + candidates.ids[row.candidate];
        pair.lines[2] = score_line(row.score);
    });
}

// Marks by index the shapes the rows use, reads the map file, then the candidates, and checks the
// indexes last, once both shape counts are known. Several rows may share a map shape, whose ring
// is then stored once.
match_drawing read_match_drawing(const match_files& files, std::vector<drawn_row> rows) {
    std::vector<bool> map_wanted;
    std::vector<bool> candidate_wanted;
    for (const drawn_row& row : rows) {
        // Grown on demand, as the shape count isn't known yet: index 5 needs 6 entries.
        if (row.map >= map_wanted.size()) map_wanted.resize(row.map + 1, false);
        if (row.candidate >= candidate_wanted.size()) candidate_wanted.resize(row.candidate + 1, false);
        map_wanted[row.map] = true;
        candidate_wanted[row.candidate] = true;
    }
    const auto wanted_of = [](const std::vector<bool>& wanted) {
        // The flags are captured by reference, so the vectors must outlive the reads. Shapes past
        // the last marked one are unwanted.
        return [&wanted](std::size_t index, const std::string&) { return index < wanted.size() && wanted[index]; };
    };
    // The match has read both files and made its notes on them already.
    read_options map_reading = files.map_reading;
    map_reading.note = nullptr;
    match_drawing drawing;
    drawing.maps = read_wanted(files.map_path, map_reading, wanted_of(map_wanted));
    read_options candidate_reading = candidate_options(files, drawing.maps.summary);
    candidate_reading.note = nullptr;
    drawing.candidates = read_wanted(files.candidate_path, candidate_reading, wanted_of(candidate_wanted));
    drawing.rows = std::move(rows);
    check_indexes(files, drawing);
    return drawing;
}

// Turns table rows back into indexes: row i stands for candidate i, and its map id is looked up
// among the ids read. Map rings are chosen by id, because their indexes are unknown until the file
// is read. The notes in the reading options stay as given, unlike in the overload above.
match_drawing read_match_drawing(const match_files& files, const std::string& table_path,
                                 const std::vector<result_row>& table) {
    const std::string label = "match result " + shown_name(file_name(table_path));
    const std::string map_file = "map file " + shown_name(file_name(files.map_path));
    const std::string candidate_file = "candidate file " + shown_name(file_name(files.candidate_path));
    const std::string not_these = "; draw it with the files and input options the match was given\n";
    std::unordered_set<std::string> named;  // the map ids the table names
    for (const result_row& row : table)
        if (!row.map.empty()) named.insert(row.map);

    match_drawing drawing;
    drawing.maps = read_wanted(files.map_path, files.map_reading,
                               [&](std::size_t, const std::string& id) { return named.count(id) != 0; });
    drawing.candidates = read_wanted(files.candidate_path, candidate_options(files, drawing.maps.summary),
                                     [&](std::size_t index, const std::string&) {
                                         // A candidate file longer than the table must not index
                                         // past it here; the count check below then refuses it.
                                         return index < table.size() && !table[index].map.empty();
                                     });
    const file_shapes& maps = drawing.maps;
    const file_shapes& candidates = drawing.candidates;
    // Has to come before the loop over the rows, which reads candidates.ids[i] for each of them.
    if (candidates.ids.size() != table.size())
        throw fdmatch_error("error in " + label + ": it has " + std::to_string(table.size()) + " rows where " +
                            candidate_file + " has " + std::to_string(candidates.ids.size()) + " shapes" + not_these);
    std::unordered_map<std::string, std::size_t> map_index;
    std::unordered_map<std::string, std::size_t> map_count;
    for (std::size_t j = 0; j < maps.ids.size(); ++j) {
        if (named.count(maps.ids[j]) == 0) continue;
        // emplace keeps the first index of a repeated id, while map_count tells how often the id
        // occurs.
        map_index.emplace(maps.ids[j], j);
        ++map_count[maps.ids[j]];
    }
    for (std::size_t i = 0; i < table.size(); ++i) {
        const result_row& row = table[i];
        const std::string where = "error in " + label + " line " + std::to_string(row.line) + ": ";
        // Checked before unmatched rows are skipped, so that a candidate file in another order is
        // noticed on those rows too.
        if (row.candidate != candidates.ids[i])
            throw fdmatch_error(where + "candidate '" + shortened(row.candidate, 40) + "' where " + candidate_file +
                                " has '" + shortened(candidates.ids[i], 40) + "'" + not_these);
        if (row.map.empty()) continue;
        const auto found = map_index.find(row.map);
        if (found == map_index.end())
            throw fdmatch_error(where + "map '" + shortened(row.map, 40) + "' is not in " + map_file + not_these);
        // A repeated map id is refused only when a row names it, since only then is it unclear
        // which shape to draw.
        if (map_count[row.map] > 1)
            throw fdmatch_error(where + "map '" + shortened(row.map, 40) + "' names " +
                                std::to_string(map_count[row.map]) + " shapes of " + map_file +
                                "; match and draw with --map-id-field naming a field of unique ids\n");
        drawing.rows.push_back({i, found->second, row.transform, row.mirrored, row.score});
    }
    return drawing;
}

}  // namespace fdmatch
