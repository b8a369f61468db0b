// The least-squares solve: recovery of a known transform, its degenerate
// cases, the clean-up of tiny components, and the direct normal-equation
// sums against the literal transpose-and-multiply.
#include "estimate/least_squares.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "estimate/similarity_model.h"
#include "common/allocation_count.h"
#include "common/console_capture.h"
#include "common/double_bits.h"
#include "matrix/matrix.h"
#include "matrix/svd.h"

using namespace fdmatch;

namespace {

// Solves small linear fits with lsq and checks the unknowns, the sums left in the workspace and
// the printed text. The fixture holds the matrices: a test fills a and b, calls solve and reads
// the answer through q. One test compares lsq bit for bit with literal_lsq, which spells out the
// transpose and both products; others use inputs whose answer is known beforehand. The literal
// work matrices are shared and overwritten by each literal solve, so they must be compared before
// the next one.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double INF = std::numeric_limits<double>::infinity();
// A fit of cnt harmonics takes 4 * cnt rows; 128, the largest count here, needs 512.
constexpr int ROWS = 10000;

// The work matrices of the literal solve.
row_matrix literal_ata = dmatrix(0, 3, 0, 3);
// The transpose has a column for each row of the design matrix, so this bound has to keep up with
// ROWS.
row_matrix literal_atrans = dmatrix(0, 3, 0, 10000);
row_matrix literal_atobs = dmatrix(0, 3, 0, 1);
row_matrix literal_inverse = dmatrix(0, 3, 0, 3);
svd_workspace literal_svd;

// The solve written the literal way: A^T through transpose, both products
// through matrix_mult, every line through printf's own formatting.
void literal_lsq(double* const* a, double* const* b, double* const* unknowns, int cnt,
                 console_capture& out) {
    // The widest %lf of a double has a sign, 309 digits, a point and six decimals, 317 characters,
    // so the longest label still fits.
    char line[512];
    auto print = [&line, &out](int length) {
        out.console().text(line, static_cast<std::size_t>(length));
    };

    const int num_n = 4 * cnt;
    print(std::snprintf(line, sizeof line, "cnt = %d\n", cnt));
    transpose(num_n, 3, a, literal_atrans);
    // The texts are compared whole, so the order of printing counts: A^T b comes out before A^T A.
    matrix_mult(3, num_n, 1, literal_atrans, b, literal_atobs);
    for (int i = 0; i < 3; ++i)
        print(std::snprintf(line, sizeof line, "atobs[i][j] = %lf\n", literal_atobs[i][0]));
    matrix_mult(3, num_n, 3, literal_atrans, a, literal_ata);
    // svdcmp replaces its input with the inverse, so it gets a copy; literal_ata is still needed
    // for printing and for the caller's comparison.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) literal_inverse[i][j] = literal_ata[i][j];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            print(std::snprintf(line, sizeof line, "ata[i][j] = %lf\n", literal_ata[i][j]));
    // The decomposition writes lines of its own to the trace, between the ata and the atainverse
    // lines.
    svdcmp(literal_inverse, 3, 3, literal_svd, out.trace());
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            print(std::snprintf(line, sizeof line, "atainverse[i][j] = %lf\n", literal_inverse[i][j]));
    matrix_mult(3, 3, 1, literal_inverse, literal_atobs, unknowns);
    // Values strictly inside the limit become positive zero: -5e-7 and -0.0 both give 0.0, while
    // 1e-6 stays. A NaN fails the comparison and is kept.
    for (int i = 0; i < 3; ++i)
        if (std::fabs(unknowns[i][0]) < 1e-6) unknowns[i][0] = 0.0;
}

// A candidate with harmonics that fall off like a real contour's.
struct candidate {
    std::vector<double> a, b, c, d;
    // Coefficient k is normal with standard deviation 10 / (k + 1): 10 for the first, 5 for the
    // second, about 0.08 for the 128th. The same seed and count give the same candidate.
    candidate(int cnt, unsigned seed) {
        std::mt19937_64 random(seed);
        std::normal_distribution<double> normal(0.0, 1.0);
        for (auto* v : {&a, &b, &c, &d}) {
            v->resize(static_cast<std::size_t>(cnt));
            for (int k = 0; k < cnt; ++k) (*v)[static_cast<std::size_t>(k)] = normal(random) * 10.0 / (k + 1);
        }
    }
};

// GoogleTest builds a new fixture object for each test, so matrices and workspace don't carry over
// between tests, though they do between solves within one.
class lsq_solve : public ::testing::Test {
protected:
    // Returns the text the solve printed; the solution itself stays in unknowns until the next
    // solve.
    std::string solve(int cnt) {
        console_capture out;
        lsq(a, b, unknowns, cnt, ws, out.trace());
        return out.text();
    }
    double q(int i) const { return unknowns[i][0]; }
    // A solve of cnt harmonics reads 4 * cnt rows, so pass that many: 4 before solve(1), 512
    // before solve(128).
    void clear(int rows) {
        for (int r = 0; r < rows; ++r) a[r][0] = a[r][1] = a[r][2] = b[r][0] = 0.0;
    }
    // The design matrix and the prediction at (s, theta, delta) of `c`.
    void model(const candidate& c, int cnt, double s, double theta, double delta) {
        // The parameters are kept in the fixture because the allocation test builds its matrices
        // again at the same point.
        current = {s, theta, delta};
        amatrix(a, c.a.data(), c.b.data(), c.c.data(), c.d.data(), cnt, current, nullptr);
        bmatcan(b, c.a.data(), c.b.data(), c.c.data(), c.d.data(), cnt, current);
    }

