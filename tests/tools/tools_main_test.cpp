// What every command of fdmatch-tools shares: inputs from FIFOs, process
// substitutions and standard input, each read once; results on standard
// output or -o; every message on standard error in one line.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "tools/tools_run.h"

using namespace tools_run;

namespace {

// A command and its inputs (fixture files of tests/fixtures/tools).
struct command_case {
    // A plain pointer, so the tests wrap it in std::string before comparing it with "svg"; a bare
    // == would compare addresses.
    const char* name;
    // Bare file names, used both as arguments and to read the copies back from the scratch
    // directory.
    std::vector<std::string> inputs;
    std::vector<std::string> options;
};

// The FIFO, process substitution and dash tests each loop over this table, so a row added here is
// put through all three. The output of a row other than svg is compared between separate runs and
// must therefore be repeatable, which includes generate with its noise.
const command_case commands[] = {
    {"scores", {"l_shape_and_pentagon.txt", "square_and_triangle.txt"}, {}},
    {"svg", {"l_shape_and_pentagon.txt", "square_and_triangle.txt"}, {}},
    {"generate", {"l_shape_and_pentagon.txt", "three_candidates_of_two_maps.txt"}, {"--noise", "0.1"}},
    {"dxf", {"square_and_triangle.txt"}, {"--index", "1"}},
};

// One fixture lives in the transform subfolder. Only the copying adds that folder, so the rest of
// the tests can use the bare name.
void copy_inputs(const scratch_directory& dir, const command_case& c) {
    for (const std::string& input : c.inputs)
        dir.copy_in(tools_fixture(input == "three_candidates_of_two_maps.txt" ? "transform/" + input : input));
}

// The inputs are passed apart from the case so that a test can put FIFO paths or "-" in their
// place. The order is command, inputs, options, as in "dxf square_and_triangle.txt --index 1".
std::vector<std::string> arguments(const command_case& c, const std::vector<std::string>& inputs) {
    std::vector<std::string> args{c.name};
    args.insert(args.end(), inputs.begin(), inputs.end());
    args.insert(args.end(), c.options.begin(), c.options.end());
    return args;
}

// Writes `text` into the FIFO `path` once a reader has opened it; gives up
// after 20 s, so a command that never opens it fails instead of hanging.
void feed_fifo(const std::string& path, const std::string& text) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    int fd = -1;
    // Opening a FIFO for writing without blocking fails with ENXIO while nobody has it open for
    // reading. A blocking open would wait without end if the command never came to it, and the
    // join in the test would hang too.
    while ((fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK)) < 0) {
        // ENXIO alone is worth another try; a different error, or the deadline, ends the thread
        // with nothing written.
        if (errno != ENXIO || std::chrono::steady_clock::now() > deadline) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // The descriptor blocks again by now, so a write waits for the reader when the pipe is full. A
    // write may still take only part of the text, so the loop goes on from the count already
    // written.
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n <= 0) break;
        written += static_cast<std::size_t>(n);
    }
    ::close(fd);
}

TEST(tools_main, every_command_reads_each_input_once_from_fifos) {
    for (const command_case& c : commands) {
        scratch_directory dir;
        copy_inputs(dir, c);
        const run_result from_files = tools(dir, arguments(c, c.inputs));
        // The run on plain files is the reference for the FIFO run, so it has to succeed before
        // its output is worth comparing.
        ASSERT_EQ(from_files.exit_status, 0) << c.name << ": " << from_files.err;

        std::vector<std::string> fifos;
        std::vector<std::thread> writers;
        for (std::size_t k = 0; k < c.inputs.size(); ++k) {
            // The full path is needed because the writer thread opens the FIFO from the test's own
            // working directory.
            const std::string fifo = (dir.path() / ("fifo" + std::to_string(k))).string();
            ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
            fifos.push_back(fifo);
            // Each input gets its own thread, because feed_fifo waits for a reader and the command
            // may open its inputs in any order. The text is written once and the FIFO closed, so a
            // command that opened an input a second time would find no writer there.
            writers.emplace_back(feed_fifo, fifo, dir.read(c.inputs[k]));
        }
        const run_result ran = dir.run(FDMATCH_TOOLS_EXECUTABLE, arguments(c, fifos));
        // Joined before the checks, since destroying a thread that is still joinable ends the
        // whole program. The wait for a FIFO that was never opened is bounded by the deadline in
        // feed_fifo.
        for (std::thread& w : writers) w.join();
        EXPECT_EQ(ran.exit_status, 0) << c.name << ": " << ran.err;
        EXPECT_EQ(ran.err, "") << c.name;
        // The names differ in the SVG title; the pictures are alike otherwise.
        if (std::string(c.name) != "svg") {
            EXPECT_EQ(ran.out, from_files.out) << c.name;
        }
    }
}

