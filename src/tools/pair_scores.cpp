// Pair scores of both passes, by the classic fit or the robust one.
#include "tools/pair_scores.h"

#include <cmath>

#include "common/console.h"
#include "contour/fourier.h"
#include "contour/resample.h"
#include "driver/listing_files.h"
#include "driver/pair_matching.h"
#include "driver/run.h"
#include "estimate/similarity_model.h"
#include "polygon/polygon_reader.h"
#include "tools/robust_fit.h"

namespace {

void keep_means(const polylist_type& list, double (&means)[MAX_POLYGONS][2]) {
    for (int i = 0; i < list.num_poly; ++i) {
        means[i][0] = list.list[i].harmonic.a0;
        means[i][1] = list.list[i].harmonic.c0;
    }
}

void classic_pass(pass_scores& pass) {
    pass.cand_count = can_polygons.num_poly;
    pass.map_count = map_polygons.num_poly;
    const pass_report report = matching_pass(false, [&pass](int cand, int map) {
        pass.pairs[cand][map] = {sc0, teta0, deltat0, mse[cand][map]};
    });
    pass.best_cand = report.cand;
    pass.best_map = report.map;
    pass.best_score = report.minimum;
    keep_means(can_polygons, pass.cand_mean);
    keep_means(map_polygons, pass.map_mean);
}

void score_classic(const char* map_file, const char* candidate_file, file_scores& out) {
    console.discard();
    discard_listing_files();
    allocate_work_matrices();
    load_polygons(map_polygons, map_file);
    load_polygons(can_polygons, candidate_file);
    classic_pass(out.passes[0]);
    load_polygons(map_polygons, candidate_file);
    load_polygons(can_polygons, map_file);
    classic_pass(out.passes[1]);
}

// The resampling and harmonics of a pass, without their listings.
void describe_list(polylist_type& list, int harmonics, harmonic_descriptor* out) {
    for (int i = 0; i < list.num_poly; ++i) {
        poly_type& polygon = list.list[i];
        resample_polygon(polygon);
        polygon.harmonic_count = polygon.num_points / 2;
        harmonic_type& h = polygon.harmonic;
        fourier_coefficients(h.a, h.b, polygon.points, &h.a0, 0, polygon.num_points);
        fourier_coefficients(h.c, h.d, polygon.points, &h.c0, 1, polygon.num_points);
        describe_harmonics(h, harmonics, out[i]);
    }
}

void robust_pass(const harmonic_descriptor* candidates, int cand_count,
                 const harmonic_descriptor* maps, int map_count, pass_scores& pass) {
    pass.cand_count = cand_count;
    pass.map_count = map_count;
    pass.best_cand = -1;
    pass.best_map = -1;
    pass.best_score = 0;
    for (int i = 0; i < cand_count; ++i) {
        for (int j = 0; j < map_count; ++j) {
            const robust_fit_result fit = robust_fit(candidates[i], maps[j]);
            pass.pairs[i][j] = {fit.scale, fit.rotation, fit.phase_shift, fit.score};
            if (pass.best_cand < 0 ? !std::isnan(fit.score) : fit.score < pass.best_score) {
                pass.best_cand = i;
                pass.best_map = j;
                pass.best_score = fit.score;
            }
        }
    }
}

void score_robust(const char* map_file, const char* candidate_file, int harmonics,
                  file_scores& out) {
    static harmonic_descriptor map_file_harmonics[MAX_POLYGONS];
    static harmonic_descriptor candidate_file_harmonics[MAX_POLYGONS];
    load_polygons(map_polygons, map_file);
    load_polygons(can_polygons, candidate_file);
    describe_list(map_polygons, harmonics, map_file_harmonics);
    describe_list(can_polygons, harmonics, candidate_file_harmonics);
    const int map_count = map_polygons.num_poly;
    const int cand_count = can_polygons.num_poly;

    // Both passes see the same resampled polygons, so their harmonics are
    // computed once.
    robust_pass(candidate_file_harmonics, cand_count, map_file_harmonics, map_count, out.passes[0]);
    keep_means(can_polygons, out.passes[0].cand_mean);
    keep_means(map_polygons, out.passes[0].map_mean);
    robust_pass(map_file_harmonics, map_count, candidate_file_harmonics, cand_count, out.passes[1]);
    keep_means(map_polygons, out.passes[1].cand_mean);
    keep_means(can_polygons, out.passes[1].map_mean);
}

}  // namespace

void score_files(const char* map_file, const char* candidate_file, fit_kind fit, int harmonics,
                 file_scores& out) {
    if (fit == fit_kind::classic)
        score_classic(map_file, candidate_file, out);
    else
        score_robust(map_file, candidate_file, harmonics, out);
}