    row_matrix a = dmatrix(0, ROWS, 0, 3);
    row_matrix b = dmatrix(0, ROWS, 0, 3);
    row_matrix unknowns = dmatrix(0, 4, 0, 1);
    lsq_workspace ws;
    similarity_parameters current;
};

// Design matrices and observations with entries of wide magnitude, both
// zeros and, from trial NON_FINITE_TRIALS on, infinities and the hardware's
// own (negative) NaN; NaNs of both signs meeting in one operation would
// leave the result's sign to the compiler's operand order.
void expect_lsq_matches_literal_lsq(double* const* a, double* const* b, double* const* unknowns,
                                    lsq_workspace& ws) {
    constexpr int TRIALS = 80;
    // Trials 56 to 79 mix in infinities and NaN; the earlier ones stay finite.
    constexpr int NON_FINITE_TRIALS = 56;
    std::mt19937_64 random(99);
    std::uniform_real_distribution<double> mantissa(-1.0, 1.0);
    std::uniform_int_distribution<int> exponent(-9, 9);
    std::uniform_int_distribution<int> special(0, 99);
    std::uniform_int_distribution<int> count(0, 128);
    // The literal solve gets its own result, so that both solutions are there to compare at the
    // end of a trial.
    row_matrix literal_unknowns = dmatrix(0, 4, 0, 1);
    for (int trial = 0; trial < TRIALS; ++trial) {
        SCOPED_TRACE(trial);
        const bool non_finite = trial >= NON_FINITE_TRIALS;
        // The first two trials pin the smallest counts. With no harmonics nothing is filled in and
        // the sums run over no rows.
        const int cnt = trial == 0 ? 0 : trial == 1 ? 1 : count(random);
        // Of 100 picks, four give -0.0 and two 0.0. Picks 6, 7 and 8 give the non-finite values in
        // the late trials and fall through to an ordinary number in the others.
        auto value = [&]() {
            const int pick = special(random);
            if (pick < 4) return -0.0;
            if (pick < 6) return 0.0;
            if (non_finite && pick == 6) return INF;
            if (non_finite && pick == 7) return -INF;
            if (non_finite && pick == 8) return -NaN;
            return mantissa(random) * std::pow(10.0, exponent(random));
        };
        for (int r = 0; r < 4 * cnt; ++r) {
            for (int j = 0; j < 3; ++j) a[r][j] = value();
            b[r][0] = value();
        }
        std::string fast;
        {
            console_capture out;
            lsq(a, b, unknowns, cnt, ws, out.trace());
            fast = out.text();
        }
        std::string literal;
        {
            console_capture out;
            // The literal solve reads the same a and b after lsq has run, so the comparison relies
            // on lsq leaving its inputs unchanged.
            literal_lsq(a, b, literal_unknowns, cnt, out);
            literal = out.text();
        }
        // The text has six decimals, so a sum of 1e-9 prints as 0.000000; the bit comparisons
        // below catch what it hides.
        EXPECT_EQ(fast, literal);
        for (int i = 0; i < 3; ++i) {
            EXPECT_TRUE(same_bits(ws.atobs[i][0], literal_atobs[i][0])) << "atobs " << i;
            for (int j = 0; j < 3; ++j)
                EXPECT_TRUE(same_bits(ws.ata[i][j], literal_ata[i][j])) << "ata " << i << "," << j;
            EXPECT_TRUE(same_bits(unknowns[i][0], literal_unknowns[i][0])) << "unknown " << i;
        }
    }
}

TEST_F(lsq_solve, direct_normal_equations_match_the_literal_transpose_and_products_bit_for_bit) {
    expect_lsq_matches_literal_lsq(a, b, unknowns, ws);
}

struct transform {
    double s, theta, delta;
};

TEST_F(lsq_solve, map_harmonics_equal_to_the_prediction_give_the_scale_and_no_rotation_or_shift) {
    const transform cases[] = {{1.7, 0.4, -0.3}, {0.5, -2.0, 1.0}, {3.0, 0.0, 0.0}, {-1.2, 1.0, 0.5}};
    for (const transform& t : cases) {
        SCOPED_TRACE(::testing::Message() << t.s << " " << t.theta << " " << t.delta);
        const int cnt = 128;
        candidate c(cnt, 5);
        // The observations are the model's own prediction at the point where the design matrix is
        // taken, so the exact solution is (s, 0, 0), for the first case (1.7, 0, 0).
        model(c, cnt, t.s, t.theta, t.delta);
        std::vector<double> before(4 * cnt);
        for (int r = 0; r < 4 * cnt; ++r) before[r] = b[r][0];

        solve(cnt);
        EXPECT_TRUE(near_relative(q(0), t.s, 1e-12));
        // Exact zero can be demanded because the clean-up turns a rounding residue below 1e-6 into
        // positive zero.
        EXPECT_TRUE(same_bits(q(1), 0.0)) << q(1);
        EXPECT_TRUE(same_bits(q(2), 0.0)) << q(2);
        // The observations are reused to score the pair afterwards.
        for (int r = 0; r < 4 * cnt; ++r) ASSERT_TRUE(same_bits(b[r][0], before[r])) << "row " << r;
    }
}

TEST_F(lsq_solve, at_scale_zero_only_the_one_parameter_scale_fit_remains) {
    const int cnt = 16;
    candidate c(cnt, 11);
    // Just the design matrix is kept from this call; the loop below replaces the prediction with
    // random observations.
    model(c, cnt, 0.0, 0.3, 0.2);
    std::mt19937_64 random(3);
    std::normal_distribution<double> normal(0.0, 2.0);
    // A fit of one column has the closed form sum(a * b) / sum(a * a). A column (1, 2) with
    // observations (3, 4) would give 11 / 5 = 2.2.
    double cross = 0;
    double squares = 0;
    for (int r = 0; r < 4 * cnt; ++r) {
        b[r][0] = normal(random);
        cross += a[r][0] * b[r][0];
        squares += a[r][0] * a[r][0];
    }
    solve(cnt);
    EXPECT_TRUE(near_relative(q(0), cross / squares, 1e-12));
    EXPECT_TRUE(same_bits(q(1), 0.0));
    EXPECT_TRUE(same_bits(q(2), 0.0));
}

TEST_F(lsq_solve, the_solution_leaves_a_residual_orthogonal_to_the_design_columns) {
    const int cnt = 20;
    // The seed has to give components of at least 1e-6, since a cleared one would leave part of
    // the residual along the columns.
    std::mt19937_64 random(17);
    std::normal_distribution<double> normal(0.0, 1.0);
    for (int r = 0; r < 4 * cnt; ++r) {
        for (int j = 0; j < 3; ++j) a[r][j] = normal(random);
        b[r][0] = normal(random);
    }
    solve(cnt);
    // At the least-squares solution A^T (b - A q) is zero. Rounding leaves a little, so the limit
    // grows with the summed sizes of the terms rather than being a fixed number.
    for (int j = 0; j < 3; ++j) {
        double along = 0;
        double size = 0;
        for (int r = 0; r < 4 * cnt; ++r) {
            const double residual = b[r][0] - (a[r][0] * q(0) + a[r][1] * q(1) + a[r][2] * q(2));
            along += a[r][j] * residual;
            size += std::fabs(a[r][j] * b[r][0]);
        }
        EXPECT_LT(std::fabs(along), 1e-12 * size) << "column " << j;
    }
}

// With A^T A the identity the solution is A^T b itself, so each component
// reaches the clean-up exactly as written.
TEST_F(lsq_solve, clears_components_strictly_below_one_millionth) {
    struct cleanup_case {
        double given[3];
        double expected[3];
    };
    const cleanup_case cases[] = {
        {{5e-7, -5e-7, 2e-6}, {0.0, 0.0, 2e-6}},
        {{1e-6, -1e-6, 0.25}, {1e-6, -1e-6, 0.25}},
        {{9.99999e-7, -0.0, -3.0}, {0.0, 0.0, -3.0}},
    };
    for (const cleanup_case& c : cases) {
        clear(4);
        for (int i = 0; i < 3; ++i) {
            // Ones on the diagonal of the first three rows and a zero fourth row make A^T A the
            // identity and A^T b the given components.
            a[i][i] = 1.0;
            b[i][0] = c.given[i];
        }
        solve(1);
        for (int i = 0; i < 3; ++i) EXPECT_TRUE(same_bits(q(i), c.expected[i])) << "component " << i;
    }
    clear(4);
    for (int i = 0; i < 3; ++i) a[i][i] = 1.0;
    // A NaN must come through the clean-up rather than be taken for a tiny value and cleared.
    b[0][0] = NaN;
    solve(1);
    EXPECT_TRUE(std::isnan(q(0)));
}

TEST_F(lsq_solve, prints_the_products_the_decomposition_and_the_inverse_in_order) {
    clear(4);
    for (int i = 0; i < 3; ++i) a[i][i] = 1.0;
    b[0][0] = 0.5;
    b[1][0] = 2.0;
    b[2][0] = -1.25;
    b[3][0] = 9.0;  // meets a zero row of the design matrix
    std::string expected = "cnt = 1\n"
                           "atobs[i][j] = 0.500000\n"
                           "atobs[i][j] = 2.000000\n"
                           "atobs[i][j] = -1.250000\n";
    const char* identity[9] = {"1.000000", "0.000000", "0.000000", "0.000000", "1.000000",
                               "0.000000", "0.000000", "0.000000", "1.000000"};
    for (const char* v : identity) expected += std::string("ata[i][j] = ") + v + "\n";
    // The decomposition's lines number the entries from 1: e = 5 gives sor=2 and oszlop=3.
    for (const char* label : {"a=", "atainv="})
        for (int e = 0; e < 9; ++e)
            expected += std::string(label) + identity[e] + " sor=" + std::to_string(e / 3 + 1) +
                        " oszlop=" + std::to_string(e % 3 + 1) + "\n";
    for (const char* v : identity) expected += std::string("atainverse[i][j] = ") + v + "\n";
    // The solve runs inside this check, so it has to come before the reads of q below.
    EXPECT_EQ(solve(1), expected);
    EXPECT_EQ(q(0), 0.5);
    EXPECT_EQ(q(1), 2.0);
    EXPECT_EQ(q(2), -1.25);
}

TEST_F(lsq_solve, counts_harmonics_in_its_first_line_and_uses_four_rows_for_each) {
    clear(512);
    a[0][0] = 1.0;
    a[1][1] = 1.0;
    // Row 511 is the last of the 4 * 128 rows, so a solve that stopped short would miss it. It
    // adds 2 * 3 = 6 to A^T b and 2 * 2 = 4 to A^T A, hence q(2) = 6 / 4 = 1.5.
    a[511][2] = 2.0;
    b[511][0] = 3.0;
    const std::string text = solve(128);
    // Searching backwards from position 0 can match at the start alone, so this tests a prefix.
    EXPECT_EQ(text.rfind("cnt = 128\natobs[i][j] = 0.000000\natobs[i][j] = 0.000000\n"
                         "atobs[i][j] = 6.000000\n",
                         0),
              0u)
        << text;
    EXPECT_EQ(q(2), 1.5);
}

TEST_F(lsq_solve, refinement_iterations_allocate_nothing) {
    const int cnt = 128;
    candidate c(cnt, 23);
    model(c, cnt, 1.1, 0.2, 0.1);
    console_capture quiet;
    // One solve before the count is read keeps whatever a first call may allocate out of the
    // comparison.
    lsq(a, b, unknowns, cnt, ws, quiet.trace());
    const long before = allocation_count.load();
    // Each pass rebuilds the design matrix, solves, and then writes a new prediction over the
    // observations, which the next solve reads.
    for (int iteration = 0; iteration < 50; ++iteration) {
        amatrix(a, c.a.data(), c.b.data(), c.c.data(), c.d.data(), cnt, current, quiet.trace());
        lsq(a, b, unknowns, cnt, ws, quiet.trace());
        bmatcan(b, c.a.data(), c.b.data(), c.c.data(), c.d.data(), cnt, current);
    }
    EXPECT_EQ(allocation_count.load(), before);
}

}  // namespace
