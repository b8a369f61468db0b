// SVD pseudo-inverse: printed reconstruction and inverse, the pseudo-inverse
// of singular matrices, and identities on random matrices.
#include "matrix/svd.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "common/allocation_count.h"
#include "common/console_capture.h"
#include "common/double_bits.h"
#include "matrix/matrix.h"

using namespace fdmatch;

namespace {

using square = std::vector<std::vector<double>>;

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double INF = std::numeric_limits<double>::infinity();

// Copies a 3 by 3 table into a matrix whose rows also have a spare column at index 3. The test of
// non-finite input uses that column to notice writes past the third. The table must hold at least
// three rows of three values.
row_matrix make(const square& values) {
    row_matrix m = dmatrix(0, 3, 0, 3);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) m[i][j] = values[i][j];
    return m;
}

// One printed matrix entry. The value has only the six decimals of the text, and row and column
// count from 1.
struct printed_entry {
    std::string label;
    double value;
    int row, column;
};

// Parses lines "<label>=%lf sor=%d oszlop=%d".
std::vector<printed_entry> parse(const std::string& text) {
    std::vector<printed_entry> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        // The label is all the text before the first '='. A message printed without a line end
        // therefore becomes part of the label of the entry after it, and that entry is still
        // counted.
        const std::size_t eq = line.find('=');
        printed_entry e{line.substr(0, eq), 0, 0, 0};
        // A line is kept only if all three fields can be read, so a result of 18 entries means two
        // full 3 by 3 blocks. %lf also reads nan and inf, which lets the tests with non-finite
        // input use this parser.
        if (std::sscanf(line.c_str() + eq + 1, "%lf sor=%d oszlop=%d", &e.value, &e.row,
                        &e.column) == 3)
            out.push_back(e);
    }
    return out;
}

std::string expected_lines(const char* label, const square& values) {
    std::string out;
    char line[128];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            // The buffer suits the zeros and ones passed here. %lf writes out all digits before
            // the decimal point, so a value near 1e300 would be cut off.
            std::snprintf(line, sizeof line, "%s=%lf sor=%d oszlop=%d\n", label, values[i][j], i + 1,
                          j + 1);
            out += line;
        }
    return out;
}

TEST(svdcmp, the_identity_prints_itself_twice_and_stays_the_identity) {
    const square identity = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    row_matrix a = make(identity);
    console_capture out;
    svd_workspace ws;
    svdcmp(a, 3, 3, ws, out.trace());
    const std::string text = out.text();
    // rfind with position 0 can match only at the start of the text, so this is a prefix test.
    EXPECT_EQ(text.rfind("a=1.000000 sor=1 oszlop=1\n", 0), 0u);
    // svdcmp prints two blocks: first the matrix rebuilt from its factors, labelled a, then the
    // pseudo-inverse, labelled atainv. For the identity both hold the same values.
    EXPECT_EQ(text, expected_lines("a", identity) + expected_lines("atainv", identity));
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_TRUE(same_bits(a[i][j], identity[i][j]));
}

TEST(svdcmp, a_matrix_of_entries_below_the_threshold_is_flushed_to_zero) {
    // All magnitudes lie below 1e-6, the largest being 9.99e-7. That one would print as 0.000001
    // if it were not flushed, so the printed text shows the flush as well.
    const square tiny = {{5e-7, -5e-7, 1e-9}, {0, 9.99e-7, -1e-300}, {-9e-7, 2e-7, 0}};
    const square zero = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
    row_matrix a = make(tiny);
    console_capture out;
    svd_workspace ws;
    svdcmp(a, 3, 3, ws, out.trace());
    EXPECT_EQ(out.text(), expected_lines("a", zero) + expected_lines("atainv", zero));
    // Compared by bits, so the negative entries must not leave a -0 behind.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_TRUE(same_bits(a[i][j], 0.0));
}

struct pseudo_inverse_case {
    const char* name;
    square input;
    square expected;
    double tolerance;
};