TEST(tools_main, every_command_reads_process_substitutions) {
    // std::system uses the plain shell, which need not know <( ), so bash is looked for first and
    // the test is skipped without it.
    if (std::system("command -v bash >/dev/null 2>&1") != 0) GTEST_SKIP() << "bash makes the substitutions";
    for (const command_case& c : commands) {
        scratch_directory dir;
        copy_inputs(dir, c);
        // The executable path is quoted in case it holds spaces. For dxf the line goes on as: dxf
        // <(cat 'square_and_triangle.txt') --index 1.
        std::string line = std::string("'") + FDMATCH_TOOLS_EXECUTABLE + "' " + c.name;
        for (const std::string& input : c.inputs) line += " <(cat '" + input + "')";
        for (const std::string& option : c.options) line += " " + option;
        // The redirection is part of the bash line, so the result is in a file and is read back
        // from there, not from ran.out.
        const run_result ran = dir.run("/bin/bash", {"-c", line + " > substituted.out"});
        EXPECT_EQ(ran.exit_status, 0) << c.name << ": " << ran.err;
        if (std::string(c.name) != "svg") {
            EXPECT_EQ(dir.read("substituted.out"), tools(dir, arguments(c, c.inputs)).out) << c.name;
        }
    }
}

TEST(tools_main, dash_is_standard_input_for_any_input_and_standard_output_for_o) {
    for (const command_case& c : commands) {
        scratch_directory dir;
        copy_inputs(dir, c);
        // Made without -o, so the comparison below also shows that "-o -" prints the same as
        // leaving the option out.
        const std::string expected = tools(dir, arguments(c, c.inputs)).out;
        for (std::size_t k = 0; k < c.inputs.size(); ++k) {
            std::vector<std::string> inputs = c.inputs;
            // One input at a time comes from standard input while the others stay files: scores
            // runs first with "-" as the map, then with "-" as the candidates.
            inputs[k] = "-";
            std::vector<std::string> args = arguments(c, inputs);
            args.insert(args.end(), {"-o", "-"});
            const run_result r = dir.run(FDMATCH_TOOLS_EXECUTABLE, args, dir.read(c.inputs[k]));
            EXPECT_EQ(r.exit_status, 0) << c.name << " input " << k << ": " << r.err;
            if (std::string(c.name) != "svg") {
                EXPECT_EQ(r.out, expected) << c.name << " input " << k;
            }
        }
    }
    // Standard input named twice is read once and serves as both files.
    scratch_directory dir;
    dir.copy_in(tools_fixture("l_shape_and_pentagon.txt"));
    const run_result twice = dir.run(FDMATCH_TOOLS_EXECUTABLE, {"scores", "-", "-"}, dir.read("l_shape_and_pentagon.txt"));
    EXPECT_EQ(twice.exit_status, 0) << twice.err;
    EXPECT_EQ(twice.out, tools(dir, {"scores", "l_shape_and_pentagon.txt", "l_shape_and_pentagon.txt"}).out);
}

TEST(tools_main, messages_go_to_standard_error_in_one_line_with_status_1_or_2) {
    scratch_directory dir;
    dir.copy_in(tools_fixture("l_shape.txt"));
    dir.copy_in(tools_fixture("strict/headed_xy_csv.txt"));
    dir.copy_in(tools_fixture("strict/text_after_last_polygon.txt"));
    // unused
    dir.copy_in(fixture("bad_input/forty_one_polygons.txt"));
    ::mkdir((dir.path() / "folder").c_str(), 0700);
    // Rows with status 1 fail on a file that can't be opened, read or written; rows with status 2
    // fail on the command line itself. A line break inside a name or value is shown as "?", which
    // keeps the message to one line. /dev/full is a Linux device on which writes fail for lack of
    // space.
    const refused_run runs[] = {
        {{"scores", "l_shape.txt", "missing.txt"}, 1,
         "error opening candidate file missing.txt: No such file or directory\n"},
        {{"svg", "missing.txt", "l_shape.txt"}, 1, "error opening map file missing.txt: No such file or directory\n"},
        {{"dxf", "missing.txt"}, 1, "error opening polygon file missing.txt: No such file or directory\n"},
        {{"scores", "l_shape.txt", "two\nlines.geojson"}, 1,
         "error opening candidate file two?lines.geojson: No such file or directory\n"},
        // A folder may be a data source (of Shapefiles), and a file that is
        // not polygon text by its first line goes to OGR: both are refused
        // by it, in one line.
        {{"scores", "l_shape.txt", "folder"}, 1,
         "error in candidate file folder: not a vector format OGR reads (not recognized as a supported file "
         "format)\n"},
        {{"scores", "l_shape.txt", "headed_xy_csv.txt"}, 1,
         "error in candidate file headed_xy_csv.txt: not a vector format OGR reads (not recognized as a "
         "supported file format)\n"},
        {{"svg", "l_shape.txt", "forty_one_polygons.txt"}, 1,
         "error in candidate file forty_one_polygons.txt line 1: expected a polygon count from 0 to 40, found "
         "41\n"},
        {{"svg", "text_after_last_polygon.txt", "l_shape.txt"}, 1,
         "error in map file text_after_last_polygon.txt line 6: text after the last polygon\n"},
        {{"scores", "l_shape.txt", "l_shape.txt", "-o", "/dev/full"}, 1,
         "error writing output file /dev/full: No space left on device\n"},
        {{"scores", "l_shape.txt"}, 2,
         "fdmatch-tools scores: needs MAP_FILE and CANDIDATE_FILE (try 'fdmatch-tools scores --help')\n"},
        {{"scores", "l_shape.txt", "l_shape.txt", "--fit", "two\nlines"}, 2,
         "fdmatch-tools scores: --fit needs robust or classic, not 'two?lines' (try 'fdmatch-tools scores "
         "--help')\n"},
        {{"two\nlines"}, 2, "fdmatch-tools: unknown command 'two?lines' (try 'fdmatch-tools --help')\n"},
        {{"svg", "l_shape.txt", "l_shape.txt", "--fit", "classic", "--harmonics", "8"}, 2,
         "fdmatch-tools svg: --harmonics applies to the robust fit only, not to --fit classic (try "
         "'fdmatch-tools svg --help')\n"},
    };
    expect_refused(dir, runs);
    // Standard output is otherwise captured by the run, so a shell is needed to point it at
    // /dev/full.
    const run_result full = dir.run("/bin/sh", {"-c", std::string("'") + FDMATCH_TOOLS_EXECUTABLE +
                                                              "' scores l_shape.txt l_shape.txt > /dev/full"});
    EXPECT_EQ(full.exit_status, 1);
    EXPECT_EQ(full.err, "error writing standard output: No space left on device\n");
}

