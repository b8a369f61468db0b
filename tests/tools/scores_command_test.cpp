// fdmatch-tools scores against fdmatch itself: the classic fit's numbers are
// the ones fdmatch prints, and the robust fit recovers what generate made.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "tools/tools_run.h"

using namespace tools_run;

namespace {

// Rewrites a number from the CSV with the six decimals fdmatch prints, so 0.5 becomes 0.500000.
// The longest finite double takes 309 digits, a sign, a point and six decimals, 317 characters,
// which fits the buffer.
std::string lf(const std::string& real) {
    char text[400];
    std::snprintf(text, sizeof text, "%f", std::strtod(real.c_str(), nullptr));
    return text;
}

// The lines fdmatch prints for each pair's result and each pass's report.
std::vector<std::string> result_lines(const std::string& console) {
    // Searching backwards from position 0 can only match at the start of a line, so this is a test
    // of prefixes. Other console lines, such as the initial values, are dropped and the order is
    // kept.
    std::vector<std::string> lines;
    std::istringstream in(console);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("adjusted values ", 0) == 0 || line.rfind("mean squared error for ", 0) == 0 ||
            line.rfind("min mean squared error is ", 0) == 0)
            lines.push_back(line);
    return lines;
}

// fdmatch's two lines of each pair, made from the pair rows of the CSV.
std::vector<std::string> lines_from_csv(const std::string& csv) {
    std::vector<std::string> lines;
    const std::vector<std::string> rows = split(csv, '\n');
    // Row 0 is the header. The rows of the best pairs are skipped too, since fdmatch words its
    // report of a pass differently.
    for (std::size_t r = 1; r < rows.size(); ++r) {
        const std::vector<std::string> f = split(rows[r], ',');
        if (f[0] != "pair") continue;
        // Fields 2 to 7 are candidate, map, scale, rotation, phase shift and score. Each pair
        // gives two lines in the order fdmatch prints them, which the caller relies on when it
        // cuts the list by pass.
        lines.push_back("adjusted values scale = " + lf(f[4]) + " theta=" + lf(f[5]) +
                        " phaseshift=" + lf(f[6]));
        lines.push_back("mean squared error for cand obj" + f[2] + " and map obj" + f[3] + " is " +
                        lf(f[7]));
    }
    return lines;
}

// Runs both programs on the same files and compares text, not numbers: the CSV is turned into the
// console lines fdmatch would print, in the same order.
TEST(scores_command, classic_fit_prints_what_fdmatch_prints_for_every_pair) {
    scratch_directory dir;
    dir.copy_in(tools_fixture("l_shape_and_pentagon.txt"));
    dir.copy_in(tools_fixture("transform/three_candidates_of_two_maps.txt"));
    ASSERT_EQ(tools(dir, {"generate", "l_shape_and_pentagon.txt", "three_candidates_of_two_maps.txt",
                          "--noise", "0.3", "-o", "candidates.txt"})
                  .exit_status,
              0);
    const run_result reference = fdmatch(dir, "l_shape_and_pentagon.txt", "candidates.txt");
    ASSERT_EQ(reference.exit_status, 0);
    const run_result scores =
        tools(dir, {"scores", "l_shape_and_pentagon.txt", "candidates.txt", "--fit", "classic"});
    ASSERT_EQ(scores.exit_status, 0) << scores.out;
    EXPECT_EQ(scores.err, "");

    const std::vector<std::string> rows = split(scores.out, '\n');
    // The header, 3 candidates by 2 maps in pass 1, 2 by 3 in pass 2 with the roles exchanged, and
    // one best row a pass: 15 rows.
    ASSERT_EQ(rows.size(), 1u + 3 * 2 + 2 * 3 + 2);
    EXPECT_EQ(rows[0], "record,pass,candidate,map,scale,rotation,phase_shift,score,reversed");
    // Fitted as traced alone, as fdmatch fits them.
    for (std::size_t r = 1; r < rows.size(); ++r) EXPECT_EQ(split(rows[r], ',')[8], "false") << r;

    // fdmatch: pass 1 pairs, report 1, pass 2 pairs, report 2.
    std::vector<std::string> expected = result_lines(reference.out);
    std::vector<std::string> pairs = lines_from_csv(scores.out);
    // Pass 1 has six pairs of two lines each, so the first 12 lines are its own and the other 12
    // belong to pass 2.
    std::vector<std::string> got(pairs.begin(), pairs.begin() + 2 * 6);
    // The CSV keeps both best rows at its end, while fdmatch reports after the pairs of each pass.
    // The two lines are therefore put in by hand, one between the passes and one after them.
    const std::vector<std::string> best1 = split(rows[rows.size() - 2], ',');
    const std::vector<std::string> best2 = split(rows[rows.size() - 1], ',');
    got.push_back("min mean squared error is cand obj" + best1[2] + " and map obj" + best1[3] + " at " + lf(best1[7]));
    got.insert(got.end(), pairs.begin() + 2 * 6, pairs.end());
    got.push_back("min mean squared error is cand obj" + best2[2] + " and map obj" + best2[3] + " at " + lf(best2[7]));
    EXPECT_EQ(got, expected);
}

