// fdmatch's console and eight listing files held to committed SHA-256
// digests (tests/fixtures/e2e/golden/digests.txt): something no build of
// this tree can shift, where the literal twin is built by the same compiler
// as fdmatch and can be led astray along with it.
//
// Each line of the digest file is a case, an output file, the digest of its
// bytes and the digest of its bytes with every "-nan" read as "nan". The
// digests are those of the literal twin's run, except the exact digests of
// the degenerate cases: where two NaN meet in a product or a sum, which one
// is passed on is the machine code's choice, and there the twin and fdmatch
// part in sign; fdmatch's own bytes are the ones kept, and they hold for a
// GCC release build alone (see the CMake file), the other builds being held
// to the digests with the NaN signs dropped.
//
// The file is written afresh, after a deliberate change of the generator or
// the fixtures and never of the output, by running a GCC build's
// golden_digest_test with FDMATCH_WRITE_GOLDEN_DIGESTS set to its absolute
// path.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "common/scratch_directory.h"
#include "e2e/random_polygon_file.h"
#include "e2e/thread_setting.h"

namespace {

namespace fs = std::filesystem;

using test_support::fixture;
using test_support::scratch_directory;

const char* const output_files[] = {"console.out", "a.dat",   "b.dat", "c.dat", "d.dat",
                                    "x.dat",       "out1.dat", "out.dat", "y.dat"};

// The serial path, two workers, and more workers than some passes have pairs.
const int thread_counts[] = {1, 2, 7};

const fs::path digest_file = fixture("e2e/golden/digests.txt");

struct golden_case {
    std::string name;
    fs::path map_file;
    fs::path can_file;
    bool degenerate;  // NaN flows through the run
};

// The cases, their random files written into `corpus`.
std::vector<golden_case> golden_cases(const scratch_directory& corpus) {
    const fs::path examples = fs::path(FDMATCH_SOURCE_DIR) / "examples";
    const fs::path bad = fixture("bad_input");
    const fs::path golden = fixture("e2e/golden");
    std::vector<golden_case> cases = {
        {"examples", examples / "map.txt", examples / "candidates.txt", false},
        // Every sample 0/0: NaN from the resampling on, in both passes.
        {"coincident_points", golden / "coincident_points_map.txt",
         golden / "coincident_points_candidates.txt", true},
        {"all_points_coincide", bad / "all_points_coincide.txt", bad / "well_formed_square.txt",
         true},
        {"infinite_coordinate", bad / "infinite_coordinate.txt", bad / "well_formed_square.txt",
         true},
        // A vanishing second harmonic: infinities and NaN from the start.
        {"symmetric_and_collapsed", golden / "symmetric_and_collapsed_map.txt",
         golden / "symmetric_and_collapsed_candidates.txt", true},
    };
    // Seeds and sizes: a few outlines each, then more pair groups than the
    // workers hold at once.
    const std::pair<unsigned, int> corpus_seeds[] = {{1, 0}, {2, 0}, {3, 0}, {4, 0}, {41, 9}};
    for (const auto& seed : corpus_seeds) {
        std::mt19937 rng(seed.first);
        const int maps = seed.second > 0 ? seed.second : 1 + static_cast<int>(rng() % 4);
        const int cans = seed.second > 0 ? seed.second - 1 : 1 + static_cast<int>(rng() % 3);
        const std::string name = "random_seed" + std::to_string(seed.first);
        corpus.write(name + "_map.txt", e2e::random_polygon_file(rng, maps));
        corpus.write(name + "_can.txt", e2e::random_polygon_file(rng, cans));
        cases.push_back({name, corpus.path() / (name + "_map.txt"),
                         corpus.path() / (name + "_can.txt"), false});
    }
    return cases;
}

std::string without_nan_signs(std::string text) {
    for (std::size_t at = text.find("-nan"); at != std::string::npos; at = text.find("-nan", at))
        text.erase(at, 1);
    return text;
}

// An output file's digest, exact and with the NaN signs dropped.
struct digests {
    std::string exact;
    std::string nan_blind;
};

// Runs `program` on the case in a scratch directory, the two names typed at
// its prompts, and hashes every output with CMake's SHA-256.
std::map<std::string, digests> run_and_hash(const char* program, const golden_case& c) {
    const scratch_directory dir;
    dir.copy_in(c.map_file, "map.txt");
    dir.copy_in(c.can_file, "can.txt");
    const test_support::run_result ran = dir.run(program, {}, "map.txt\ncan.txt\n");
    EXPECT_EQ(ran.exit_status, 0) << c.name << ": " << program;
    EXPECT_EQ(ran.err, "") << c.name << ": " << program;
    dir.write("console.out", ran.out);
    std::vector<std::string> args = {"-E", "sha256sum"};
    for (const char* name : output_files) {
        dir.write(std::string(name) + ".nan_blind", without_nan_signs(dir.read(name)));
        args.push_back(name);
        args.push_back(std::string(name) + ".nan_blind");
    }
    const test_support::run_result hashed = dir.run(CMAKE_COMMAND, args);
    EXPECT_EQ(hashed.exit_status, 0) << hashed.err;
    std::map<std::string, digests> out;
    std::istringstream lines(hashed.out);
    std::string digest, name;
    while (lines >> digest >> name) {
        const std::size_t suffix = name.find(".nan_blind");
        if (suffix == std::string::npos)
            out[name].exact = digest;
        else
            out[name.substr(0, suffix)].nan_blind = digest;
    }
    EXPECT_EQ(out.size(), std::size(output_files)) << c.name << ": " << hashed.out;
    return out;
}

// The committed digests by case and file.
std::map<std::string, std::map<std::string, digests>> committed_digests() {
    std::map<std::string, std::map<std::string, digests>> committed;
    std::istringstream in(test_support::read_file(digest_file));
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string name, file;
        digests d;
        fields >> name >> file >> d.exact >> d.nan_blind;
        committed[name][file] = d;
    }
    return committed;
}

