/*
 * Handles eight output sinks as one array, so that a sink, its file name and its slot in a
 * caller's text array share one index. A set that writes to disk goes through open, the writes,
 * then close, which ends with check. A set that gathers text in memory is switched by collect
 * before it is written to; take_collected then moves its text out, and write on another set adds
 * it there.
 */
#include "driver/listing_files.h"

#include <array>
#include <cstddef>
#include <string>

#include "common/fdmatch_error.h"
#include "driver/write_check.h"

namespace fdmatch {

namespace {

// Paired with sinks_of by index alone: reordering one list without the other still compiles, but
// puts text under the wrong file name.
const char* const listing_names[] = {"b.dat",   "a.dat",    "c.dat", "d.dat",
                                     "out.dat", "out1.dat", "x.dat", "y.dat"};

// The sinks in the order of listing_names.
template <class files>
auto sinks_of(files& f) {
    return std::array{&f.outputfile1,  &f.outputfile,   &f.outputfile2, &f.outputfile3,
                      &f.outputfile22, &f.outputfile11, &f.outputfilex, &f.outputfiley};
}

}  // namespace

listing_files::listing_files(std::size_t capacity)
    : outputfile1(capacity),
      outputfile(capacity),
      outputfile2(capacity),
      outputfile3(capacity),
      outputfile22(capacity),
      outputfile11(capacity),
      outputfilex(capacity),
      outputfiley(capacity) {}

void listing_files::collect() {
    for (text_sink* sink : sinks_of(*this)) sink->collect();
}

void listing_files::take_collected(std::string* out) {
    const auto sinks = sinks_of(*this);
    // The caller provides eight strings; console_trace passes &streams[1], as its stream 0 holds
    // the console text.
    for (std::size_t i = 0; i < sinks.size(); ++i) sinks[i]->take_collected(out[i]);
}

void listing_files::write(const std::string* text) {
    const auto sinks = sinks_of(*this);
    for (std::size_t i = 0; i < sinks.size(); ++i)
        if (!text[i].empty()) sinks[i]->text(text[i].data(), text[i].size());
}

void listing_files::open() {
    const auto sinks = sinks_of(*this);
    // Stops at the first failure: if c.dat can't be created, b.dat and a.dat are already open.
    for (std::size_t i = 0; i < sinks.size(); ++i)
        if (!sinks[i]->open(listing_names[i]))
            throw fdmatch_error("error creating listing file " + std::string(listing_names[i]) +
                                "\n");
}

void listing_files::check() const {
    const auto sinks = sinks_of(*this);
    for (std::size_t i = 0; i < sinks.size(); ++i)
        check_written(*sinks[i], "listing file " + std::string(listing_names[i]));
}

void listing_files::close() {
    // Every sink is closed before the check, which throws at the first failure and would otherwise
    // leave later sinks unclosed.
    for (text_sink* sink : sinks_of(*this)) sink->close();
    check();
}

bool is_a_listing_file(const struct stat& file) {
    for (const char* name : listing_names) {
        struct stat listing;
        // A name that does not exist yet can't be the file.
        if (::stat(name, &listing) == 0 && listing.st_dev == file.st_dev &&
            listing.st_ino == file.st_ino)
            return true;
    }
    return false;
}

}  // namespace fdmatch