// The candidate is the map turned by 30 degrees and doubled, so the exact answer is known:
// carrying it back onto the map takes scale 1/2 and -30 degrees, which is -0.523599 radians.
TEST(scores_command, robust_fit_ends_where_fdmatch_starts_for_an_exact_copy) {
    scratch_directory dir;
    dir.copy_in(tools_fixture("l_shape.txt"));
    dir.copy_in(tools_fixture("transform/rotate_30_scale_2.txt"));
    ASSERT_EQ(tools(dir, {"generate", "l_shape.txt", "rotate_30_scale_2.txt", "-o", "turned.txt"}).exit_status, 0);

    // fdmatch's closed-form start: scale 1/2, rotation -30 degrees.
    const run_result reference = fdmatch(dir, "l_shape.txt", "turned.txt");
    ASSERT_EQ(reference.exit_status, 0);
    EXPECT_NE(reference.out.find("initial values scale = 0.500000 theta=-0.523599 phaseshift="),
              std::string::npos);

    const run_result robust = tools(dir, {"scores", "l_shape.txt", "turned.txt", "--fit", "robust"});
    ASSERT_EQ(robust.exit_status, 0) << robust.out;
    const std::vector<std::string> rows = split(robust.out, '\n');
    // The header, one pair for each pass, then one best row for each pass.
    ASSERT_EQ(rows.size(), 5u);
    const std::vector<std::string> f = split(rows[1], ',');
    ASSERT_EQ(f[0], "pair");
    ASSERT_EQ(f[1], "1");
    // A tolerance of 1e-12 also asks the CSV for far more digits than the six decimals fdmatch
    // prints.
    EXPECT_NEAR(std::strtod(f[4].c_str(), nullptr), 0.5, 1e-12);
    EXPECT_NEAR(std::strtod(f[5].c_str(), nullptr), -30 * 3.141592653589793 / 180, 1e-12);
    EXPECT_NEAR(std::strtod(f[6].c_str(), nullptr), 0, 1e-12);
    EXPECT_LT(std::strtod(f[7].c_str(), nullptr), 1e-24);
    // The second pass fits the other way round: scale 2, rotation +30 degrees.
    const std::vector<std::string> g = split(rows[2], ',');
    EXPECT_NEAR(std::strtod(g[4].c_str(), nullptr), 2, 1e-12);
    EXPECT_NEAR(std::strtod(g[5].c_str(), nullptr), 30 * 3.141592653589793 / 180, 1e-12);
}

// The shell's status is 0 only when python3 is found; both output streams are discarded to keep
// the test log quiet.
bool have_python() { return std::system("command -v python3 >/dev/null 2>&1") == 0; }

