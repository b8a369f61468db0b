// fdmatch keeps its promises when the world works against it: an input that
// is one of its own listing files is refused before anything is written,
// arguments are answered without touching a file, a write that fails ends
// the run with exit status 1, and each polygon file is read once.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <csignal>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "e2e/harsh_run.h"
#include "e2e/fdmatch_run.h"

namespace {

namespace fs = std::filesystem;

using e2e::can_prompt;
using e2e::map_prompt;
using test_support::scratch_directory;
const fs::path good_fixture = test_support::fixture("e2e/square_side_10.txt");

harsh_run::ending run_in(const scratch_directory& dir, const harsh_run::conditions& c) {
    return harsh_run::run(dir.path(), dir.path().parent_path(), c);
}

// What the working directory holds: every file's name and content.
std::map<std::string, std::string> contents_of(const scratch_directory& dir) {
    std::map<std::string, std::string> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir.path()))
        files[entry.path().filename().string()] =
            entry.is_regular_file() ? test_support::read_file(entry.path()) : std::string("(not a file)");
    return files;
}

// Listing files a run before this one left behind.
void leave_old_listings(const scratch_directory& dir) {
    for (const std::string& name : e2e::listing_file_names)
        test_support::write_file(dir.path() / name, "from an earlier run: " + name + "\n");
}

// ---------------------------------------------------------------------------
// A polygon file that is one of the listing files

// How the typed name reaches the listing file.
enum class reached_by {
    its_own_name,           // the listing file itself holds the polygons
    hard_link,              // the listing file is a hard link to the typed file
    listing_links_to_it,    // the listing name is a symbolic link to the typed file
    it_links_to_a_listing,  // the typed name is a symbolic link to the listing file
};

struct listing_as_input {
    std::string title;
    bool is_map;  // the map file, or else the candidate file
    std::string listing;
    std::string typed;
    reached_by how;
};

void PrintTo(const listing_as_input& c, std::ostream* os) { *os << c.title; }

std::vector<listing_as_input> listing_as_input_cases() {
    std::vector<listing_as_input> cases;
    for (const std::string& name : e2e::listing_file_names) {
        const std::string stem = name.substr(0, name.find('.'));
        cases.push_back({"map_file_named_" + stem, true, name, name, reached_by::its_own_name});
        cases.push_back({"candidate_file_named_" + stem, false, name, name, reached_by::its_own_name});
    }
    cases.push_back({"map_file_named_with_a_dot_slash", true, "x.dat", "./x.dat", reached_by::its_own_name});
    cases.push_back({"candidate_file_named_through_a_subdirectory", false, "out1.dat", "sub/../out1.dat",
                     reached_by::its_own_name});
    cases.push_back({"map_file_hard_linked_as_a_dat", true, "a.dat", "polygons.txt", reached_by::hard_link});
    cases.push_back({"candidate_file_hard_linked_as_y_dat", false, "y.dat", "polygons.txt",
                     reached_by::hard_link});
    cases.push_back({"map_file_that_x_dat_links_to", true, "x.dat", "polygons.txt",
                     reached_by::listing_links_to_it});
    cases.push_back({"candidate_file_that_links_to_out_dat", false, "out.dat", "polygons.txt",
                     reached_by::it_links_to_a_listing});
    return cases;
}

// The real file that holds the polygons, for its content to be checked.
std::string put_in_place(const scratch_directory& dir, const listing_as_input& c) {
    const fs::path work = dir.path();
    fs::create_directory(work / "sub");
    switch (c.how) {
    case reached_by::its_own_name:
        dir.copy_in(good_fixture, c.listing);
        return c.listing;
    case reached_by::hard_link:
        dir.copy_in(good_fixture, c.typed);
        fs::create_hard_link(work / c.typed, work / c.listing);
        return c.typed;
    case reached_by::listing_links_to_it:
        dir.copy_in(good_fixture, c.typed);
        fs::create_symlink(c.typed, work / c.listing);
        return c.typed;
    case reached_by::it_links_to_a_listing:
        dir.copy_in(good_fixture, c.listing);
        fs::create_symlink(c.listing, work / c.typed);
        return c.listing;
    }
    return "";
}