// Compares a run's digests with the committed ones, naming the case and the
// file of every mismatch.
void expect_committed(const std::map<std::string, digests>& committed,
                      const std::map<std::string, digests>& actual, const std::string& run,
                      bool nan_signs_count) {
    for (const char* name : output_files) {
        const auto want = committed.find(name);
        const auto got = actual.find(name);
        if (want == committed.end() || got == actual.end()) {
            ADD_FAILURE() << run << ": " << name << " has no digest";
            continue;
        }
        EXPECT_EQ(got->second.nan_blind, want->second.nan_blind)
            << run << ": " << name << " differs from its committed bytes beyond NaN signs";
        if (nan_signs_count) {
            EXPECT_EQ(got->second.exact, want->second.exact)
                << run << ": " << name << " differs from its committed bytes";
        }
    }
}

// The committed file covers every case, and at least the cases above: a
// truncated file fails here rather than passing on what is left.
TEST(golden_digests, digest_file_covers_every_case_and_output_file) {
    const scratch_directory corpus;
    const auto committed = committed_digests();
    const std::vector<golden_case> cases = golden_cases(corpus);
    EXPECT_EQ(committed.size(), cases.size());
    for (const golden_case& c : cases) {
        const auto found = committed.find(c.name);
        ASSERT_NE(found, committed.end()) << c.name << " has no digests";
        EXPECT_EQ(found->second.size(), std::size(output_files)) << c.name;
    }
}

// The literal twin prints the committed bytes, NaN signs included wherever
// it and fdmatch agree on them. With FDMATCH_WRITE_GOLDEN_DIGESTS set, the
// digest file is written instead.
TEST(golden_digests, literal_twin_prints_the_committed_bytes) {
    const scratch_directory corpus;
    const std::vector<golden_case> cases = golden_cases(corpus);
    const char* const write_to = ::getenv("FDMATCH_WRITE_GOLDEN_DIGESTS");
    if (write_to != nullptr) {
        std::ostringstream out;
        out << "# case file sha256 sha256-with-nan-signs-dropped\n";
        for (const golden_case& c : cases) {
            const auto twin = run_and_hash(LITERAL_FDMATCH_EXECUTABLE, c);
            std::map<std::string, digests> ours;
            if (c.degenerate) {
                const e2e::thread_setting serial(1);
                ours = run_and_hash(FDMATCH_EXECUTABLE, c);
            }
            for (const char* name : output_files) {
                const digests& d = twin.at(name);
                const std::string exact = c.degenerate ? ours.at(name).exact : d.exact;
                if (c.degenerate) {
                    EXPECT_EQ(ours.at(name).nan_blind, d.nan_blind) << c.name << ": " << name;
                }
                out << c.name << ' ' << name << ' ' << exact << ' ' << d.nan_blind << '\n';
            }
        }
        test_support::write_file(write_to, out.str());
        GTEST_SKIP() << "wrote " << write_to;
    }
    const auto committed = committed_digests();
    for (const golden_case& c : cases) {
        if (committed.count(c.name) == 0) continue;  // reported by the coverage test
        expect_committed(committed.at(c.name), run_and_hash(LITERAL_FDMATCH_EXECUTABLE, c),
                         c.name + ", literal twin", !c.degenerate);
    }
}

// fdmatch at every thread count against the committed digests: exact, or
// with the NaN signs dropped for the degenerate cases when `degenerate_exact`
// is false.
void expect_fdmatch_prints_committed_bytes(bool degenerate_exact) {
    const scratch_directory corpus;
    const auto committed = committed_digests();
    for (const golden_case& c : golden_cases(corpus)) {
        if (committed.count(c.name) == 0) continue;  // reported by the coverage test
        if (degenerate_exact && !c.degenerate) continue;
        for (const int threads : thread_counts) {
            const e2e::thread_setting setting(threads);
            expect_committed(committed.at(c.name), run_and_hash(FDMATCH_EXECUTABLE, c),
                             c.name + ", " + std::to_string(threads) + " threads",
                             degenerate_exact || !c.degenerate);
        }
    }
}

TEST(golden_digests, fdmatch_prints_the_committed_bytes_at_every_thread_count) {
    expect_fdmatch_prints_committed_bytes(false);
}

TEST(golden_digests, fdmatch_prints_the_committed_nan_signs_of_degenerate_outlines) {
#if !defined(FDMATCH_REFERENCE_NAN_SIGNS)
    GTEST_SKIP() << "the committed NaN signs are those of a GCC release build (-O2, not "
                    "instrumented): the design matrix and the prediction pass on the NaN of "
                    "whichever operand the compiler's registers hold";
#endif
    expect_fdmatch_prints_committed_bytes(true);
}

}  // namespace
