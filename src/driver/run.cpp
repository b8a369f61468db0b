// Run driver: the dialogue, the two passes and their reload.
#include "driver/run.h"

#include <memory>
#include <string>

#include "common/fdmatch_error.h"
#include "driver/console_trace.h"
#include "driver/listing_files.h"
#include "matching/match_pass.h"
#include "matching/pair_fit.h"
#include "matching/workspace.h"
#include "polygon/line_reader.h"
#include "polygon/polygon_reader.h"

namespace fdmatch {

namespace {

// A typed name is the whole line without its line end; a CR before the line
// feed is dropped, so a name typed on another system still opens.
std::string read_name(std::FILE* input, const char* role, text_sink& console) {
    console.flush();
    std::string name;
    int c;
    bool any = false;
    while ((c = std::getc(input)) != EOF) {
        any = true;
        if (c == '\n') break;
        name.push_back(static_cast<char>(c));
        if (name.size() > MAX_LINE_LENGTH)
            throw fdmatch_error(std::string("the name of the ") + role + " is longer than " +
                                std::to_string(MAX_LINE_LENGTH) + " characters\n");
    }
    if (!any)
        throw fdmatch_error(std::string("end of input where the name of the ") + role +
                            " is expected\n");
    if (!name.empty() && name.back() == '\r') name.pop_back();
    return name;
}

}  // namespace

void run_fdmatch(std::FILE* input, text_sink& console, int threads) {
    const auto ws = std::make_unique<workspace>();
    const auto workers = threads > 1 ? std::make_unique<pass_workers>(threads) : nullptr;
    const auto map_polygons = new_polylist();
    const auto can_polygons = new_polylist();
    const auto listings = std::make_unique<listing_files>();
    listings->open();
    console_trace trace(console, *listings);
    const classic_pair_fit fit;

    console.text("please enter the name of the mapfile\n");
    const std::string mapfilename = read_name(input, "mapfile", console);
    load_polygons(*map_polygons, mapfilename.c_str());

    console.text("please enter the name of the canfile\n");
    const std::string canfilename = read_name(input, "canfile", console);
    load_polygons(*can_polygons, canfilename.c_str());

    trace.list_map_harmonics(true);
    match_pass(*can_polygons, *map_polygons, fit, *ws, &trace, workers.get());

    // Second pass: the roles exchanged, both files read again from disk.
    load_polygons(*map_polygons, canfilename.c_str());
    load_polygons(*can_polygons, mapfilename.c_str());
    trace.list_map_harmonics(false);
    match_pass(*can_polygons, *map_polygons, fit, *ws, &trace, workers.get());

    console.text("end of program\n");
}

}  // namespace fdmatch
