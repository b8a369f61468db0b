// The robust fit: its solve against the design rows written out term by term,
// its score against the literal sum, and the recovery of known transforms.
#include "estimate/robust_fit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <random>

#include "common/allocation_count.h"
#include "tools/outline_shapes.h"

using namespace fdmatch;

namespace {

using namespace outline_shapes;

// The model's prediction and design rows of harmonic index k, written from
// the model's tables term by term.
void design_rows(const harmonic_type& h, int k, double s, double theta, double delta,
                 double pred[4], double col[4][3]) {
    const double a = h.a[k], b = h.b[k], c = h.c[k], d = h.d[k];
    // Harmonic numbers start at 1 while the arrays start at 0: index 0 is turned by delta once,
    // index 4 by 5 * delta.
    const double n = k + 1;
    const double C = std::cos(theta), S = std::sin(theta);
    const double Cn = std::cos(n * delta), Sn = std::sin(n * delta);
    // The prediction at scale 1. The prediction is linear in s, so these sums are also its
    // derivative in s, and they stay meaningful at s = 0, where dividing pred by s would not.
    const double unscaled[4] = {
        a * C * Cn + b * C * Sn - c * S * Cn - d * S * Sn,
        b * C * Cn - a * C * Sn - d * S * Cn + c * S * Sn,
        c * C * Cn + d * C * Sn + a * S * Cn + b * S * Sn,
        d * C * Cn - c * C * Sn + b * S * Cn - a * S * Sn,
    };
    // Derivative of s * unscaled in theta: each C becomes -S and each S becomes C. Row 0 comes out
    // as minus the prediction of row 2, and row 2 as the prediction of row 0.
    const double rotation[4] = {
        -s * a * S * Cn - s * b * S * Sn - s * c * C * Cn - s * d * C * Sn,
        -s * b * S * Cn + s * a * S * Sn - s * d * C * Cn + s * c * C * Sn,
        -s * c * S * Cn - s * d * S * Sn + s * a * C * Cn + s * b * C * Sn,
        -s * d * S * Cn + s * c * S * Sn + s * b * C * Cn - s * a * C * Sn,
    };
    // Derivative in delta: each Cn becomes -n * Sn and each Sn becomes n * Cn, so row 0 is n times
    // the prediction of row 1.
    const double phase[4] = {
        -n * s * a * C * Sn + n * s * b * C * Cn + n * s * c * S * Sn - n * s * d * S * Cn,
        -n * s * b * C * Sn - n * s * a * C * Cn + n * s * d * S * Sn + n * s * c * S * Cn,
        -n * s * c * C * Sn + n * s * d * C * Cn - n * s * a * S * Sn + n * s * b * S * Cn,
        -n * s * d * C * Sn - n * s * c * C * Cn - n * s * b * S * Sn - n * s * a * S * Cn,
    };
    for (int r = 0; r < 4; ++r) {
        pred[r] = unscaled[r] * s;
        // Left without the factor s, so that pred is exactly s times this column. That is why the
        // solve returns the scale itself in q[0] and not a change to it.
        col[r][0] = unscaled[r];
        col[r][1] = rotation[r];
        col[r][2] = phase[r];
    }
}

// Row r of harmonic index k, with r from 0 to 3 for a, b, c, d: the same row order as design_rows,
// which the sums below rely on when they pair the two.
double observed(const harmonic_type& h, int k, int r) {
    const double* rows[4] = {h.a, h.b, h.c, h.d};
    return rows[r][k];
}

// The normal equations summed over the design rows and solved by Cramer's
// rule.
void literal_solve(const harmonic_type& cand, const harmonic_type& map, int count, double s,
                   double theta, double delta, double q[3]) {
    double ata[3][3] = {};
    double atb[3] = {};
    for (int k = 0; k < count; ++k) {
        double pred[4], col[4][3];
        design_rows(cand, k, s, theta, delta, pred, col);
        for (int r = 0; r < 4; ++r)
            for (int i = 0; i < 3; ++i) {
                // The right side takes the observation itself, not the observation minus the
                // prediction. The part that the current scale already explains therefore lands in
                // q[0], and only q[1] and q[2] are corrections to the angles.
                atb[i] += col[r][i] * observed(map, k, r);
                for (int j = 0; j < 3; ++j) ata[i][j] += col[r][i] * col[r][j];
            }
    }
    // Expansion along the first row. It reads all nine entries, so the symmetric matrix is summed
    // in full above and not just one triangle.
    auto det3 = [](double m[3][3]) {
        return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
               m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
               m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    };
    // The caller has to keep this away from zero. At s = 0 the rotation and phase columns vanish;
    // with a single harmonic that traces a circle, turning and shifting the start are the same
    // motion, and those two columns become parallel.
    const double det = det3(ata);
    for (int i = 0; i < 3; ++i) {
        double m[3][3];
        // Cramer's rule: column i gives way to the right side. For i = 1 the matrix has columns 0
        // and 2 of ata with atb between them. A fresh m for each i leaves ata whole for the next
        // one.
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) m[r][c] = c == i ? atb[r] : ata[r][c];
        q[i] = det3(m) / det;
    }
}