// The help of fdmatch-tools and of each command: every way of asking prints
// the same text on standard output, with exit status 0.
TEST(tools_main, help_is_the_same_however_it_is_asked_for) {
    scratch_directory dir;
    // One way of asking for help, and the arguments whose output it must repeat.
    struct asked {
        std::vector<std::string> args;
        std::vector<std::string> same_as;
    };
    std::vector<asked> ways{{{"-h"}, {"--help"}}, {{"help"}, {"--help"}}, {{"help", "-h"}, {"--help"}}};
    for (const char* name : {"generate", "dxf", "scores", "svg", "match"}) {
        ways.push_back({{name, "-h"}, {name, "--help"}});
        ways.push_back({{"help", name}, {name, "--help"}});
    }
    for (const asked& way : ways) {
        const run_result expected = tools(dir, way.same_as);
        // Without this check, two runs that failed alike would compare as equal.
        ASSERT_EQ(expected.exit_status, 0) << way.same_as[0];
        // rfind from position 0 can match only at the very start, so a result of 0 means that the
        // text begins with this prefix.
        ASSERT_EQ(expected.out.rfind("Usage: fdmatch-tools ", 0), 0u) << expected.out;
        const run_result got = tools(dir, way.args);
        std::string label = "fdmatch-tools";
        for (const std::string& arg : way.args) label += " " + arg;
        EXPECT_EQ(got.exit_status, 0) << label;
        EXPECT_EQ(got.err, "") << label;
        EXPECT_EQ(got.out, expected.out) << label;
    }
}

TEST(tools_main, help_of_a_command_names_it_in_its_usage_line) {
    scratch_directory dir;
    for (const std::string name : {"generate", "dxf", "scores", "svg", "match"}) {
        const run_result got = tools(dir, {"help", name});
        // The space after the name makes sure the whole word matches, not just the beginning of a
        // longer one.
        EXPECT_EQ(got.out.rfind("Usage: fdmatch-tools " + name + " ", 0), 0u) << got.out;
    }
}

TEST(tools_main, help_refuses_an_unknown_command_or_more_than_one) {
    scratch_directory dir;
    // The last row gives -h an attached value: "-hx" is refused as -h with "x", and not taken as a
    // request for help.
    const refused_run runs[] = {
        {{"help", "nosuch"}, 2, "fdmatch-tools: unknown command 'nosuch' (try 'fdmatch-tools --help')\n"},
        {{"help", "scores", "svg"}, 2, "fdmatch-tools help: takes one command name (try 'fdmatch-tools --help')\n"},
        {{"scores", "-hx"}, 2, "fdmatch-tools scores: option -h takes no value (try 'fdmatch-tools scores --help')\n"},
    };
    expect_refused(dir, runs);
}

TEST(tools_main, version_is_one_line) {
    scratch_directory dir;
    const run_result got = tools(dir, {"--version"});
    EXPECT_EQ(got.exit_status, 0);
    // Compared in full, so a change of the version number has to be made here as well.
    EXPECT_EQ(got.out, "fdmatch-tools 1.0\n");
}

}  // namespace
