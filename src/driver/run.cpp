// Run driver: the dialogue, the two passes and their reload.
#include "driver/run.h"

#include <string>

#include "common/console.h"
#include "common/fdmatch_error.h"
#include "contour/resample.h"
#include "driver/harmonic_stage.h"
#include "driver/listing_files.h"
#include "driver/pair_matching.h"
#include "polygon/line_reader.h"
#include "polygon/polygon_reader.h"

namespace {

std::string mapfilename;
std::string canfilename;

// A typed name is the whole line without its line end; a CR before the line
// feed is dropped, so a name typed on another system still opens.
std::string read_name(std::FILE* input, const char* role) {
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

pass_report matching_pass(bool with_harmonic_listing, const pair_observer& observer) {
    get_sample();
    get_sample1();
    harmonic_stage(with_harmonic_listing);
    return match_pass(observer);
}

void run_fdmatch(std::FILE* input) {
    allocate_work_matrices();
    open_listing_files();

    console.text("please enter the name of the mapfile\n");
    mapfilename = read_name(input, "mapfile");
    data_in(mapfile, mapfilename.c_str());

    console.text("please enter the name of the canfile\n");
    canfilename = read_name(input, "canfile");
    data_in1(canfile, canfilename.c_str());

    matching_pass(true);

    // Second pass: the roles exchanged, both files read again from disk.
    data_in(canfile, canfilename.c_str());
    data_in1(mapfile, mapfilename.c_str());
    matching_pass(false);

    console.text("end of program\n");
}
