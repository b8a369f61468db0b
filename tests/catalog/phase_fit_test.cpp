// The global phase fit: exact on a known similarity, never worse than a
// dense scan of the phase.
#include "catalog/phase_fit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

using cplx = std::complex<double>;
constexpr double pi = 3.141592653589793;

// Harmonic n lies at index n - 1 and harmonic -n at K + n - 1, the layout the other helpers here
// and the fit share. The weight falls as n to the power -decay: with decay 1 harmonic 4 has a
// quarter of the first one's weight, with decay 0 all weigh the same.
std::vector<cplx> random_harmonics(std::mt19937& random, int harmonics, double decay) {
    std::normal_distribution<double> normal;
    std::vector<cplx> out(2 * static_cast<std::size_t>(harmonics));
    for (int k = 0; k < harmonics; ++k) {
        const double weight = std::pow(k + 1.0, -decay);
        out[static_cast<std::size_t>(k)] = weight * cplx(normal(random), normal(random));
        out[static_cast<std::size_t>(harmonics + k)] = weight * cplx(normal(random), normal(random));
    }
    return out;
}

// map_k = ratio e^{ik phase} candidate_k for k = +-1..+-K.
std::vector<cplx> moved(const std::vector<cplx>& c, int harmonics, cplx ratio, double phase) {
    std::vector<cplx> out(c.size());
    for (int k = 0; k < harmonics; ++k) {
        const double n = k + 1;
        out[static_cast<std::size_t>(k)] = ratio * std::polar(1.0, n * phase) * c[static_cast<std::size_t>(k)];
        out[static_cast<std::size_t>(harmonics + k)] =
            ratio * std::polar(1.0, -n * phase) * c[static_cast<std::size_t>(harmonics + k)];
    }
    return out;
}

// The part of the map's energy left over at a given phase once the best ratio for that phase is
// taken. That ratio is h / ec, which leaves 1 - |h|^2 / (ec em): 0 for an exact copy, 1 when
// nothing correlates. Neither side may be all zero.
double score_at(const std::vector<cplx>& c, const std::vector<cplx>& m, int harmonics, double phase) {
    cplx h(0, 0);
    double ec = 0, em = 0;
    for (int k = 0; k < harmonics; ++k) {
        const double n = k + 1;
        // Conjugation and the opposite turn undo what `moved` does, so at the right phase all
        // terms line up and |h| is greatest.
        h += std::conj(c[static_cast<std::size_t>(k)]) * m[static_cast<std::size_t>(k)] * std::polar(1.0, -n * phase);
        h += std::conj(c[static_cast<std::size_t>(harmonics + k)]) * m[static_cast<std::size_t>(harmonics + k)] *
             std::polar(1.0, n * phase);
    }
    for (std::size_t k = 0; k < c.size(); ++k) {
        ec += std::norm(c[k]);
        em += std::norm(m[k]);
    }
    return 1 - std::norm(h) / (ec * em);
}

TEST(phase_fit, recovers_a_known_ratio_and_phase_exactly) {
    std::mt19937 random(11);
    const struct {
        int harmonics;
        double scale, rotation, phase;
    } cases[] = {{1, 2.0, 0.3, 0.0}, {4, 0.5, -2.0, 1.0}, {32, 3.0, pi, -2.9}, {32, 1.0, 0.0, pi}, {100, 0.3, 1.5, 0.01}};
    for (const auto& c : cases) {
        const std::vector<cplx> candidate = random_harmonics(random, c.harmonics, 1.0);
        const cplx ratio = std::polar(c.scale, c.rotation);
        const std::vector<cplx> map = moved(candidate, c.harmonics, ratio, c.phase);
        const fdmatch::phase_fit fit = fdmatch::fit_harmonics(candidate.data(), map.data(), c.harmonics);
        EXPECT_NEAR(fit.score, 0, 1e-13) << c.harmonics;
        // The tolerance grows with the scale, as rounding error in the ratio does.
        EXPECT_NEAR(std::abs(fit.ratio - ratio), 0, 1e-11 * c.scale) << c.harmonics;
        if (c.harmonics > 1) {  // one harmonic cannot tell phase from rotation
            // Compared as points on the unit circle, since a phase of pi may come back as a value
            // just above -pi, nearly 2 pi away as a number.
            EXPECT_NEAR(std::abs(std::polar(1.0, fit.phase) - std::polar(1.0, c.phase)), 0, 1e-11)
                << c.harmonics;
        }
        EXPECT_GT(fit.phase, -pi);
        EXPECT_LE(fit.phase, pi);
    }
}

TEST(phase_fit, is_never_worse_than_a_dense_scan_of_the_phase) {
    std::mt19937 random(5);
    for (int trial = 0; trial < 200; ++trial) {
        // From 1 to 40 harmonics, with decays of 0, 0.7 and 1.4 in turn. Candidate and map are
        // unrelated, so the score can have several local minima and the fit must find the lowest.
        const int harmonics = 1 + trial % 40;
        const std::vector<cplx> candidate = random_harmonics(random, harmonics, trial % 3 * 0.7);
        const std::vector<cplx> map = random_harmonics(random, harmonics, trial % 3 * 0.7);
        fdmatch::phase_fit_workspace workspace(harmonics);
        const fdmatch::phase_fit fit =
            fdmatch::fit_harmonics(candidate.data(), map.data(), harmonics, workspace);
        double scanned = 1;
        // |h|^2 holds frequencies up to twice the number of harmonics, so this gives more than 32
        // samples to its fastest wave.
        const int steps = 64 * harmonics + 64;
        for (int j = 0; j < steps; ++j)
            scanned = std::min(scanned, score_at(candidate, map, harmonics, 2 * pi * j / steps));
        // The scan sees just sampled phases, so the true minimum is at or below it; the margin
        // covers rounding.
        EXPECT_LE(fit.score, scanned + 1e-12) << "trial " << trial;
        // And the score it reports is the score at the phase it reports.
        EXPECT_NEAR(fit.score, score_at(candidate, map, harmonics, fit.phase), 1e-12) << "trial " << trial;
    }
}

// Without energy on one side the score would be zero divided by zero. NaN is expected whichever
// side is empty, so callers must test for it: comparisons such as score < limit are false.
TEST(phase_fit, harmonics_without_energy_give_no_score) {
    const std::vector<cplx> zero(8, cplx(0, 0));
    std::vector<cplx> some(8, cplx(1, 0));
    EXPECT_TRUE(std::isnan(fdmatch::fit_harmonics(zero.data(), some.data(), 4).score));
    EXPECT_TRUE(std::isnan(fdmatch::fit_harmonics(some.data(), zero.data(), 4).score));
}

}  // namespace