TEST(svdcmp, replaces_the_matrix_by_its_pseudo_inverse) {
    // For rank_two, the upper block {{4, 2}, {2, 1}} is the vector (2, 1) times its own transpose,
    // with 5 as its only nonzero singular value. Its pseudo-inverse is the block divided by 5*5:
    // 4/25 = 0.16, 2/25 = 0.08 and 1/25 = 0.04. The 1e-6 case pins the boundary: a singular value
    // exactly at the threshold is inverted to 1e6, not dropped.
    const pseudo_inverse_case cases[] = {
        {"zero_singular_value_is_dropped", {{2, 0, 0}, {0, 4, 0}, {0, 0, 0}},
         {{0.5, 0, 0}, {0, 0.25, 0}, {0, 0, 0}}, 1e-15},
        {"negative_leading_elements",
         {{2, -1, 0}, {-1, 2, -1}, {0, -1, 2}},
         {{0.75, 0.5, 0.25}, {0.5, 1, 0.5}, {0.25, 0.5, 0.75}}, 1e-14},
        {"rank_two", {{4, 2, 0}, {2, 1, 0}, {0, 0, 3}},
         {{0.16, 0.08, 0}, {0.08, 0.04, 0}, {0, 0, 1.0 / 3}}, 1e-14},
        {"singular_value_at_the_threshold_is_kept", {{1e-6, 0, 0}, {0, 1, 0}, {0, 0, 1}},
         {{1e6, 0, 0}, {0, 1, 0}, {0, 0, 1}}, 1e-12},
        {"negative_diagonal", {{-3, 0, 0}, {0, 1, 0}, {0, 0, -0.5}},
         {{-1.0 / 3, 0, 0}, {0, 1, 0}, {0, 0, -2}}, 1e-15},
        {"permutation", {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
         {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}, 1e-15},
    };
    for (const pseudo_inverse_case& c : cases) {
        SCOPED_TRACE(c.name);
        row_matrix a = make(c.input);
        console_capture out;
    svd_workspace ws;
        svdcmp(a, 3, 3, ws, out.trace());
        const std::vector<printed_entry> printed = parse(out.text());
        // Nine entries for the reconstruction, then nine for the pseudo-inverse. This must stop
        // the test on failure, since the loop below indexes up to 17.
        ASSERT_EQ(printed.size(), 18u);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                EXPECT_TRUE(near_relative(a[i][j], c.expected[i][j], c.tolerance))
                    << "at " << i << "," << j;
                // The reconstruction U W V^T is the input, to six decimals.
                const printed_entry& rebuilt = printed[3 * i + j];
                EXPECT_EQ(rebuilt.label, "a");
                EXPECT_EQ(rebuilt.row, i + 1);
                EXPECT_EQ(rebuilt.column, j + 1);
                // Printing to six decimals moves a value by up to 5e-7, which stays within this
                // tolerance.
                EXPECT_TRUE(near_relative(rebuilt.value, c.input[i][j], 1e-6));
                // The second block starts at index 9 and runs row by row: row 1, column 2, counted
                // from 0, is entry 9 + 3 + 2 = 14.
                const printed_entry& inv = printed[9 + 3 * i + j];
                EXPECT_EQ(inv.label, "atainv");
                EXPECT_TRUE(near_relative(inv.value, a[i][j], 1e-6));
            }
    }
}

// A A+ A = A and A+ A A+ = A+, on random normal matrices and random general
// ones; a well-conditioned matrix's pseudo-inverse is its inverse.
TEST(svdcmp, random_matrices_satisfy_the_pseudo_inverse_identities) {
    // The fixed seed repeats the same engine sequence on each run, so a failing trial number can
    // be found again.
    std::mt19937_64 random(20240611);
    std::uniform_real_distribution<double> entry(-10.0, 10.0);
    console_capture out;
    // One workspace serves all 200 trials, so a result that depended on values left by an earlier
    // call would show up here.
    svd_workspace ws;
    for (int trial = 0; trial < 200; ++trial) {
        SCOPED_TRACE(trial);
        row_matrix m = dmatrix(0, 3, 0, 3);
        if (trial % 2 == 0) {
            // A normal matrix B^T B, as the least-squares solve passes.
            double bm[8][3];
            // Eight random rows of three. Entry (i, j) of the product sums column i times column j
            // over those rows, which makes m symmetric, with entries of at most 8*10*10 = 800 in
            // size.
            for (auto& r : bm)
                for (double& x : r) x = entry(random);
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j) {
                    double s = 0;
                    for (auto& r : bm) s += r[i] * r[j];
                    m[i][j] = s;
                }
        } else {
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j) m[i][j] = entry(random);
        }
        row_matrix pinv = dmatrix(0, 3, 0, 3);
        // svdcmp replaces its argument, while m is still needed for the products and for the plain
        // inverse.
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) pinv[i][j] = m[i][j];
        svdcmp(pinv, 3, 3, ws, out.trace());

        row_matrix t = dmatrix(0, 3, 0, 3);
        row_matrix back = dmatrix(0, 3, 0, 3);
        // t is A A+, and multiplying it by A again must give back A.
        matrix_mult(3, 3, 3, m, pinv, t);
        matrix_mult(3, 3, 3, t, m, back);
        row_matrix inv = dmatrix(0, 3, 0, 3);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) inv[i][j] = m[i][j];
        inverse(3, inv);
        // The largest magnitude in m. Dividing both sides by it brings the entries of m to at most
        // 1, so near_relative applies 1e-9 as an error relative to the size of the whole matrix.
        double norm = 0;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) norm = std::fmax(norm, std::fabs(m[i][j]));
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                EXPECT_TRUE(near_relative(back[i][j] / norm, m[i][j] / norm, 1e-9))
                    << "A A+ A at " << i << "," << j;
                // Random matrices like these are expected to have full rank, where the
                // pseudo-inverse equals the inverse. The wider tolerance leaves room for the
                // rounding of two different methods.
                EXPECT_TRUE(near_relative(pinv[i][j], inv[i][j], 1e-6)) << "A+ at " << i << "," << j;
            }
    }
}