TEST(scores_command, json_output_parses_and_names_the_best_pairs) {
    if (!have_python()) GTEST_SKIP() << "python3 is needed to parse the JSON";
    scratch_directory dir;
    dir.copy_in(tools_fixture("l_shape_and_pentagon.txt"));
    dir.copy_in(tools_fixture("transform/three_candidates_of_two_maps.txt"));
    ASSERT_EQ(tools(dir, {"generate", "l_shape_and_pentagon.txt", "three_candidates_of_two_maps.txt",
                          "-o", "candidates.txt"}).exit_status, 0);
    const run_result r = tools(dir, {"scores", "l_shape_and_pentagon.txt", "candidates.txt", "--fit",
                                     "robust", "--format", "json", "-o", "scores.json"});
    ASSERT_EQ(r.exit_status, 0) << r.out;
    // The script finds each candidate's best map again from the pairs of pass 1 and expects maps
    // 0, 0 and 1. It also pins 32 as the harmonics of a robust fit when none are asked for. A
    // failed assert ends Python with a nonzero status.
    dir.write("check.py",
              "import json\n"
              "s = json.load(open('scores.json'))\n"
              "p = s['passes']\n"
              "assert s['fit'] == 'robust' and s['harmonics'] == 32\n"
              "assert len(p[0]['pairs']) == 6 and len(p[1]['pairs']) == 6\n"
              "best = {}\n"
              "for q in p[0]['pairs']:\n"
              "    if q['candidate'] not in best or q['score'] < best[q['candidate']][1]:\n"
              "        best[q['candidate']] = (q['map'], q['score'])\n"
              "assert [best[c][0] for c in range(3)] == [0, 0, 1], best\n"
              "assert p[0]['best']['score'] < 1e-20\n");
    // The script opens scores.json by its bare name, so it has to run inside the scratch
    // directory.
    EXPECT_EQ(std::system(("cd '" + dir.path().string() + "' && python3 check.py").c_str()), 0);
}

TEST(scores_command, json_is_valid_utf8_for_any_file_name) {
    if (!have_python()) GTEST_SKIP() << "python3 is needed to parse the JSON";
    scratch_directory dir;
    dir.copy_in(tools_fixture("l_shape.txt"));
    // The lone byte E9 is not valid UTF-8 and must come out as the replacement character U+FFFD,
    // while the valid pair C3 A9 stays one letter. The quotes, backslash, tab and newline each
    // need a JSON escape.
    const std::string name = "caf\xE9 \"quoted\" back\\slash\ttab\n\xC3\xA9.txt";
    dir.write(name, dir.read("l_shape.txt"));
    const run_result r = tools(dir, {"scores", name, "l_shape.txt", "--format", "json", "-o", "scores.json"});
    ASSERT_EQ(r.exit_status, 0) << r.err;
    // Reading bytes and decoding them strictly makes the script fail on any invalid UTF-8,
    // whatever encoding the machine uses by default.
    dir.write("check.py",
              "import json\n"
              "s = json.loads(open('scores.json', 'rb').read().decode('utf-8'))\n"
              "assert s['map_file'] == 'caf\\ufffd \"quoted\" back\\\\slash\\ttab\\n\\u00e9.txt', s['map_file']\n");
    EXPECT_EQ(std::system(("cd '" + dir.path().string() + "' && python3 check.py").c_str()), 0);
}

TEST(scores_command, robust_fit_is_the_default) {
    scratch_directory dir;
    dir.copy_in(tools_fixture("l_shape_and_pentagon.txt"));
    dir.copy_in(tools_fixture("square_and_triangle.txt"));
    const run_result r = tools(dir, {"scores", "l_shape_and_pentagon.txt", "square_and_triangle.txt"});
    ASSERT_EQ(r.exit_status, 0) << r.err;
    EXPECT_EQ(r.out, tools(dir, {"scores", "l_shape_and_pentagon.txt", "square_and_triangle.txt", "--fit", "robust"}).out);
    // The fits must differ on these files, or the equality above would hold whichever of them were
    // the default.
    EXPECT_NE(r.out, tools(dir, {"scores", "l_shape_and_pentagon.txt", "square_and_triangle.txt", "--fit", "classic"}).out);
}

