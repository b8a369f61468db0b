// Pair matching: a closed-form start from harmonics 1 and 2, sixteen
// least-squares refinements over all harmonics, and the squared residual of
// the fitted prediction as the pair's score.
#include "driver/pair_matching.h"

#include <cmath>
#include <string>

#include "common/console.h"
#include "driver/angle.h"
#include "estimate/least_squares.h"
#include "estimate/similarity_model.h"
#include "polygon/polygon_store.h"

row_matrix onemat, twomat, oneres, twores, onevec, twovec;
row_matrix trix, unknowns, bcantrix, bmaptrix, diffb;
row_matrix mse;

void allocate_work_matrices() {
    if (!mse.empty()) return;
    onemat = dmatrix(0, 4, 0, 4);
    twomat = dmatrix(0, 4, 0, 4);
    oneres = dmatrix(0, 4, 0, 1);
    twores = dmatrix(0, 4, 0, 1);
    onevec = dmatrix(0, 4, 0, 1);
    twovec = dmatrix(0, 4, 0, 1);
    trix = dmatrix(0, 10000, 0, 3);
    unknowns = dmatrix(0, 4, 0, 1);
    bcantrix = dmatrix(0, 10000, 0, 3);
    bmaptrix = dmatrix(0, 10000, 0, 3);
    diffb = dmatrix(0, 10000, 0, 3);
    allocate_lsq_matrices();
    mse = dmatrix(0, 40, 0, 40);
}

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
void closed_form_start(const harmonic_type& can, const harmonic_type& map) {
    fill_system(onemat, onevec, can, map, 0);
    inverse(4, onemat);
    matrix_mult(4, 4, 1, onemat, onevec, oneres);
    fill_system(twomat, twovec, can, map, 1);
    inverse(4, twomat);
    matrix_mult(4, 4, 1, twomat, twovec, twores);

    const double c1 = oneres[0][0] - oneres[3][0];
    const double s1 = oneres[1][0] + oneres[2][0];
    const double c2 = twores[0][0] - twores[3][0];
    const double s2 = twores[1][0] + twores[2][0];
    sc0 = std::sqrt(c1 * c1 + s1 * s1);
    teta0 = 2 * std::atan(s1 / c1) - std::atan(s2 / c2);
    deltat0 = std::atan(s2 / c2) - std::atan(s1 / c1);
}

void print_parameters(const char* label) {
    console.text(label, std::char_traits<char>::length(label))
        .text(" values scale = ")
        .lf(sc0)
        .text(" theta=")
        .lf(teta0)
        .text(" phaseshift=")
        .lf(deltat0)
        .text("\n", 1);
}

// Half the sum of the squared residuals; the means take no part.
double score(int cnt) {
    const int rows = 4 * cnt;
    for (int r = 0; r < rows; ++r) diffb[r][0] = bmaptrix[r][0] - bcantrix[r][0];
    for (int r = 0; r < rows; ++r) diffb[r][0] = diffb[r][0] * diffb[r][0];
    double a1 = 0, b1 = 0, cc1 = 0, d1 = 0;
    for (int k = 0; k < cnt; ++k) {
        a1 += diffb[4 * k][0];
        b1 += diffb[4 * k + 1][0];
        cc1 += diffb[4 * k + 2][0];
        d1 += diffb[4 * k + 3][0];
    }
    return (((a1 + b1) + cc1) + d1) / 2.0;
}

}  // namespace

void match_pair(int i, int j) {
    const poly_type& can = can_polygons.list[i];
    const poly_type& map = map_polygons.list[j];
    const harmonic_type& ch = can.harmonic;
    const harmonic_type& mh = map.harmonic;

    // Printed for the record only: the model leaves translation out.
    const double deltax = ch.a0 - mh.a0;
    const double deltay = ch.c0 - mh.c0;
    console.text("\ndx=").lf(deltax).text("\ndx=").lf(deltay).text("\n\n");

    closed_form_start(ch, mh);
    teta0 = normalise_angle(teta0);
    deltat0 = normalise_angle(deltat0);
    print_parameters("initial");

    const int cnt = can.harmonic_count;
    bmatmap(bmaptrix, mh.a, mh.b, mh.c, mh.d, cnt);
    for (int iteration = 0; iteration < REFINE_ITERATIONS; ++iteration) {
        amatrix(trix, ch.a, ch.b, ch.c, ch.d, cnt);
        console.text("b[0][0]=").lf(bmaptrix[0][0]).text(" b[1][0]=").lf(bmaptrix[1][0]).text("\n", 1);
        console.text("a[0][0]=").lf(trix[0][0]).text(" a[1][0]=").lf(trix[1][0]).text("\n", 1);
        lsq(trix, bmaptrix, unknowns, cnt);
        // The solution replaces the parameters; it is not a correction.
        sc0 = unknowns[0][0];
        teta0 = unknowns[1][0];
        deltat0 = unknowns[2][0];
        teta0 = normalise_angle(teta0);
        deltat0 = normalise_angle(deltat0);
        print_parameters("updated");
    }

    bmatcan(bcantrix, ch.a, ch.b, ch.c, ch.d, cnt);
    teta0 = normalise_angle(teta0);
    deltat0 = normalise_angle(deltat0);
    print_parameters("adjusted");

    mse[i][j] = score(cnt);
    console.text("mean squared error for cand obj").d(i).text(" and map obj").d(j).text(" is ")
        .lf(mse[i][j]).text("\n", 1);
}

pass_report match_pass(const pair_observer& observer) {
    // A pass that finds no pair below 1e41 names no pair of an earlier pass.
    pass_report best{-1, -1, 1e41};
    for (int i = 0; i < can_polygons.num_poly; ++i) {
        for (int j = 0; j < map_polygons.num_poly; ++j) {
            match_pair(i, j);
            if (observer) observer(i, j);
            if (mse[i][j] < best.minimum) {
                best.minimum = mse[i][j];
                best.cand = i;
                best.map = j;
            }
        }
    }
    console.text("min mean squared error is cand obj").d(best.cand).text(" and map obj").d(best.map)
        .text(" at ").lf(best.minimum).text("\n", 1);
    return best;
}