// Regression: with NaN or infinite entries no negligibility test succeeds,
// and the split search used to walk past the first position.
TEST(svdcmp, non_finite_input_ends_within_its_matrices) {
    const square cases[] = {
        {{NaN, 1, 0}, {1, 2, 0}, {0, 0, 3}},
        {{1, 2, 3}, {4, INF, 6}, {7, 8, 9}},
        {{NaN, NaN, NaN}, {NaN, NaN, NaN}, {NaN, NaN, NaN}},
        {{INF, -INF, INF}, {1, 2, 3}, {0, 0, INF}},
    };
    for (const square& c : cases) {
        row_matrix a = make(c);
        // The spare column of each row must stay as it is.
        for (int i = 0; i < 3; ++i) a[i][3] = 42.0;
        console_capture out;
    svd_workspace ws;
        svdcmp(a, 3, 3, ws, out.trace());
        const std::string text = out.text();
        // The resulting values are not checked here. What counts is that the call returns, prints
        // both blocks in full and leaves the spare column alone.
        EXPECT_EQ(parse(text).size(), 18u) << text;
        for (int i = 0; i < 3; ++i) EXPECT_EQ(a[i][3], 42.0);
    }
}

TEST(svdcmp, an_all_nan_matrix_reports_non_convergence_without_a_line_end) {
    row_matrix a = make({{NaN, NaN, NaN}, {NaN, NaN, NaN}, {NaN, NaN, NaN}});
    console_capture out;
    svd_workspace ws;
    svdcmp(a, 3, 3, ws, out.trace());
    // The messages carry no line end, so the first printed entry follows directly on the second
    // one, and its a= closes the expected prefix.
    const std::string text = out.text();
    // The singular values at positions 3 and 2 never settle; position 1 has
    // nothing left to split.
    EXPECT_EQ(text.rfind("no conv in 30 itsno conv in 30 itsa=", 0), 0u) << text;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_TRUE(std::isnan(a[i][j]));
}

// Every value of the decomposition of NaN alone is NaN; which NaN each is
// is chosen in the code: the reconstruction shows the first entry's NaN
// throughout, and column j of the pseudo-inverse holds row j's first entry.
TEST(svdcmp, a_matrix_of_nan_alone_places_the_nan_of_its_first_column) {
    std::mt19937 rng(5);
    for (int round = 0; round < 16; ++round) {
        // Each entry gets its own payload from 1 to 9 and a random sign; row 1, column 2, counted
        // from 0, gets 3*1 + 2 + 1 = 6. The payload identifies the entry that a NaN came from.
        square values(3, std::vector<double>(3));
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                values[i][j] = from_bits((rng() % 2 ? 0xfff8000000000000ull : 0x7ff8000000000000ull) +
                                         3 * i + j + 1);
        row_matrix a = make(values);
        console_capture out;
        svd_workspace ws;
        svdcmp(a, 3, 3, ws, out.trace());
        const std::string text = out.text();
        const std::vector<printed_entry> printed = parse(text);
        ASSERT_EQ(printed.size(), 18u) << text;
        // The text shows a NaN's sign but not its payload, so only signs are compared here. k % 3
        // is the column of entry k: k = 5 is row 1, column 2, and must have the sign of
        // values[2][0].
        for (int k = 0; k < 9; ++k) {
            EXPECT_EQ(std::signbit(printed[k].value), std::signbit(values[0][0])) << text;
            EXPECT_EQ(std::signbit(printed[9 + k].value), std::signbit(values[k % 3][0])) << text;
        }
        // In the matrix itself the payload survives, so the source entry can be checked exactly.
        // The indexes swap: column j of the result comes from row j of the input.
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) EXPECT_TRUE(same_bits(a[i][j], values[j][0]));
    }
}

TEST(svdcmp, repeated_solves_allocate_nothing) {
    row_matrix a = make({{3, 1, 0}, {1, 2, 1}, {0, 1, 4}});
    console_capture out;
    svd_workspace ws;
    svdcmp(a, 3, 3, ws, out.trace());  // the first call may take the work matrices
    // Taken after the first call, so any work storage set up there is not counted.
    const long before = allocation_count.load();
    // Each call works on the output of the one before. The matrix is invertible, with determinant
    // 17, so the calls swing between it and its inverse, up to rounding, without decaying to zero.
    for (int i = 0; i < 1000; ++i) svdcmp(a, 3, 3, ws, out.trace());
    EXPECT_EQ(allocation_count.load(), before);
}

}  // namespace