// Squares of every scale in one file each, scored against themselves.
TEST(scores_command, robust_fit_scores_a_square_alike_at_every_scale) {
    // Kept as text, because the numbers go into the file as written. At 1e300 a squared length
    // overflows and at 1e-170 it underflows to 0, so a fit on the raw coordinates could not score
    // these alike.
    const char* const sides[] = {"1", "1e-300", "1e-170", "1e160", "1e300"};
    for (const char* side : sides) {
        scratch_directory dir;
        const std::string s = side;
        // The file format is the number of polygons, then the number of points and the points;
        // five points close the square on its first corner.
        dir.write("square.txt", "1\n5\n0 0\n" + s + " 0\n" + s + " " + s + "\n0 " + s + "\n0 0\n");
        const run_result r = tools(dir, {"scores", "square.txt", "square.txt"});
        ASSERT_EQ(r.exit_status, 0) << side << ": " << r.err;
        const std::vector<std::string> rows = split(r.out, '\n');
        ASSERT_EQ(rows.size(), 5u) << side;
        // Rows 1 and 2 are the pairs and rows 3 and 4 the best rows. With one polygon on each side
        // all four describe the same fit, with scale and score in the same columns.
        for (int row = 1; row <= 4; ++row) {
            const std::vector<std::string> f = split(rows[row], ',');
            ASSERT_EQ(f.size(), 9u) << side << " row " << row;
            const double score = std::strtod(f[7].c_str(), nullptr);
            EXPECT_TRUE(std::isfinite(score)) << side << " row " << row;
            EXPECT_LT(score, 1e-20) << side << " row " << row;
            EXPECT_NEAR(std::strtod(f[4].c_str(), nullptr), 1, 1e-12) << side << " row " << row;
        }
    }
}

TEST(scores_command, refuses_bad_fit_options_as_bad_usage) {
    scratch_directory dir;
    dir.copy_in(tools_fixture("l_shape.txt"));
    // Each row is an option with a value it must refuse; for the orientation the accepted words
    // include any and same.
    const char* const bad[][2] = {
        {"--fit", "quick"}, {"--format", "xml"}, {"--harmonics", "0"}, {"--orientation", "either"}};
    for (const auto& option : bad) {
        // The valid --fit=robust comes first, so in the first case the option is given twice and
        // the bad second value must still be refused.
        const run_result r = tools(dir, {"scores", "l_shape.txt", "l_shape.txt", "--fit=robust", option[0], option[1]});
        // Status 2 marks a command line that is wrong in itself; the missing file below gives 1.
        // In both cases standard output stays empty, so a caller gets no partial table.
        EXPECT_EQ(r.exit_status, 2) << option[0];
        EXPECT_EQ(r.out, "") << option[0];
        EXPECT_EQ(split(r.err, '\n').size(), 1u) << option[0];
    }
    // The number of harmonics can't be chosen for the classic fit, even though 8 is a usable
    // number.
    EXPECT_EQ(tools(dir, {"scores", "l_shape.txt", "l_shape.txt", "--fit", "classic", "--harmonics", "8"}).exit_status,
              2);
    const run_result missing = tools(dir, {"scores", "l_shape.txt", "missing.txt"});
    EXPECT_EQ(missing.exit_status, 1);
    EXPECT_EQ(missing.out, "");
    EXPECT_EQ(missing.err, "error opening candidate file missing.txt: No such file or directory\n");
}

// The closed L shape traced the other way round, from the same first point.
std::string backwards_l_shape(const std::string& l_shape) {
    std::vector<std::string> lines = split(l_shape, '\n');
    // Lines: the polygon count, the point count, the points.
    std::vector<std::string> points(lines.begin() + 2, lines.begin() + 2 + std::stoi(lines[1]));
    // A closed outline repeats its first point at the end, so reversing the whole list keeps the
    // start: A B C A becomes A C B A.
    std::reverse(points.begin(), points.end());
    std::string text = lines[0] + "\n" + lines[1] + "\n";
    for (const std::string& p : points) text += p + "\n";
    return text;
}