class listing_file_as_input : public ::testing::TestWithParam<listing_as_input> {};

TEST_P(listing_file_as_input, is_refused_in_one_line_before_any_listing_is_written) {
    const listing_as_input& c = GetParam();
    scratch_directory dir;
    const std::string holder = put_in_place(dir, c);
    dir.copy_in(good_fixture, "good.txt");
    const std::map<std::string, std::string> before = contents_of(dir);

    const std::string typed = c.is_map ? c.typed + "\ngood.txt\n" : "good.txt\n" + c.typed + "\n";
    const test_support::run_result ended = e2e::run_fdmatch(dir, typed);

    const std::string refusal = "error: polygon file " + c.typed + " is one of the listing files\n";
    EXPECT_EQ(ended.exit_status, 1);
    EXPECT_EQ(ended.err, "");
    EXPECT_EQ(ended.out, c.is_map ? map_prompt + refusal : map_prompt + can_prompt + refusal);
    EXPECT_EQ(dir.read(holder), test_support::read_file(good_fixture)) << "the polygon file was changed";
    EXPECT_EQ(contents_of(dir), before) << "a file was created or changed";
}

INSTANTIATE_TEST_SUITE_P(inputs, listing_file_as_input, ::testing::ValuesIn(listing_as_input_cases()),
                         [](const ::testing::TestParamInfo<listing_as_input>& row) {
                             return row.param.title;
                         });

// A listing file that does not exist yet is no polygon file at all.
TEST(listing_file_as_input, a_listing_name_that_does_not_exist_yet_can_not_be_opened) {
    scratch_directory dir;
    dir.copy_in(good_fixture, "good.txt");
    const test_support::run_result ended = e2e::run_fdmatch(dir, "good.txt\nx.dat\n");
    EXPECT_EQ(ended.exit_status, 1);
    EXPECT_EQ(ended.out, map_prompt + can_prompt + "error opening map element file x.dat\n");
    EXPECT_FALSE(fs::exists(dir.path() / "x.dat"));
}

// A refused run leaves the listings of the run before it as they were.
TEST(listing_file_as_input, a_refused_run_leaves_earlier_listings_untouched) {
    scratch_directory dir;
    dir.copy_in(good_fixture, "good.txt");
    leave_old_listings(dir);
    const std::map<std::string, std::string> before = contents_of(dir);
    const test_support::run_result ended = e2e::run_fdmatch(dir, "good.txt\nno_such_file.txt\n");
    EXPECT_EQ(ended.exit_status, 1);
    EXPECT_EQ(ended.out, map_prompt + can_prompt + "error opening map element file no_such_file.txt\n");
    EXPECT_EQ(contents_of(dir), before);
}

// ---------------------------------------------------------------------------
// Arguments

// Runs fdmatch with `args` where a good outline and the listings of an
// earlier run lie, both names answered, and checks that the run left every
// file there as it was.
test_support::run_result run_leaving_files_untouched(const std::vector<std::string>& args) {
    scratch_directory dir;
    dir.copy_in(good_fixture, "good.txt");
    leave_old_listings(dir);
    const std::map<std::string, std::string> before = contents_of(dir);
    test_support::run_result ended = dir.run(FDMATCH_EXECUTABLE, args, "good.txt\ngood.txt\n");
    EXPECT_EQ(contents_of(dir), before) << "a file was created or changed";
    return ended;
}

struct answered_arguments {
    const char* title;
    std::vector<std::string> args;
};

void PrintTo(const answered_arguments& c, std::ostream* os) { *os << c.title; }

class arguments_answered : public ::testing::TestWithParam<answered_arguments> {};