// Squared misfit over the squared size of the map's harmonics: 0 for an exact fit, 1 when the
// prediction is zero throughout. The map needs a nonzero harmonic, or the division is by zero.
double literal_score(const harmonic_type& cand, const harmonic_type& map, int count, double s,
                     double theta, double delta) {
    double residual = 0, total = 0;
    for (int k = 0; k < count; ++k) {
        double pred[4], col[4][3];
        design_rows(cand, k, s, theta, delta, pred, col);
        for (int r = 0; r < 4; ++r) {
            const double o = observed(map, k, r);
            residual += (o - pred[r]) * (o - pred[r]);
            total += o * o;
        }
    }
    return residual / total;
}

// Fills the first `count` entries and leaves those behind them as they were. The bound falls as 1
// / (k + 1), so index 3 lies within 0.25 of zero. A fixed seed makes every run draw the same
// values.
void random_harmonics(std::mt19937_64& rng, int count, harmonic_type& h) {
    std::uniform_real_distribution<double> u(-1, 1);
    for (int k = 0; k < count; ++k) {
        const double fall = 1.0 / (k + 1);
        h.a[k] = u(rng) * fall;
        h.b[k] = u(rng) * fall;
        h.c[k] = u(rng) * fall;
        h.d[k] = u(rng) * fall;
    }
}

// The map harmonics the model predicts from `cand` at (s, theta, delta).
void predicted(const harmonic_type& cand, int count, double s, double theta, double delta,
               harmonic_type& map) {
    // design_rows fills both of its outputs; the columns are dropped here. Entries of `map` from
    // `count` on are not touched.
    for (int k = 0; k < count; ++k) {
        double pred[4], col[4][3];
        design_rows(cand, k, s, theta, delta, pred, col);
        map.a[k] = pred[0];
        map.b[k] = pred[1];
        map.c[k] = pred[2];
        map.d[k] = pred[3];
    }
}

// Shared by the tests below, each of which fills what it uses first. A smaller count leaves older
// values behind its end, so the count given to describe_harmonics must be the one the arrays were
// filled with.
harmonic_type cand_h, map_h;
harmonic_descriptor cand_d, map_d;
poly_type map_polygon, cand_polygon;

TEST(robust_fit, solve_equals_the_normal_equations_of_the_design_rows) {
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> u(-3, 3);
    for (int trial = 0; trial < 200; ++trial) {
        // Runs through 1 to 40 five times. Trial 40 goes back to one harmonic while entries 1 to
        // 39 still hold the values of trial 39, so reading past the count would show as a
        // difference.
        const int count = 1 + trial % 40;
        random_harmonics(rng, count, cand_h);
        random_harmonics(rng, count, map_h);
        describe_harmonics(cand_h, count, cand_d);
        describe_harmonics(map_h, count, map_d);
        // The scale stays at 0.2 or above: near zero the rotation and phase columns vanish and the
        // normal equations lose their solution.
        const double s = 0.2 + std::fabs(u(rng)), theta = u(rng), delta = u(rng);
        double q[3], expected[3];
        gauss_newton_solve(cand_d, map_d, s, theta, delta, q);
        literal_solve(cand_h, map_h, count, s, theta, delta, expected);
        // The tolerance is absolute for small values and relative for large ones: 1e-8 around an
        // expected 0, 1e-7 around an expected 9.
        for (int i = 0; i < 3; ++i)
            ASSERT_NEAR(q[i], expected[i], 1e-8 * (1 + std::fabs(expected[i]))) << trial << " " << i;
        ASSERT_NEAR(robust_score(cand_d, map_d, s, theta, delta),
                    literal_score(cand_h, map_h, count, s, theta, delta), 1e-12)
            << trial;
    }
}

