// The harmonic similarity model: the design columns against the prediction,
// and the transforms whose effect on the harmonics is known.
#include "estimate/similarity_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "common/console_capture.h"
#include "common/double_bits.h"
#include "matrix/matrix.h"
#include "literal/literal_amatrix.h"

using namespace fdmatch;
using namespace fdmatch_literal;

namespace {

constexpr double PI = 3.141592653589793;
// Marks entries that have not been written. It cannot be mistaken for a result of model_case: with
// coefficients up to 3, an entry stays within 12 * |s| * n, which is 468 for the largest case
// here. It is an exact double, so == finds it reliably.
constexpr double SENTINEL = -12345.0;

// A candidate's harmonics, and the model's three matrices for it.
struct model_case {
    std::vector<double> a, b, c, d;
    int cnt;
    // Room for 16 harmonics at four rows each; the largest case here uses 12. The design needs
    // three columns and the prediction one, so the spare ones show writes that go too far.
    row_matrix prediction = dmatrix(0, 64, 0, 4);
    row_matrix design = dmatrix(0, 64, 0, 4);

    // The same count and seed give the same candidate, which the tests that compare two cases
    // depend on. Each vector is drawn whole before the next, so cases of different counts do not
    // hold the same harmonics.
    explicit model_case(int count, unsigned seed = 7) : cnt(count) {
        std::mt19937_64 random(seed);
        std::uniform_real_distribution<double> coefficient(-3.0, 3.0);
        for (auto* v : {&a, &b, &c, &d}) {
            v->resize(static_cast<std::size_t>(count));
            for (double& x : *v) x = coefficient(random);
        }
        for (int i = 0; i < 64; ++i)
            for (int j = 0; j < 4; ++j) prediction[i][j] = design[i][j] = SENTINEL;
    }