// --help and --version answer on standard output, exit 0, and neither ask
// for a name nor create or change a file.
TEST_P(arguments_answered, on_standard_output_with_exit_status_0_and_no_file_touched) {
    const test_support::run_result ended = run_leaving_files_untouched(GetParam().args);
    EXPECT_EQ(ended.exit_status, 0);
    EXPECT_EQ(ended.err, "");
    EXPECT_EQ(ended.out.find("please enter"), std::string::npos) << ended.out;
}

const answered_arguments answered[] = {
    {"help", {"--help"}},
    {"short_help", {"-h"}},
    {"version", {"--version"}},
};

INSTANTIATE_TEST_SUITE_P(arguments, arguments_answered, ::testing::ValuesIn(answered),
                         [](const ::testing::TestParamInfo<answered_arguments>& row) {
                             return std::string(row.param.title);
                         });

TEST(arguments, help_tells_what_fdmatch_asks_what_it_writes_and_where_its_companion_is) {
    scratch_directory dir;
    const std::string help = dir.run(FDMATCH_EXECUTABLE, {"--help"}).out;
    EXPECT_EQ(help.rfind("Usage: fdmatch\n", 0), 0u) << help;
    for (const char* told : {"map file", "candidate file", "standard input", "standard output",
                             "fdmatch-tools"})
        EXPECT_NE(help.find(told), std::string::npos) << "no word of " << told << ":\n" << help;
    for (const std::string& name : e2e::listing_file_names)
        EXPECT_NE(help.find(name), std::string::npos) << name << " is not named:\n" << help;
}

TEST(arguments, short_help_prints_what_long_help_prints) {
    scratch_directory dir;
    const std::string help = dir.run(FDMATCH_EXECUTABLE, {"--help"}).out;
    ASSERT_NE(help, "");
    EXPECT_EQ(dir.run(FDMATCH_EXECUTABLE, {"-h"}).out, help);
}

TEST(arguments, version_is_one_line_with_the_project_version) {
    scratch_directory dir;
    EXPECT_EQ(dir.run(FDMATCH_EXECUTABLE, {"--version"}).out, "fdmatch " FDMATCH_VERSION "\n");
}

struct refused_arguments {
    const char* title;
    std::vector<std::string> args;
    std::string named;
};

void PrintTo(const refused_arguments& c, std::ostream* os) { *os << c.title; }

class arguments_refused : public ::testing::TestWithParam<refused_arguments> {};

TEST_P(arguments_refused, in_one_line_naming_the_argument_with_exit_status_2_and_no_file_touched) {
    const refused_arguments& c = GetParam();
    const test_support::run_result ended = run_leaving_files_untouched(c.args);
    EXPECT_EQ(ended.exit_status, 2);
    EXPECT_EQ(ended.err, "");
    EXPECT_EQ(ended.out, "error: unexpected argument " + c.named +
                             " (fdmatch asks for its two file names; see fdmatch --help)\n");
}

const refused_arguments refused[] = {
    {"an_option", {"--verbose"}, "--verbose"},
    {"a_short_option", {"-v"}, "-v"},
    {"short_help_with_more", {"-h", "extra"}, "extra"},
    {"a_file_name", {"good.txt"}, "good.txt"},
    {"two_file_names", {"good.txt", "good.txt"}, "good.txt"},
    {"help_with_more", {"--help", "extra"}, "extra"},
    {"version_and_help", {"--version", "--help"}, "--help"},
    {"an_argument_across_lines", {"two\nlines\r"}, "two?lines?"},
};

INSTANTIATE_TEST_SUITE_P(arguments, arguments_refused, ::testing::ValuesIn(refused),
                         [](const ::testing::TestParamInfo<refused_arguments>& row) {
                             return std::string(row.param.title);
                         });

// ---------------------------------------------------------------------------
// Writes that fail

harsh_run::conditions square_against_itself() {
    harsh_run::conditions conditions;
    conditions.typed = "good.txt\ngood.txt\n";
    return conditions;
}