TEST(scores_command, a_candidate_traced_backwards_scores_as_its_copy_unless_told_the_same_orientation) {
    scratch_directory dir;
    dir.copy_in(tools_fixture("l_shape.txt"));
    dir.write("backwards.txt", backwards_l_shape(dir.read("l_shape.txt")));
    // The options to add and whether the backward trace must be chosen. The first case adds none,
    // which shows that the default fit tries both directions; the last shows that the classic fit
    // can do so as well.
    struct orientation_case {
        std::vector<std::string> options;
        bool reversed;
    } cases[] = {{{}, true}, {{"--orientation", "any"}, true}, {{"--orientation", "same"}, false},
                 {{"--fit", "classic", "--orientation", "any"}, true}};
    for (const orientation_case& c : cases) {
        std::vector<std::string> args{"scores", "l_shape.txt", "backwards.txt"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const run_result r = tools(dir, args);
        ASSERT_EQ(r.exit_status, 0) << r.err;
        const std::vector<std::string> rows = split(r.out, '\n');
        ASSERT_EQ(rows.size(), 5u);
        for (int row = 1; row <= 4; ++row) {
            const std::vector<std::string> f = split(rows[row], ',');
            ASSERT_EQ(f.size(), 9u);
            // All four rows are checked, because the best rows carry the reversed column too.
            EXPECT_EQ(f[8], c.reversed ? "true" : "false") << row << " " << c.options.size();
            const double score = std::strtod(f[7].c_str(), nullptr);
            if (c.reversed)
                EXPECT_LT(score, 1e-12) << row << " " << c.options.size();
            else
                EXPECT_GT(score, 1e-3) << row;
        }
    }
}

TEST(scores_command, rows_carry_the_ids_of_an_id_field_in_both_formats) {
    if (!have_python()) GTEST_SKIP() << "python3 is needed to parse the JSON";
    scratch_directory dir;
    dir.copy_in(fixture("formats/three_outlines.geojson"), "three.geojson");
    dir.copy_in(tools_fixture("l_shape.txt"));
    const run_result csv = tools(dir, {"scores", "three.geojson", "l_shape.txt", "--map-id-field", "name"});
    ASSERT_EQ(csv.exit_status, 0) << csv.err;
    const std::vector<std::string> rows = split(csv.out, '\n');
    // One header, three pairs in each pass for three outlines against one, and two best rows: 9
    // rows.
    ASSERT_EQ(rows.size(), 1u + 3 + 3 + 2);
    EXPECT_EQ(rows[0], "record,pass,candidate,map,scale,rotation,phase_shift,score,reversed,candidate_id,map_id");
    // Pass 1: the L shape against each outline; pass 2 the other way round.
    const char* const names[] = {"square", "kite", "notch"};
    // Rows 1 to 3 are pass 1 and rows 4 to 6 are pass 2, where the outlines of the map file take
    // the candidate's place, so their names move to the candidate_id column. The L shape was given
    // no id field and goes by its index, 0.
    for (int j = 0; j < 3; ++j) {
        const std::vector<std::string> first = split(rows[1 + j], ',');
        EXPECT_EQ(first[9] + " " + first[10], std::string("0 ") + names[j]);
        const std::vector<std::string> second = split(rows[4 + j], ',');
        EXPECT_EQ(second[9] + " " + second[10], std::string(names[j]) + " 0");
    }
    // Row 7 is the first best row, which must have the two id columns as well.
    EXPECT_EQ(split(rows[7], ',').size(), 11u);
    // Without an id field the columns are not there.
    EXPECT_EQ(split(split(tools(dir, {"scores", "three.geojson", "l_shape.txt"}).out, '\n')[0], ',').size(), 9u);

    ASSERT_EQ(tools(dir, {"scores", "three.geojson", "l_shape.txt", "--map-id-field", "name", "--format", "json",
                          "-o", "scores.json"})
                  .exit_status,
              0);
    // The same ids are expected in the JSON, with the index 0 as the string '0' and reversed as a
    // true boolean, not as text.
    dir.write("check.py",
              "import json\n"
              "s = json.load(open('scores.json'))\n"
              "p = s['passes']\n"
              "assert [q['map_id'] for q in p[0]['pairs']] == ['square', 'kite', 'notch']\n"
              "assert [q['candidate_id'] for q in p[1]['pairs']] == ['square', 'kite', 'notch']\n"
              "assert all(q['candidate_id'] == '0' for q in p[0]['pairs'])\n"
              "assert all(isinstance(q['reversed'], bool) for q in p[0]['pairs'] + p[1]['pairs'])\n"
              "assert 'map_id' in p[0]['best']\n");
    EXPECT_EQ(std::system(("cd '" + dir.path().string() + "' && python3 check.py").c_str()), 0);
}

}  // namespace