TEST(robust_fit, exact_data_solves_to_the_current_scale_with_no_correction) {
    std::mt19937_64 rng(11);
    random_harmonics(rng, 32, cand_h);
    // The map is now exactly 1.7 times the design's column 0 at these parameters, so (1.7, 0, 0)
    // solves the least squares problem with no residual.
    predicted(cand_h, 32, 1.7, 2.5, -1.2, map_h);
    describe_harmonics(cand_h, 32, cand_d);
    describe_harmonics(map_h, 32, map_d);
    double q[3];
    gauss_newton_solve(cand_d, map_d, 1.7, 2.5, -1.2, q);
    EXPECT_NEAR(q[0], 1.7, 1e-13);
    EXPECT_NEAR(q[1], 0, 1e-13);
    EXPECT_NEAR(q[2], 0, 1e-13);
}

TEST(robust_fit, recovers_known_transforms_of_random_harmonics_in_every_quadrant) {
    std::mt19937_64 rng(3);
    std::uniform_real_distribution<double> angle(-pi, pi), scale(0.3, 3);
    for (int trial = 0; trial < 100; ++trial) {
        // With 32 harmonics the answer is unique. Adding pi to both angles leaves the odd
        // harmonics alone but changes the sign of the even ones, so the even ones tell the two
        // apart.
        random_harmonics(rng, 32, cand_h);
        const double s = scale(rng), theta = angle(rng), delta = angle(rng);
        predicted(cand_h, 32, s, theta, delta, map_h);
        describe_harmonics(cand_h, 32, cand_d);
        describe_harmonics(map_h, 32, map_d);
        // The fit gets no starting values, so it has to find the right quadrant of both angles
        // from the harmonics alone.
        const robust_fit_result fit = robust_fit(cand_d, map_d);
        ASSERT_NEAR(fit.scale, s, 1e-10 * s) << trial;
        // Compared as angles: a true value just above -pi and a fitted one just below pi differ by
        // nearly 2 pi, which wraps to nearly 0.
        ASSERT_NEAR(wrap_angle(fit.rotation - theta), 0, 1e-10) << trial;
        ASSERT_NEAR(wrap_angle(fit.phase_shift - delta), 0, 1e-10) << trial;
        ASSERT_LT(fit.score, 1e-20) << trial;
        ASSERT_GT(fit.rotation, -pi);
        ASSERT_LE(fit.rotation, pi);
    }
}

// One row of the table below: an outline, how far along it the candidate starts, and how closely
// the fit can then be expected to agree.
struct outline_case {
    const char* name;
    std::vector<xy> outline;
    int vertices_later;
    int samples_later;  // the start shift in samples of 256
    int order;          // rotational symmetry of the outline
    // A start shift by a symmetry of the outline gives the same samples,
    // turned; any other shift samples the path at other places, and the
    // resampled contours differ a little (each contour's last gap is twice
    // the others, where it closes).
    double angle_tolerance;
    // Upper bound on the fit's score. It is looser for the shifts that are no symmetry of the
    // outline, since there even the right transform leaves a residual.
    double score_below;
};

