// Run driver: the dialogue, reading the two files once, and the two passes.
#include "driver/run.h"

#include <sys/stat.h>

#include <memory>
#include <string>

#include "common/fdmatch_error.h"
#include "driver/console_trace.h"
#include "driver/listing_files.h"
#include "driver/write_check.h"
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
    // The prompt must be seen before the program waits, and a console that
    // can't take it ends the run here rather than after both passes.
    console.flush();
    check_written(console, CONSOLE_NAME);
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

struct file_closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// Reads the polygon file typed as `name` into `target`, once. A file that is
// also one of the listing files is refused before anything is written: the
// listings are created empty after both files are read, and would destroy it.
void load_typed_file(polylist_type& target, const std::string& name,
                     window_load_context& context) {
    const std::unique_ptr<std::FILE, file_closer> stream(std::fopen(name.c_str(), "r"));
    if (!stream) throw fdmatch_error("error opening map element file " + name + "\n");
    struct stat file;
    if (::fstat(fileno(stream.get()), &file) == 0 && is_a_listing_file(file))
        throw fdmatch_error("error: polygon file " + name + " is one of the listing files\n");
    load_options options;
    options.context = &context;
    load_polygons_from(target, stream.get(), name.c_str(), options);
}

}  // namespace

void run_fdmatch(std::FILE* input, text_sink& console, int threads) {
    const auto map_file = new_polylist();
    const auto can_file = new_polylist();
    // The same threads load both files and run both passes.
    const auto ws = std::make_unique<workspace>();
    pass_workers workers(threads, ws.get());
    {
        window_load_context loads(workers.run());

        console.text("please enter the name of the mapfile\n");
        const std::string mapfilename = read_name(input, "mapfile", console);
        load_typed_file(*map_file, mapfilename, loads);

        console.text("please enter the name of the canfile\n");
        const std::string canfilename = read_name(input, "canfile", console);
        load_typed_file(*can_file, canfilename, loads);
    }

    const auto listings = std::make_unique<listing_files>();
    listings->open();
    console_trace trace(console, *listings);
    const classic_pair_fit fit;

    // The first pass leaves both lists resampled and expanded, and keeps
    // what it showed of them: the second, over the same polygons, shows that
    // again, as resampling and expanding them once more would.
    pass_expansions expansions;
    trace.list_map_harmonics(true);
    match_pass(*can_file, *map_file, fit, *ws, &trace, &workers, &expansions);
    check_written(console, CONSOLE_NAME);
    listings->check();

    // Second pass: the roles exchanged, the candidates as the map.
    trace.list_map_harmonics(false);
    match_pass(*map_file, *can_file, fit, *ws, &trace, &workers, &expansions);
    listings->close();

    console.text("end of program\n");
}

}  // namespace fdmatch
