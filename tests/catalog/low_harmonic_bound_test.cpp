// The low-harmonic bound against the phase fit it bounds: on random pairs,
// near twins and perturbed rectangles, at every level of detail and in every
// tracing variant, it never proves a score above the one the fit finds, and
// it does prove most strangers above a limit they pass.
#include "catalog/low_harmonic_bound.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <string>
#include <utility>

#include "catalog/magnitude_bound.h"
#include "catalog/map_catalogue.h"
#include "catalog/shape_descriptor.h"
#include "estimate/phase_fit.h"

#include "catalog_shapes.h"
#include "literal_low_harmonic_bound.h"

namespace {

using namespace fdmatch;
using cplx = std::complex<double>;

// The candidate's coefficients as traced the other way round and/or
// mirrored, and its unit magnitudes (reversal and mirroring each swap +k
// and -k).
void variant_of(const shape_descriptor& d, bool reversed, bool mirrored, std::vector<cplx>& coefficients,
                std::vector<float>& magnitudes) {
    const std::size_t k_count = d.coefficients.size() / 2;
    coefficients.assign(d.coefficients.size(), cplx(0, 0));
    for (std::size_t k = 0; k < k_count; ++k) {
        cplx plus = d.coefficients[k], minus = d.coefficients[k_count + k];
        if (reversed) std::swap(plus, minus);
        if (mirrored) {
            const cplx p = plus;
            plus = std::conj(minus);
            minus = std::conj(p);
        }
        coefficients[k] = plus;
        coefficients[k_count + k] = minus;
    }
    std::vector<float> traced(d.coefficients.size());
    unit_magnitudes(d, traced.data());
    magnitudes = traced;
    if (reversed != mirrored)
        for (std::size_t k = 0; k < k_count; ++k) std::swap(magnitudes[k], magnitudes[k_count + k]);
}

float dot(const std::vector<float>& a, const float* b) {
    float s = 0;
    for (std::size_t k = 0; k < a.size(); ++k) s += a[k] * b[k];
    return s;
}

struct bound_case {
    const char* name;
    int harmonics;
    bool rectangles;
    bool coarse;  // candidates of a few vertices, compared with simplified levels
};

class low_harmonic_bound_pairs : public ::testing::TestWithParam<bound_case> {};

// What the search hands the bound, pair by pair: a candidate variant's
// coefficients and unit magnitudes, a cosine bounding theirs with the map
// outline's, the map outline's coefficients and scan row, and the score
// the fit gives the pair.
struct bound_pair {
    std::size_t candidate, map, level;
    int variant;
    const cplx* coefficients;
    const float* magnitudes;
    double cosine;
    const cplx* map_coefficients;
    const float* row;
    double score;
};

// Calls `visit(bound, pair)` on every pair of the case: copies of map
// outlines, moved and noisy, and strangers, each chosen for by the bound.
template <typename visitor>
void for_each_pair(const bound_case& c, low_harmonic_bound& low, visitor visit) {
    std::mt19937 random(c.harmonics * 7 + c.rectangles);
    std::uniform_real_distribution<double> unit(0, 1);
    std::vector<std::vector<point2>> shapes;
    for (int m = 0; m < 40; ++m)
        shapes.push_back(c.rectangles ? catalog_shapes::near_rectangle(random)
                                      : catalog_shapes::random_blob(random, 50 + m, 0.05 + 0.1 * (m % 5)));
    map_catalogue maps(c.harmonics);
    for (const auto& s : shapes) maps.add(s);
    std::vector<cplx> coefficients, scratch;
    std::vector<float> magnitudes;
    for (std::size_t k = 0; k < 20; ++k) {
        std::vector<point2> points = catalog_shapes::moved(
            k % 2 ? shapes[k] : catalog_shapes::random_blob(random, 70, 0.3),
            {0.5 + unit(random), 6.28 * unit(random), 2, -3, k % 3 == 0}, k, k % 4 == 1);
        for (point2& p : points) {
            p.x += 0.003 * (unit(random) - 0.5);
            p.y += 0.003 * (unit(random) - 0.5);
        }
        if (c.coarse) {
            std::vector<point2> fewer;
            for (std::size_t j = 0; j < points.size(); j += 5) fewer.push_back(points[j]);
            points = fewer;
        }
        const shape_descriptor candidate = describe_outline(points, c.harmonics);
        ASSERT_TRUE(candidate.usable);
        low.choose(candidate.coefficients.data());
        const candidate_levels levels = levels_for(candidate.vertices);
        for (int v = 0; v < 4; ++v) {
            variant_of(candidate, v & 1, v & 2, coefficients, magnitudes);
            for (std::size_t m = 0; m < maps.size(); ++m)
                for (std::size_t l = 0; l < levels.count; ++l) {
                    const std::size_t level = levels.level[l];
                    const cplx* map = maps.coefficients(level, m, scratch);
                    const float* map_magnitudes = maps.magnitudes(level, m);
                    const double score =
                        fit_harmonics(coefficients.data(), map, c.harmonics).score;
                    ASSERT_FALSE(std::isnan(score));
                    float row[SCAN_WIDTH], query[SCAN_WIDTH];
                    scan_row_of(map_magnitudes, static_cast<std::size_t>(c.harmonics), true, row);
                    scan_row_of(magnitudes.data(), static_cast<std::size_t>(c.harmonics), false, query);
                    // Either cosine the search hands over: the magnitude
                    // vectors', or the looser one of their scan rows.
                    for (const double cosine : {static_cast<double>(dot(magnitudes, map_magnitudes)),
                                                static_cast<double>(scan_dot(query, row))})
                        visit(bound_pair{k, m, level, v, coefficients.data(), magnitudes.data(), cosine, map,
                                         row, score});
                }
        }
    }
}

TEST_P(low_harmonic_bound_pairs, never_proves_a_score_above_the_phase_fit) {
    const bound_case& c = GetParam();
    low_harmonic_bound low(c.harmonics);
    std::size_t pairs = 0, proven_strangers = 0, strangers = 0;
    for_each_pair(c, low, [&](const bound_pair& p) {
        ++pairs;
        EXPECT_FALSE(low.proves_above(p.coefficients, p.magnitudes, p.cosine, p.map_coefficients, p.row, p.score))
            << "candidate " << p.candidate << " variant " << p.variant << " map " << p.map << " level " << p.level
            << " score " << p.score;
        if (p.score > 0.02) {
            ++strangers;
            proven_strangers +=
                low.proves_above(p.coefficients, p.magnitudes, p.cosine, p.map_coefficients, p.row, p.score / 2);
        }
    });
    EXPECT_GT(pairs, 1000u);
    // Not a bound that holds by proving nothing.
    EXPECT_GT(proven_strangers, strangers / 4) << "of " << strangers;
}

// The starting grid taken in lanes decides every pair as the literal
// reading, point after point, does: under limits from far below the score
// to past it, so that proofs, close calls and early refusals all occur.
TEST_P(low_harmonic_bound_pairs, decides_every_pair_as_its_literal_reading) {
    const bound_case& c = GetParam();
    low_harmonic_bound low(c.harmonics);
    literal_low_harmonic_bound literal(c.harmonics);
    std::size_t last = static_cast<std::size_t>(-1), proven = 0, refused = 0;
    for_each_pair(c, low, [&](const bound_pair& p) {
        if (p.candidate != last) {
            // The pair's candidate, as traced: the coefficients of its
            // first variant.
            ASSERT_EQ(p.variant, 0);
            literal.choose(p.coefficients);
            last = p.candidate;
        }
        for (const double share : {0.1, 0.5, 0.8, 0.95, 1.0, 1.2}) {
            const double limit = p.score * share;
            const bool fast = low.proves_above(p.coefficients, p.magnitudes, p.cosine, p.map_coefficients, p.row, limit);
            EXPECT_EQ(fast, literal.proves_above(p.coefficients, p.magnitudes, p.cosine, p.map_coefficients, p.row,
                                                 limit))
                << "candidate " << p.candidate << " variant " << p.variant << " map " << p.map << " limit " << limit;
            (fast ? proven : refused) += 1;
        }
    });
    EXPECT_GT(proven, 100u);
    EXPECT_GT(refused, 100u);
}

INSTANTIATE_TEST_SUITE_P(
    catalogues, low_harmonic_bound_pairs,
    ::testing::Values(bound_case{"blobs", 32, false, false}, bound_case{"coarse_blobs", 32, false, true},
                      bound_case{"rectangles", 32, true, false}, bound_case{"few_harmonics", 3, false, false},
                      bound_case{"one_harmonic", 1, false, false}, bound_case{"rectangles_16", 16, true, false}),
    [](const ::testing::TestParamInfo<bound_case>& param) { return std::string(param.param.name); });

}  // namespace