TEST(robust_fit, recovers_rotation_scale_and_start_shift_of_symmetric_outlines) {
    // The square's side of 1 gives 64 samples a side; the star's ten equal
    // edges give 25.6 samples each.
    const outline_case cases[] = {
        {"square", square(1), 1, 64, 4, 1e-9, 1e-18},
        {"square", square(1), 3, 192, 4, 1e-9, 1e-18},
        {"five_point_star", five_point_star(1, 0.4), 2, 51, 5, 1e-9, 1e-18},
        {"five_point_star", five_point_star(1, 0.4), 5, 128, 5, 1e-3, 1e-5},
        {"five_point_star", five_point_star(1, 0.4), 1, 26, 5, 2e-2, 1e-4},
    };
    const double rotations[] = {0, 30, 137, -100, 179};
    const double scales[] = {0.3, 1, 2, 3};
    for (const outline_case& c : cases) {
        for (const double degrees : rotations) {
            for (const double k : scales) {
                // The map is the outline as it stands and the candidate is the moved copy. The fit
                // carries the candidate onto the map, so the values expected below are the inverse
                // of the move. The translation by (5, -3) has no counterpart in the fit and must
                // not disturb it.
                harmonics_of(c.outline, map_polygon);
                harmonics_of(moved(started_later(c.outline, c.vertices_later), degrees, k, 5, -3),
                             cand_polygon);
                describe_harmonics(cand_polygon.harmonic, 32, cand_d);
                describe_harmonics(map_polygon.harmonic, 32, map_d);
                const robust_fit_result fit = robust_fit(cand_d, map_d);
                const std::string label = std::string(c.name) + " from vertex " +
                                          std::to_string(c.vertices_later) + ", " +
                                          std::to_string(degrees) + " degrees, scale " +
                                          std::to_string(k);
                // Stops at the first NaN with the case's label, before the comparisons below would
                // each report it.
                ASSERT_FALSE(std::isnan(fit.scale) || std::isnan(fit.rotation) ||
                             std::isnan(fit.phase_shift) || std::isnan(fit.score))
                    << label;
                // The tolerance is relative to the expected 1 / k: for k = 2 the scale has to be
                // 0.5 within 5e-10 in the strictest rows.
                EXPECT_NEAR(fit.scale, 1 / k, c.angle_tolerance / k) << label;
                EXPECT_LT(fit.score, c.score_below) << label;
                // Up to the outline's own symmetry: a turn by 2 pi / order
                // is a start shift by as much.
                const double step = 2 * pi / c.order;
                const double theta_true = -degrees * pi / 180;
                // One vertex of the square is 64 samples of 256, hence -pi / 2; two vertices of
                // the star are 51.2 samples, hence -2 pi / 5. The 256.0 matters: integer division
                // would cut the star's 25.6 samples an edge to 25.
                const double delta_true = -2 * pi * (c.vertices_later * (256.0 / (c.outline.size() - 1))) / 256;
                // remainder takes off the nearest multiple of step, so a fit that lands on another
                // symmetric position still counts. For the square, a difference of 90 degrees
                // becomes 0.
                EXPECT_NEAR(std::remainder(fit.rotation - theta_true, step), 0, c.angle_tolerance) << label;
                EXPECT_NEAR(std::remainder(fit.phase_shift - delta_true, step), 0, c.angle_tolerance) << label;
            }
        }
    }
}

TEST(robust_fit, candidate_without_harmonics_explains_nothing_and_a_map_without_is_nan) {
    harmonic_type zero{};
    std::mt19937_64 rng(5);
    random_harmonics(rng, 8, cand_h);
    describe_harmonics(zero, 8, cand_d);
    describe_harmonics(cand_h, 8, map_d);
    // A zero candidate predicts zero, so the residual equals the total and the ratio is exactly 1.
    EXPECT_EQ(robust_fit(cand_d, map_d).score, 1.0);
    // The arguments change places here: the empty descriptor is now the map, and its total of zero
    // leaves the score undefined.
    EXPECT_TRUE(std::isnan(robust_fit(map_d, cand_d).score));
}

TEST(robust_fit, allocates_nothing) {
    std::mt19937_64 rng(9);
    random_harmonics(rng, 32, cand_h);
    random_harmonics(rng, 32, map_h);
    describe_harmonics(cand_h, 32, cand_d);
    describe_harmonics(map_h, 32, map_d);
    // Read after the harmonics are set up, so that only allocations made during the fit can move
    // the counter.
    const long before = allocation_count.load();
    // The volatile store has to be carried out, which keeps the fit from being dropped as a call
    // with an unused result.
    volatile double sink = robust_fit(cand_d, map_d).score;
    (void)sink;
    EXPECT_EQ(allocation_count.load(), before);
}

TEST(robust_fit, wrap_angle_brings_angles_into_minus_pi_exclusive_to_pi) {
    EXPECT_EQ(wrap_angle(pi), pi);
    // -pi and pi are the same angle, and the range leaves out -pi, so both ends must come back as
    // exactly pi.
    EXPECT_EQ(wrap_angle(-pi), pi);
    EXPECT_NEAR(wrap_angle(3 * pi / 2), -pi / 2, 1e-15);
    EXPECT_NEAR(wrap_angle(-7.0), -7.0 + 2 * pi, 1e-15);
    // An angle already in range comes back unchanged, with no rounding from adding and subtracting
    // a turn.
    EXPECT_EQ(wrap_angle(0.5), 0.5);
}

}  // namespace