TEST(failed_writes, a_console_on_a_full_device_ends_the_run_with_exit_status_1) {
    scratch_directory dir;
    dir.copy_in(good_fixture, "good.txt");
    harsh_run::conditions conditions = square_against_itself();
    conditions.console = harsh_run::console_to::full_device;
    const harsh_run::ending ended = run_in(dir, conditions);
    EXPECT_EQ(ended.exit_status, 1);
    EXPECT_EQ(ended.err, "");
}

TEST(failed_writes, help_on_a_full_device_ends_with_exit_status_1) {
    scratch_directory dir;
    dir.copy_in(good_fixture, "good.txt");
    harsh_run::conditions conditions = square_against_itself();
    conditions.args = {"--help"};
    conditions.console = harsh_run::console_to::full_device;
    EXPECT_EQ(run_in(dir, conditions).exit_status, 1);
}

// The square against itself writes some 41 kB to out1.dat and less than
// 20 kB to every other listing, so a limit of 32 kB stops out1.dat alone.
TEST(failed_writes, a_listing_past_the_file_size_limit_is_named_with_the_reason) {
    scratch_directory dir;
    dir.copy_in(good_fixture, "good.txt");
    harsh_run::conditions conditions = square_against_itself();
    conditions.file_size_limit = 32 * 1024;
    const harsh_run::ending ended = run_in(dir, conditions);
    EXPECT_EQ(ended.exit_status, 1);
    EXPECT_EQ(ended.err, "");
    const std::vector<std::string> lines = lines_of(ended.out);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "error writing listing file out1.dat: File too large");
    EXPECT_EQ(ended.out.find("end of program"), std::string::npos);
}

TEST(failed_writes, a_closed_pipe_ends_the_run_by_sigpipe_as_usual) {
    scratch_directory dir;
    dir.copy_in(good_fixture, "good.txt");
    harsh_run::conditions conditions = square_against_itself();
    conditions.console = harsh_run::console_to::closed_pipe;
    const harsh_run::ending ended = run_in(dir, conditions);
    EXPECT_EQ(ended.signal, SIGPIPE);
    EXPECT_EQ(ended.err, "");
}

// The outlines against themselves print far more than a pipe holds, so the
// run is still writing when its reader goes.
TEST(failed_writes, a_reader_that_stops_after_one_line_ends_the_run_by_sigpipe) {
    scratch_directory dir;
    dir.copy_in(test_support::fixture("e2e/matching/outlines.txt"), "outlines.txt");
    harsh_run::conditions conditions;
    conditions.typed = "outlines.txt\noutlines.txt\n";
    conditions.console = harsh_run::console_to::first_line_read;
    const harsh_run::ending ended = run_in(dir, conditions);
    EXPECT_EQ(ended.out.rfind(map_prompt, 0), 0u) << ended.out;
    EXPECT_EQ(ended.signal, SIGPIPE);
    EXPECT_EQ(ended.err, "");
}

struct broken_pipe {
    const char* title;
    harsh_run::console_to console;
};

void PrintTo(const broken_pipe& c, std::ostream* os) { *os << c.title; }

class broken_pipe_with_sigpipe_ignored : public ::testing::TestWithParam<broken_pipe> {};

TEST_P(broken_pipe_with_sigpipe_ignored, ends_the_run_with_exit_status_1) {
    scratch_directory dir;
    dir.copy_in(test_support::fixture("e2e/matching/outlines.txt"), "outlines.txt");
    harsh_run::conditions conditions;
    conditions.typed = "outlines.txt\noutlines.txt\n";
    conditions.console = GetParam().console;
    conditions.sigpipe_ignored = true;
    const harsh_run::ending ended = run_in(dir, conditions);
    EXPECT_EQ(ended.signal, 0);
    EXPECT_EQ(ended.exit_status, 1);
    EXPECT_EQ(ended.err, "");
}

const broken_pipe broken_pipes[] = {
    {"reader_gone_before_the_run", harsh_run::console_to::closed_pipe},
    {"reader_gone_after_one_line", harsh_run::console_to::first_line_read},
};