    // Both matrices come from the same parameters, so their rows can be compared directly. The
    // braces fill scale, rotation and phase shift in that order. A second call overwrites the same
    // rows; the sentinels return only with a new case.
    void evaluate(double s, double theta, double delta) {
        const similarity_parameters p{s, theta, delta};
        bmatcan(prediction, a.data(), b.data(), c.data(), d.data(), cnt, p);
        amatrix(design, a.data(), b.data(), c.data(), d.data(), cnt, p, nullptr);
    }
    // Coefficient 0 to 3 selects a to d, in the order of the four rows that harmonic k takes up
    // from row 4 * k.
    double candidate(int k, int coefficient) const {
        const std::vector<double>* v[] = {&a, &b, &c, &d};
        return (*v[coefficient])[static_cast<std::size_t>(k)];
    }
    double p(int row) const { return prediction[row][0]; }
};

struct parameters {
    double s, theta, delta;
};

// Column 0 is the sum the prediction scales, so that identity is exact; the
// derivative columns are formed from their own terms and agree to rounding.
TEST(amatrix, design_columns_are_the_derivatives_of_the_prediction) {
    // Besides ordinary values, these cover scale zero, a negative scale, a quarter turn and a
    // half-period shift, where terms vanish or change sign.
    const parameters cases[] = {
        {1, 0, 0},     {2, 0, 0},      {0.7, 0.3, -1.1}, {1.3, PI / 2, 0}, {1, 0, PI},
        {0, 0.4, 0.2}, {-0.5, 4.0, 2.5}, {3.25, -5.9, 6.1}, {1e-3, 1.0, -0.01},
    };
    for (const parameters& q : cases) {
        SCOPED_TRACE(::testing::Message() << q.s << " " << q.theta << " " << q.delta);
        model_case m(12);
        m.evaluate(q.s, q.theta, q.delta);
        for (int k = 0; k < m.cnt; ++k) {
            const double n = k + 1;
            const int r = 4 * k;
            // The sum of the four absolute coefficients bounds any entry at scale 1, since each is
            // multiplied by sines and cosines of at most 1.
            double size = 0;
            for (int e = 0; e < 4; ++e) size += std::fabs(m.candidate(k, e));
            // Rounding grows with the terms: by |s| in both derivative columns and by n in the
            // phase column. The floor of 1 keeps the tolerance from shrinking to nothing at scale
            // zero.
            const double tolerance = 1e-14 * size * std::fmax(1.0, std::fabs(q.s)) * n;
            // Turning mixes x and y rows: the derivative of a's row is minus c's prediction, and
            // that of c's row is a's prediction.
            const double col1[4] = {-m.p(r + 2), -m.p(r + 3), m.p(r), m.p(r + 1)};
            // Shifting the start mixes the cosine and sine rows of one coordinate, with a factor n
            // because harmonic n turns n times as fast: a's row gives n times b's, and b's gives
            // -n times a's.
            const double col2[4] = {n * m.p(r + 1), -n * m.p(r), n * m.p(r + 3), -n * m.p(r + 2)};
            for (int e = 0; e < 4; ++e) {
                EXPECT_TRUE(same_bits(m.design[r + e][0] * q.s, m.p(r + e))) << "row " << r + e;
                EXPECT_NEAR(m.design[r + e][1], col1[e], tolerance) << "row " << r + e;
                EXPECT_NEAR(m.design[r + e][2], col2[e], tolerance) << "row " << r + e;
            }
        }
    }
}

// The derivative columns against the prediction's central differences in
// scale, rotation and phase shift: a sign, a factor n or a swapped row in a
// column shows as a difference of the size of the entry itself.
TEST(amatrix, design_columns_agree_with_central_differences_of_the_prediction) {
    const parameters cases[] = {
        {1, 0, 0}, {2, 0, 0}, {0.7, 0.3, -1.1}, {1.3, PI / 2, 0}, {-0.5, 4.0, 2.5}, {3.25, -5.9, 6.1},
    };
    // A compromise between two errors: the central difference is off by the order of H squared,
    // 1e-12, while rounding divided by 2 * H adds about 1e-10. A much smaller step would make the
    // second one dominate.
    constexpr double H = 1e-6;
    for (const parameters& q : cases) {
        SCOPED_TRACE(::testing::Message() << q.s << " " << q.theta << " " << q.delta);
        model_case m(8);
        m.evaluate(q.s, q.theta, q.delta);
        // Each step moves one parameter, and its index is the design column that holds the
        // derivative in that parameter.
        const parameters steps[3] = {{H, 0, 0}, {0, H, 0}, {0, 0, H}};
        for (int column = 0; column < 3; ++column) {
            const parameters& h = steps[column];
            // The default seed gives both the same eight harmonics as m, so the difference comes
            // from the parameter step alone.
            model_case up(8), down(8);
            up.evaluate(q.s + h.s, q.theta + h.theta, q.delta + h.delta);
            down.evaluate(q.s - h.s, q.theta - h.theta, q.delta - h.delta);
            for (int r = 0; r < 4 * m.cnt; ++r) {
                // Integer division on purpose: rows 0 to 3 belong to harmonic 1, rows 4 to 7 to
                // harmonic 2.
                const double n = r / 4 + 1;
                const double difference = (up.p(r) - down.p(r)) / (2 * H);
                // The 12 is four coefficients of at most 3. For harmonic 8 at scale 3.25 this
                // allows about 2.5e-3, still small beside a typical entry.
                const double tolerance = 1e-6 * n * n * std::fmax(1.0, std::fabs(q.s)) * 12.0;
                EXPECT_NEAR(m.design[r][column], difference, tolerance)
                    << "row " << r << " column " << column;
            }
        }
    }
}

TEST(bmatcan, a_quarter_turn_carries_x_onto_y) {
    model_case m(5);
    m.evaluate(1, PI / 2, 0);
    for (int k = 0; k < m.cnt; ++k) {
        // With cosine 0 and sine 1 the x rows become minus the y coefficients and the y rows
        // become the x coefficients. The cosine of the rounded PI / 2 is about 6e-17 and not 0,
        // hence a tolerance instead of equality.
        const double expected[4] = {-m.c[k], -m.d[k], m.a[k], m.b[k]};
        for (int e = 0; e < 4; ++e) EXPECT_NEAR(m.p(4 * k + e), expected[e], 1e-15);
    }
}

TEST(bmatcan, a_half_period_shift_turns_odd_harmonics_over_and_leaves_even_ones) {
    model_case m(4);
    // The cosine of n * PI alternates between -1 and 1. The sine is not quite zero, about 5e-16 in
    // size for n = 4, and the tolerance below has to cover it.
    m.evaluate(1, 0, PI);
    for (int k = 0; k < m.cnt; ++k) {
        // Harmonic number n = k + 1: odd n changes sign.
        const double sign = k % 2 == 0 ? -1.0 : 1.0;
        for (int e = 0; e < 4; ++e)
            EXPECT_NEAR(m.p(4 * k + e), sign * m.candidate(k, e), 1e-14) << "harmonic " << k + 1;
    }
}

TEST(bmatcan, scale_zero_predicts_nothing_and_keeps_the_rotated_candidate_in_column_zero) {
    model_case m(5);
    m.evaluate(0, 0.8, -0.4);
    // The same candidate and angles at scale 1. Column 0 does not contain the scale, so its bits
    // have to match those at scale 0.
    model_case unit(5);
    unit.evaluate(1, 0.8, -0.4);
    for (int r = 0; r < 4 * m.cnt; ++r) {
        // Equality also accepts -0.0, which a product of zero and a negative sum gives.
        EXPECT_EQ(m.p(r), 0.0);
        EXPECT_EQ(m.design[r][1], 0.0);
        EXPECT_EQ(m.design[r][2], 0.0);
        EXPECT_TRUE(same_bits(m.design[r][0], unit.design[r][0]));
    }
}

TEST(bmatcan, whole_turns_of_rotation_and_of_the_harmonic_phase_change_nothing) {
    model_case base(6);
    base.evaluate(1.4, 0.6, 0.35);
    model_case turned(6);
    turned.evaluate(1.4, 0.6 + 2 * PI, 0.35);
    for (int r = 0; r < 4 * base.cnt; ++r) EXPECT_NEAR(turned.p(r), base.p(r), 1e-13);
    for (int n = 1; n <= 6; ++n) {
        model_case shifted(6);
        // A shift of 2 pi / n is one whole turn for harmonic n but not for every other one, so
        // only that block is compared: for n = 3, rows 8 to 11.
        shifted.evaluate(1.4, 0.6, 0.35 + 2 * PI / n);
        for (int e = 0; e < 4; ++e)
            EXPECT_NEAR(shifted.p(4 * (n - 1) + e), base.p(4 * (n - 1) + e), 1e-13) << "harmonic " << n;
    }
}

TEST(amatrix, prints_the_parameters_and_writes_nothing_for_no_harmonics) {
    model_case m(3);
    const similarity_parameters p{1.5, -0.25, 3.0};
    console_capture out;
    // A count of 0 although the vectors hold three harmonics: the two lines of text must not
    // depend on there being any rows to compute.
    amatrix(m.design, m.a.data(), m.b.data(), m.c.data(), m.d.data(), 0, p, out.trace());
    bmatcan(m.prediction, m.a.data(), m.b.data(), m.c.data(), m.d.data(), 0, p);
    EXPECT_EQ(out.text(),
              "updated values ina scale = 1.500000 theta=-0.250000 phaseshift=3.000000\n"
              "cos teta0=0.968912\n");
    for (int i = 0; i < 64; ++i)
        for (int j = 0; j < 4; ++j) {
            EXPECT_EQ(m.design[i][j], SENTINEL);
            EXPECT_EQ(m.prediction[i][j], SENTINEL);
        }
}

TEST(amatrix, writes_only_the_three_columns_of_its_rows) {
    model_case m(3);
    m.evaluate(1.1, 0.2, 0.3);
    for (int i = 0; i < 64; ++i)
        for (int j = 0; j < 4; ++j) {
            // Three harmonics make 12 rows. Comparing against the negated flag checks both ways:
            // an entry that should be written but still holds the sentinel fails, and so does one
            // written out of place.
            const bool written_design = i < 12 && j < 3;
            const bool written_prediction = i < 12 && j == 0;
            EXPECT_EQ(m.design[i][j] == SENTINEL, !written_design) << i << "," << j;
            EXPECT_EQ(m.prediction[i][j] == SENTINEL, !written_prediction) << i << "," << j;
        }
}

TEST(bmatmap, lays_the_map_harmonics_out_in_blocks_of_four) {
    // Numbered so that the interleaved column counts up: row i must hold i + 1, for example row 5
    // is bb[1] = 6.
    const double aa[] = {1, 5}, bb[] = {2, 6}, cc[] = {3, 7}, dd[] = {4, 8};
    // Four rows and one column more than two harmonics need, to show writes past the end or beside
    // column 0.
    row_matrix b = dmatrix(0, 12, 0, 2);
    for (int i = 0; i < 12; ++i) b[i][0] = b[i][1] = SENTINEL;
    bmatmap(b, aa, bb, cc, dd, 2);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(b[i][0], i + 1.0);
    for (int i = 8; i < 12; ++i) EXPECT_EQ(b[i][0], SENTINEL);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(b[i][1], SENTINEL);
}

// Every entry has the bits of the literal twin's design matrix, at scale
// zero and signed zeros too: the side-by-side lanes and the plain route are
// both held to those bits.
TEST(amatrix, every_entry_has_the_bits_of_the_literal_design_matrix) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> value(-50.0, 50.0);
    std::uniform_real_distribution<double> angle(-7.0, 7.0);
    row_matrix fast = dmatrix(0, 400, 0, 3);
    row_matrix plain = dmatrix(0, 400, 0, 3);
    std::vector<double> a(100), b(100), c(100), d(100);
    for (int trial = 0; trial < 200; ++trial) {
        for (int k = 0; k < 100; ++k) a[k] = value(rng), b[k] = value(rng), c[k] = value(rng), d[k] = value(rng);
        // The zeros sit at indices 3 and 5, so they take part only when the count reaches that
        // far: not in trial 0 with one harmonic, but in trial 10 with eleven.
        if (trial % 10 == 0) a[3] = -0.0, b[5] = 0.0;
        similarity_parameters p;
        p.sc0 = trial % 7 == 0 ? 0.0 : value(rng);
        p.teta0 = angle(rng);
        p.deltat0 = angle(rng);
        // Every count from 1 to 100, twice, so counts that do not fill the lanes evenly are met
        // too. Rows beyond 4 * cnt may hold values of earlier trials and are not compared.
        const int cnt = 1 + trial % 100;
        amatrix(fast, a.data(), b.data(), c.data(), d.data(), cnt, p, nullptr);
        literal_amatrix(plain, a.data(), b.data(), c.data(), d.data(), cnt, p);
        for (int r = 0; r < 4 * cnt; ++r)
            for (int col = 0; col < 3; ++col) {
                const double x = fast[r][col], y = plain[r][col];
                // Compares bytes because == would take -0.0 for 0.0 and so miss a wrong sign of
                // zero.
                ASSERT_EQ(std::memcmp(&x, &y, sizeof x), 0) << "trial " << trial << " row " << r << " column " << col;
            }
    }
}

}  // namespace
