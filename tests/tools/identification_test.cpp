// Which outline is which: glyph outlines turned, scaled, started elsewhere,
// re-sampled and disturbed, then matched back against the glyphs. The robust
// fit must name the source glyph for at least 97.5 % of the candidates at
// every noise level.
#include <gtest/gtest.h>

#include <memory>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

#include "common/scratch_directory.h"
#include "polygon/polygon_reader.h"
#include "polygon/polygon_store.h"
#include "tools/candidate_generator.h"
#include "tools/pair_scores.h"
#include "tools/polygon_writer.h"
#include "common/scratch_polygon_lists.h"

using namespace fdmatch;

namespace {

namespace fs = std::filesystem;

const std::string glyph_file = std::string(FDMATCH_FIXTURES) + "/tools/outlines/glyph_outlines.txt";

polylist_type glyphs;
polylist_type candidates;
file_scores scores;
// One noise sequence for the whole run, drawn level after level.
noise_random noise;

using scratch = test_support::scratch_directory;

// The outline traced again through at least 200 vertices placed at jittered
// arc lengths, starting from a random place: no vertex of the source need
// survive, and corners are cut by up to half a percent of the perimeter.
void resampled_from_random_start(const poly_type& source, std::mt19937_64& rng, poly_type& out) {
    const int n = source.num_points;
    double length[MAX_POINTS];
    length[0] = 0;
    for (int k = 1; k < n; ++k)
        length[k] = length[k - 1] + std::hypot(source.points[k].x - source.points[k - 1].x,
                                               source.points[k].y - source.points[k - 1].y);
    const double perimeter = length[n - 1];
    const int m = std::max(4 * (n - 1), 200);
    std::uniform_real_distribution<double> unit(0, 1);
    const double start = unit(rng) * perimeter;
    int segment = 0;
    for (int k = 0; k < m; ++k) {
        const double jitter = k == 0 ? 0 : unit(rng) - 0.5;
        double at = start + (k + jitter) * perimeter / m;
        if (at >= perimeter) at -= perimeter;
        segment = 0;
        while (segment < n - 2 && length[segment + 1] < at) ++segment;
        const double span = length[segment + 1] - length[segment];
        const double t = span > 0 ? (at - length[segment]) / span : 0;
        const pt_type& p = source.points[segment];
        const pt_type& q = source.points[segment + 1];
        out.points[k] = {p.x + (q.x - p.x) * t, p.y + (q.y - p.y) * t, 1.0, 0};
    }
    out.points[m] = out.points[0];
    out.num_points = m + 1;
}

double size_of(const poly_type& polygon) {
    double min_x = polygon.points[0].x, max_x = min_x, min_y = polygon.points[0].y, max_y = min_y;
    for (int k = 1; k < polygon.num_points; ++k) {
        min_x = std::fmin(min_x, polygon.points[k].x);
        max_x = std::fmax(max_x, polygon.points[k].x);
        min_y = std::fmin(min_y, polygon.points[k].y);
        max_y = std::fmax(max_y, polygon.points[k].y);
    }
    return std::fmax(max_x - min_x, max_y - min_y);
}

// Candidate i made from glyph i: re-traced, then through the generator with
// a random rotation, scale 0.3 to 3 and shift, then noise of `level` times
// its size.
void make_candidates(double level, std::mt19937_64& rng, const scratch& dir) {
    std::uniform_real_distribution<double> rotation(-180, 180), log_scale(std::log(0.3), std::log(3.0)),
        shift(-5000, 5000);
    static polylist_type traced;
    traced.num_poly = glyphs.num_poly;
    for (int i = 0; i < glyphs.num_poly; ++i) resampled_from_random_start(glyphs.list[i], rng, traced.list[i]);
    map_polygons = traced;
    candidates.num_poly = glyphs.num_poly;
    const std::string transform_file = dir.file("transform.txt");
    for (int i = 0; i < glyphs.num_poly; ++i) {
        const double scale = std::exp(log_scale(rng));
        std::FILE* f = std::fopen(transform_file.c_str(), "w");
        std::fprintf(f, "1\n%d %.17g %.17g %.17g %.17g %.17g\n", i, rotation(rng), scale, scale,
                     shift(rng), shift(rng));
        std::fclose(f);
        can_transform(map_polygons, can_polygons, transform_file.c_str());
        add_noise(can_polygons, level * size_of(can_polygons.list[0]), noise);
        candidates.list[i] = can_polygons.list[0];
    }
}

struct level_result {
    int named_right = 0;
    int total = 0;
};

level_result identify(fit_kind fit, double level, int rounds) {
    scratch dir;
    std::mt19937_64 rng(20240 + static_cast<unsigned>(level * 1000));
    level_result result;
    for (int round = 0; round < rounds; ++round) {
        make_candidates(level, rng, dir);
        const std::string candidate_file = dir.file("candidates.txt");
        std::FILE* f = std::fopen(candidate_file.c_str(), "w");
        write_polygons(f, candidates);
        std::fclose(f);
        score_files(glyph_file.c_str(), candidate_file.c_str(), fit, 32, scores);
        const pass_scores& pass = scores.passes[0];
        for (int i = 0; i < pass.cand_count; ++i) {
            int best = -1;
            for (int j = 0; j < pass.map_count; ++j) {
                const double s = pass.pairs[i][j].score;
                if (!std::isnan(s) && (best < 0 || s < pass.pairs[i][best].score)) best = j;
            }
            result.named_right += best == i;
            ++result.total;
        }
    }
    return result;
}

const double noise_levels[] = {0.0, 0.01, 0.02, 0.05};

TEST(identification, robust_fit_names_the_source_glyph_for_975_per_mille_at_every_noise_level) {
    load_polygons(glyphs, glyph_file.c_str());
    ASSERT_EQ(glyphs.num_poly, 40);
    for (const double level : noise_levels) {
        const level_result r = identify(fit_kind::robust, level, 5);
        const double rate = static_cast<double>(r.named_right) / r.total;
        std::printf("robust fit, noise %4.1f %% of size: %d of %d named right (%.1f %%)\n",
                    100 * level, r.named_right, r.total, 100 * rate);
        EXPECT_GE(rate, 0.975) << "noise " << level;
    }
}

}  // namespace
