// Pair matching: a closed-form start from harmonics 1 and 2, sixteen
// least-squares refinements over all harmonics, and the squared residual of
// the fitted prediction as the pair's score.
#include "matching/pair_matching.h"

#include <cmath>

#include "common/nan_operands.h"
#include "estimate/angle.h"
#include "estimate/least_squares.h"
#include "estimate/pair_lane_products.h"
#include "estimate/similarity_model.h"

namespace fdmatch {

namespace {

// The 4 x 4 system of harmonic index h: its solution is
// (s cos θ cos hδ, s cos θ sin hδ, s sin θ cos hδ, s sin θ sin hδ).
void fill_system(double* const* mat, double* const* vec, const harmonic_type& can,
                 const harmonic_type& map, int h) {
    const double a = can.a[h], b = can.b[h], c = can.c[h], d = can.d[h];
    mat[0][0] = a;  mat[0][1] = b;  mat[0][2] = -c; mat[0][3] = -d;
    mat[1][0] = b;  mat[1][1] = -a; mat[1][2] = -d; mat[1][3] = c;
    mat[2][0] = c;  mat[2][1] = d;  mat[2][2] = a;  mat[2][3] = b;
    mat[3][0] = d;  mat[3][1] = -c; mat[3][2] = b;  mat[3][3] = -a;
    vec[0][0] = map.a[h];
    vec[1][0] = map.b[h];
    vec[2][0] = map.c[h];
    vec[3][0] = map.d[h];
}

// Sets sc0, teta0 and deltat0 from the first two harmonics. The one-argument
// arc tangent leaves each angle known only up to a multiple of π.
void closed_form_start(const harmonic_type& can, const harmonic_type& map, workspace& ws) {
    double* const* onemat = ws.onemat;
    double* const* twomat = ws.twomat;
    double* const* oneres = ws.oneres;
    double* const* twores = ws.twores;
    double* const* onevec = ws.onevec;
    double* const* twovec = ws.twovec;
    similarity_parameters& p = ws.parameters;
    fill_system(onemat, onevec, can, map, 0);
    inverse(4, onemat);
    matrix_mult(4, 4, 1, onemat, onevec, oneres);
    fill_system(twomat, twovec, can, map, 1);
    inverse(4, twomat);
    matrix_mult(4, 4, 1, twomat, twovec, twores);

    const double c1 = oneres[0][0] - oneres[3][0];
    const double s1 = sum_keeping_left_nan(oneres[1][0], oneres[2][0]);
    const double c2 = twores[0][0] - twores[3][0];
    const double s2 = sum_keeping_left_nan(twores[1][0], twores[2][0]);
    p.sc0 = std::sqrt(sum_keeping_left_nan(c1 * c1, s1 * s1));
    p.teta0 = 2 * std::atan(s1 / c1) - std::atan(s2 / c2);
    p.deltat0 = std::atan(s2 / c2) - std::atan(s1 / c1);
}

void normalise_angles(similarity_parameters& p) {
    p.teta0 = normalise_angle(p.teta0);
    p.deltat0 = normalise_angle(p.deltat0);
}

bool any_nan(const normal_sums& sums) {
    for (int i = 0; i < 3; ++i) {
        if (std::isnan(sums.at_b[i])) return true;
        for (int j = 0; j < 3; ++j)
            if (std::isnan(sums.at_a[i][j])) return true;
    }
    return false;
}

// The plain route of a refinement: the design matrix stored, then solved.
void solve_through_matrix(const harmonic_type& ch, int cnt, workspace& ws, trace_writer* trace) {
    double* const* bmaptrix = ws.bmaptrix;
    double* const* trix = ws.trix;
    amatrix(trix, ch.a, ch.b, ch.c, ch.d, cnt, ws.parameters, nullptr);
    if (trace != nullptr)
        trace->refinement_rows(bmaptrix[0][0], bmaptrix[1][0], trix[0][0], trix[1][0]);
    lsq(trix, bmaptrix, ws.unknowns, cnt, ws.solve, trace);
}

// The rest of a refinement once its normal products are made; b00 and b10
// are the observations' first two rows, for the trace.
void solve_from_sums(const normal_sums& sums, double b00, double b10, int cnt, workspace& ws,
                     trace_writer* trace) {
    if (trace != nullptr) trace->refinement_rows(b00, b10, sums.a00, sums.a10);
    for (int i = 0; i < 3; ++i) {
        ws.solve.atobs[i][0] = sums.at_b[i];
        for (int j = 0; j < 3; ++j) ws.solve.ata[i][j] = sums.at_a[i][j];
    }
    solve_normal_equations(cnt, ws.unknowns, ws.solve, trace);
}

// The solution replaces the parameters; it is not a correction.
void take_solution(workspace& ws) {
    similarity_parameters& p = ws.parameters;
    p.sc0 = ws.unknowns[0][0];
    p.teta0 = ws.unknowns[1][0];
    p.deltat0 = ws.unknowns[2][0];
    normalise_angles(p);
}

// ws.unknowns := the least-squares solution at ws.parameters, the round's
// parameters shown first.
void refinement_solve(const harmonic_type& ch, int cnt, workspace& ws, trace_writer* trace) {
    if (trace != nullptr)
        trace->design_parameters(ws.parameters, std::cos(ws.parameters.teta0));
    solve_through_matrix(ch, cnt, ws, trace);
}

// Half the sum of the squared residuals; the means take no part. The
// observations are read from the map harmonics themselves, which are what
// bmatmap copies into its column; the four sums are those of the rows a, b,
// c, d, each harmonic after harmonic. Where NaN meet, a row's sum takes the
// NaN of its latest NaN term and the total that of its first NaN row, as
// the listings show them.
double score_against(const harmonic_type& mh, int cnt, workspace& ws) {
    double* const* bcantrix = ws.bcantrix;
    const double* const observed[4] = {mh.a, mh.b, mh.c, mh.d};
    double sums[4] = {0, 0, 0, 0};
    for (int k = 0; k < cnt; ++k)
        for (int row = 0; row < 4; ++row) {
            const double difference = observed[row][k] - bcantrix[4 * k + row][0];
            sums[row] = sum_keeping_right_nan(sums[row], difference * difference);
        }
    double total = sums[0];
    for (int row = 1; row < 4; ++row) total = sum_keeping_left_nan(total, sums[row]);
    return total / 2.0;
}

// The prediction at the refined parameters and the pair's score against
// the map harmonics `mh`.
pair_score finish_pair(const harmonic_type& ch, const harmonic_type& mh, int i, int j, int cnt,
                       workspace& ws, trace_writer* trace) {
    similarity_parameters& p = ws.parameters;
    bmatcan(ws.bcantrix, ch.a, ch.b, ch.c, ch.d, cnt, p);
    normalise_angles(p);
    if (trace != nullptr) trace->pair_parameters(parameter_stage::adjusted, p);

    const double mse = score_against(mh, cnt, ws);
    if (trace != nullptr) trace->pair_scored(i, j, mse);
    return pair_score{p.sc0, p.teta0, p.deltat0, mse};
}

}  // namespace

pair_score match_pair(const poly_type& can, int i, const poly_type& map, int j, workspace& ws,
                      trace_writer* trace) {
    const harmonic_type& ch = can.harmonic;
    const harmonic_type& mh = map.harmonic;
    similarity_parameters& p = ws.parameters;

    // Shown for the record only: the model leaves translation out.
    if (trace != nullptr) trace->pair_means(ch.a0 - mh.a0, ch.c0 - mh.c0);

    closed_form_start(ch, mh, ws);
    normalise_angles(p);
    if (trace != nullptr) trace->pair_parameters(parameter_stage::initial, p);

    const int cnt = can.harmonic_count;
    double* const* bmaptrix = ws.bmaptrix;
    bmatmap(bmaptrix, mh.a, mh.b, mh.c, mh.d, cnt);
    for (int iteration = 0; iteration < REFINE_ITERATIONS; ++iteration) {
        refinement_solve(ch, cnt, ws, trace);
        take_solution(ws);
        if (trace != nullptr) trace->pair_parameters(parameter_stage::updated, p);
    }
    return finish_pair(ch, mh, i, j, cnt, ws, trace);
}

void match_pairs_side_by_side(const poly_type& can, int i, const poly_type* const* maps,
                              int first_map, int lanes, workspace& ws, trace_writer* const* traces,
                              pair_score* out) {
    const harmonic_type& ch = can.harmonic;
    const int cnt = can.harmonic_count;
    // The lanes take the single pair's route when they can't run side by
    // side: harmonics beyond a lane's room, or none at all.
    if (lanes == 1 || cnt < 1 || cnt > LANE_HARMONICS) {
        for (int lane = 0; lane < lanes; ++lane)
            out[lane] = match_pair(can, i, *maps[lane], first_map + lane, ws, traces[lane]);
        return;
    }
    similarity_parameters p[PAIR_LANES];
    const double *aa[PAIR_LANES], *bb[PAIR_LANES], *cc[PAIR_LANES], *dd[PAIR_LANES];
    for (int lane = 0; lane < lanes; ++lane) {
        const harmonic_type& mh = maps[lane]->harmonic;
        trace_writer* trace = traces[lane];
        if (trace != nullptr) trace->pair_means(ch.a0 - mh.a0, ch.c0 - mh.c0);
        closed_form_start(ch, mh, ws);
        normalise_angles(ws.parameters);
        p[lane] = ws.parameters;
        if (trace != nullptr) trace->pair_parameters(parameter_stage::initial, p[lane]);
        aa[lane] = mh.a;
        bb[lane] = mh.b;
        cc[lane] = mh.c;
        dd[lane] = mh.d;
    }
    lane_observations& observations = ws.observations;
    interleave_observations(aa, bb, cc, dd, lanes, cnt, observations);

    normal_sums sums[PAIR_LANES];
    for (int iteration = 0; iteration < REFINE_ITERATIONS; ++iteration) {
        // As in a single pair's round: the parameters shown after the
        // products, with the cosine they took.
        design_normal_products_of_pairs(ch.a, ch.b, ch.c, ch.d, observations, cnt, p, sums);
        for (int lane = 0; lane < lanes; ++lane) {
            const harmonic_type& mh = maps[lane]->harmonic;
            trace_writer* trace = traces[lane];
            if (trace != nullptr) trace->design_parameters(p[lane], sums[lane].cos_teta0);
            ws.parameters = p[lane];
            if (any_nan(sums[lane])) {
                bmatmap(ws.bmaptrix, mh.a, mh.b, mh.c, mh.d, cnt);
                solve_through_matrix(ch, cnt, ws, trace);
            } else {
                solve_from_sums(sums[lane], mh.a[0], mh.b[0], cnt, ws, trace);
            }
            take_solution(ws);
            p[lane] = ws.parameters;
            if (trace != nullptr) trace->pair_parameters(parameter_stage::updated, p[lane]);
        }
    }
    for (int lane = 0; lane < lanes; ++lane) {
        ws.parameters = p[lane];
        out[lane] = finish_pair(ch, maps[lane]->harmonic, i, first_map + lane, cnt, ws,
                                traces[lane]);
    }
}

}  // namespace fdmatch