INSTANTIATE_TEST_SUITE_P(pipes, broken_pipe_with_sigpipe_ignored, ::testing::ValuesIn(broken_pipes),
                         [](const ::testing::TestParamInfo<broken_pipe>& row) {
                             return std::string(row.param.title);
                         });

// ---------------------------------------------------------------------------
// Each file read once

// A FIFO can be read only once: both passes must come from that one reading,
// and give what the same files give as regular files.
TEST(read_once, map_and_candidate_files_from_fifos_give_the_run_of_regular_files) {
    const std::string map_text = test_support::read_file(test_support::fixture("e2e/matching/outlines.txt"));
    const std::string can_text = test_support::read_file(test_support::fixture("e2e/matching/outline_turned_30_scaled_2.txt"));

    scratch_directory regular;
    test_support::write_file(regular.path() / "map.fifo", map_text);
    test_support::write_file(regular.path() / "can.fifo", can_text);
    const std::string typed = "map.fifo\ncan.fifo\n";
    const test_support::run_result expected = e2e::run_fdmatch(regular, typed);
    ASSERT_EQ(expected.exit_status, 0);

    scratch_directory piped;
    ASSERT_EQ(mkfifo((piped.path() / "map.fifo").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo((piped.path() / "can.fifo").c_str(), 0600), 0);
    harsh_run::fifo_feeder map_feeder(piped.path() / "map.fifo", map_text);
    harsh_run::fifo_feeder can_feeder(piped.path() / "can.fifo", can_text);
    harsh_run::conditions conditions;
    conditions.typed = typed;
    conditions.time_limit_seconds = 30;
    const harsh_run::ending ended = run_in(piped, conditions);
    EXPECT_TRUE(map_feeder.fed());
    EXPECT_TRUE(can_feeder.fed());
    EXPECT_EQ(ended.signal, 0) << "stopped by a signal: waiting for a second reading?";
    EXPECT_EQ(ended.exit_status, 0);
    EXPECT_EQ(ended.err, "");
    EXPECT_TRUE(ended.out == expected.out) << "the console differs";
    for (const std::string& name : e2e::listing_file_names)
        EXPECT_TRUE(piped.read(name) == regular.read(name)) << name << " differs";
}

// Resampling replaces each polygon's points in place; the second pass must
// see every point as read, beyond the 256 samples too, just as the literal
// reading that loads both files again does.
TEST(read_once, polygons_longer_than_their_samples_give_the_second_pass_of_a_second_reading) {
    auto outline = [](int points, double radius, double turn) {
        std::string text = std::to_string(points + 1) + "\n";
        for (int i = 0; i <= points; ++i) {
            const double t = 6.283185307179586 * (i % points) / points + turn;
            const double r = radius * (1 + 0.2 * std::sin(3 * t) + 0.1 * std::cos(5 * t));
            text += std::to_string(r * std::cos(t)) + " " + std::to_string(r * std::sin(t)) + "\n";
        }
        return text;
    };
    const std::string map_text = "2\n" + outline(1000, 10, 0) + outline(300, 4, 1);
    const std::string can_text = "2\n" + outline(700, 20, 0.5) + outline(257, 2, 2);
    const std::string typed = "map.txt\ncan.txt\n";

    scratch_directory ours;
    scratch_directory twin;
    for (const scratch_directory* dir : {&ours, &twin}) {
        test_support::write_file(dir->path() / "map.txt", map_text);
        test_support::write_file(dir->path() / "can.txt", can_text);
    }
    const test_support::run_result ended = e2e::run_fdmatch(ours, typed);
    const test_support::run_result expected = twin.run(LITERAL_FDMATCH_EXECUTABLE, {}, typed);
    ASSERT_EQ(expected.exit_status, 0);
    EXPECT_EQ(ended.exit_status, 0);
    EXPECT_TRUE(ended.out == expected.out) << "the console differs";
    for (const std::string& name : e2e::listing_file_names)
        EXPECT_TRUE(ours.read(name) == twin.read(name)) << name << " differs";
}

}  // namespace
