// The ring alignment against its literal form, bit for bit: the faster
// block test, the segments taken once per ring and the rounds that stop
// once a fit repeats itself must change no result.
#include "catalog/outline_alignment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <random>
#include <vector>

#include "literal_alignment.h"

namespace {

using cplx = std::complex<double>;
using ring = std::vector<std::complex<float>>;

constexpr double pi = 3.141592653589793;

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// `count` points round a lumpy star of unit size, each moved by `noise`.
ring lumpy(std::mt19937& random, std::size_t count, int lobes, double depth, double noise) {
    std::normal_distribution<double> jitter(0.0, noise);
    ring out;
    for (std::size_t j = 0; j < count; ++j) {
        const double t = 2 * pi * static_cast<double>(j) / static_cast<double>(count);
        const double r = 1 + depth * std::cos(lobes * t);
        out.emplace_back(static_cast<float>(r * std::cos(t) + jitter(random)),
                         static_cast<float>(r * std::sin(t) + jitter(random)));
    }
    return out;
}

ring carried(const ring& points, cplx ratio, cplx shift) {
    ring out;
    for (const auto& p : points) {
        const cplx q = ratio * cplx(p.real(), p.imag()) + shift;
        out.emplace_back(static_cast<float>(q.real()), static_cast<float>(q.imag()));
    }
    return out;
}

struct alignment_case {
    const char* name;
    std::size_t map_points, candidate_points;
    int lobes;
    double noise;
    bool mirrored;
    int rounds;
    std::size_t stride;
};

class alignment_against_literal : public testing::TestWithParam<alignment_case> {};

TEST_P(alignment_against_literal, gives_the_same_bits) {
    const alignment_case& c = GetParam();
    std::mt19937 random(7);
    std::uniform_real_distribution<double> turn(-0.5, 0.5), stretch(0.8, 1.25), move(-0.3, 0.3);
    for (int trial = 0; trial < 40; ++trial) {
        const ring map = lumpy(random, c.map_points, c.lobes, 0.3, 0.0);
        const ring shape = lumpy(random, c.candidate_points, c.lobes, 0.3, c.noise);
        const cplx ratio = std::polar(stretch(random), turn(random));
        const ring candidate = carried(shape, ratio, cplx(move(random), move(random)));
        const cplx start = std::polar(stretch(random), turn(random));
        const fdmatch::ring_alignment fast =
            fdmatch::align_rings(candidate, map, start, c.mirrored, c.rounds, c.stride);
        const fdmatch::ring_alignment literal =
            literal_alignment::align_rings(candidate, map, start, c.mirrored, c.rounds, c.stride);
        EXPECT_TRUE(same_bits(fast.ratio.real(), literal.ratio.real())) << trial;
        EXPECT_TRUE(same_bits(fast.ratio.imag(), literal.ratio.imag())) << trial;
        EXPECT_TRUE(same_bits(fast.shift.real(), literal.shift.real())) << trial;
        EXPECT_TRUE(same_bits(fast.shift.imag(), literal.shift.imag())) << trial;
        EXPECT_TRUE(same_bits(fast.distance, literal.distance)) << trial;
        EXPECT_TRUE(same_bits(fast.rms, literal.rms)) << trial;
    }
}

INSTANTIATE_TEST_SUITE_P(
    rings, alignment_against_literal,
    testing::Values(alignment_case{"exact_copies", 128, 128, 3, 0.0, false, 4, 1},
                    alignment_case{"noisy", 128, 128, 5, 0.02, false, 4, 1},
                    alignment_case{"very_noisy", 128, 128, 2, 0.1, false, 4, 1},
                    alignment_case{"mirrored", 128, 128, 3, 0.01, true, 4, 1},
                    alignment_case{"simplified_candidate", 128, 12, 3, 0.0, false, 4, 1},
                    alignment_case{"coarse_stride", 128, 128, 4, 0.01, false, 0, 2},
                    alignment_case{"starting_fit_only", 128, 128, 4, 0.01, false, 0, 1},
                    alignment_case{"a_ring_shorter_than_a_block", 5, 7, 1, 0.05, false, 4, 1},
                    alignment_case{"many_rounds", 128, 128, 6, 0.03, false, 12, 1}),
    [](const testing::TestParamInfo<alignment_case>& param) { return std::string(param.param.name); });

}  // namespace
