// The design matrix and the normal products in one loop. The cosines and
// sines of a block of harmonics are taken first, into an array: a call
// inside the arithmetic would make every vector register be saved around
// it. The block's entries are then formed several harmonics at a time, one
// in each lane of a vector register, and each row is added into the sums
// straight away, harmonic after harmonic and row after row, as the sweep
// over the stored matrix would add them: the products of a row are made in
// the lanes too, only the additions, each sum a chain of its own, go one
// after the other.
//
// A lane does IEEE arithmetic exactly as a scalar register does, and the
// build contracts no multiply and add into one, so two lanes (SSE2, every
// x86-64) and four (AVX2, where the processor has it) give the same bits.
#include "estimate/design_normal_products.h"

#include <algorithm>
#include <cmath>

#include "estimate/model_block.h"

namespace fdmatch {

namespace {

typedef double lanes2 __attribute__((vector_size(16)));
typedef double lanes4 __attribute__((vector_size(32)));

// Harmonics whose cosines and sines are taken before their entries.
constexpr int BLOCK = 32;

// The nine sums of A^T b and the upper half of A^T A in the order
// t0 t1 t2 s00 s01 s02 s11 s12 s22, each a chain of its own.
struct sums {
    double chain[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
};

typedef long long lane_index4 __attribute__((vector_size(32)));

// With four lanes the sums sit in them too: {t0, t1, t2, s00} and
// {s01, s02, s11, s12}, s22 alone; each lane adds its own chain.
struct wide_sums {
    lanes4 first = {0, 0, 0, 0}, second = {0, 0, 0, 0};
    double s22 = 0;

    void into(sums& total) const {
        for (int i = 0; i < 4; ++i) {
            total.chain[i] = first[i];
            total.chain[4 + i] = second[i];
        }
        total.chain[8] = s22;
    }
    void from(const sums& total) {
        for (int i = 0; i < 4; ++i) {
            first[i] = total.chain[i];
            second[i] = total.chain[4 + i];
        }
        s22 = total.chain[8];
    }
};

// The columns of four rows of four lanes: out[h] = {in[0][h], .., in[3][h]}.
__attribute__((always_inline)) inline void transpose4(const lanes4& p0, const lanes4& p1,
                                                      const lanes4& p2, const lanes4& p3,
                                                      lanes4 (&out)[4]) {
#if defined(__clang__)
    // Clang (the fuzz build) has no __builtin_shuffle; the lanes are only
    // moved, so either form gives the same bits.
    for (int h = 0; h < 4; ++h) out[h] = lanes4{p0[h], p1[h], p2[h], p3[h]};
#else
    const lanes4 low01 = __builtin_shuffle(p0, p1, lane_index4{0, 4, 2, 6});
    const lanes4 high01 = __builtin_shuffle(p0, p1, lane_index4{1, 5, 3, 7});
    const lanes4 low23 = __builtin_shuffle(p2, p3, lane_index4{0, 4, 2, 6});
    const lanes4 high23 = __builtin_shuffle(p2, p3, lane_index4{1, 5, 3, 7});
    out[0] = __builtin_shuffle(low01, low23, lane_index4{0, 1, 4, 5});
    out[1] = __builtin_shuffle(high01, high23, lane_index4{0, 1, 4, 5});
    out[2] = __builtin_shuffle(low01, low23, lane_index4{2, 3, 6, 7});
    out[3] = __builtin_shuffle(high01, high23, lane_index4{2, 3, 6, 7});
#endif
}

// The products of four harmonics' rows (lanes are harmonics) into the sums,
// harmonic after harmonic, row after row.
__attribute__((always_inline)) inline void add_transposed(const lanes4 (&product)[4][9],
                                                          wide_sums& wide) {
    lanes4 first[4][4], second[4][4];  // [row][harmonic]
    for (int row = 0; row < 4; ++row) {
        transpose4(product[row][0], product[row][1], product[row][2], product[row][3],
                   first[row]);
        transpose4(product[row][4], product[row][5], product[row][6], product[row][7],
                   second[row]);
    }
    for (int h = 0; h < 4; ++h)
        for (int row = 0; row < 4; ++row) {
            wide.first += first[row][h];
            wide.second += second[row][h];
            wide.s22 += product[row][8][h];
        }
}

// W harmonics at a time in vectors V, the sums in Sums.
template <int W, typename V>
__attribute__((always_inline)) inline void products(const double* a, const double* b,
                                                    const double* c, const double* d,
                                                    const double* const (&observed)[4], int cnt,
                                                    const similarity_parameters& p,
                                                    normal_sums& out) {
    const double s = p.sc0;
    const double deltat0 = p.deltat0;
    const double C = std::cos(p.teta0);
    const double S = std::sin(p.teta0);
    V vs, vC, vS;
    for (int lane = 0; lane < W; ++lane) {
        vs[lane] = s;
        vC[lane] = C;
        vS[lane] = S;
    }
    double cos_phase[BLOCK];
    double sin_phase[BLOCK];
    sums total;
    wide_sums wide;
    for (int first = 0; first < cnt; first += BLOCK) {
        const int last = std::min(cnt, first + BLOCK);
        for (int k = first; k < last; ++k) {
            const double n = k + 1;
            const double phase = n * deltat0;
            cos_phase[k - first] = std::cos(phase);
            sin_phase[k - first] = std::sin(phase);
        }
        if (first == 0) {
            double row[4];
            model_block::unscaled_prediction(row, a[0], b[0], c[0], d[0], C, S, cos_phase[0],
                                             sin_phase[0]);
            out.a00 = row[0];
            out.a10 = row[1];
        }
        int k = first;
        for (; k + W <= last; k += W) {
            const int j = k - first;
            V n{}, Cn{}, Sn{}, ak{}, bk{}, ck{}, dk{};  // every lane set below; zeroed so GCC sees it
            for (int lane = 0; lane < W; ++lane) {
                n[lane] = k + lane + 1;
                Cn[lane] = cos_phase[j + lane];
                Sn[lane] = sin_phase[j + lane];
                ak[lane] = a[k + lane];
                bk[lane] = b[k + lane];
                ck[lane] = c[k + lane];
                dk[lane] = d[k + lane];
            }
            V entry[4][3];
            model_block::design_block(entry, ak, bk, ck, dk, vs, vC, vS, Cn, Sn, n);
            // The products of a row, harmonic by harmonic in the lanes; then
            // each into its chain, harmonic after harmonic, row after row.
            V product[4][9];
            for (int row = 0; row < 4; ++row) {
                V observation;
                for (int lane = 0; lane < W; ++lane) observation[lane] = observed[row][k + lane];
                const V r0 = entry[row][0], r1 = entry[row][1], r2 = entry[row][2];
                product[row][0] = r0 * observation;
                product[row][1] = r1 * observation;
                product[row][2] = r2 * observation;
                product[row][3] = r0 * r0;
                product[row][4] = r0 * r1;
                product[row][5] = r0 * r2;
                product[row][6] = r1 * r1;
                product[row][7] = r1 * r2;
                product[row][8] = r2 * r2;
            }
            if constexpr (W == 4) {
                add_transposed(product, wide);
            } else {
                for (int lane = 0; lane < W; ++lane)
                    for (int row = 0; row < 4; ++row)
                        for (int i = 0; i < 9; ++i) total.chain[i] += product[row][i][lane];
            }
        }
        // The odd harmonics left at the end of the block, one at a time.
        if constexpr (W == 4)
            if (k < last) wide.into(total);
        for (; k < last; ++k) {
            const int j = k - first;
            const double n = k + 1;
            double entry[4][3];
            model_block::design_block(entry, a[k], b[k], c[k], d[k], s, C, S, cos_phase[j],
                                      sin_phase[j], n);
            for (int row = 0; row < 4; ++row) {
                const double r0 = entry[row][0], r1 = entry[row][1], r2 = entry[row][2];
                const double observation = observed[row][k];
                const double product[9] = {r0 * observation, r1 * observation, r2 * observation,
                                           r0 * r0, r0 * r1, r0 * r2, r1 * r1, r1 * r2, r2 * r2};
                for (int i = 0; i < 9; ++i) total.chain[i] += product[i];
            }
            if constexpr (W == 4)
                if (k + 1 == last) wide.from(total);
        }
    }
    if constexpr (W == 4) wide.into(total);
    out.set(total.chain);
    out.cos_teta0 = C;
}

__attribute__((target("avx2"))) void products_avx2(const double* a, const double* b,
                                                   const double* c, const double* d,
                                                   const double* const (&observed)[4], int cnt,
                                                   const similarity_parameters& p,
                                                   normal_sums& out) {
    products<4, lanes4>(a, b, c, d, observed, cnt, p, out);
}

void products_sse2(const double* a, const double* b, const double* c, const double* d,
                   const double* const (&observed)[4], int cnt, const similarity_parameters& p,
                   normal_sums& out) {
    products<2, lanes2>(a, b, c, d, observed, cnt, p, out);
}

}  // namespace

void normal_sums::set(const double (&all)[9]) {
    at_b[0] = all[0];
    at_b[1] = all[1];
    at_b[2] = all[2];
    at_a[0][0] = all[3];
    at_a[0][1] = at_a[1][0] = all[4];
    at_a[0][2] = at_a[2][0] = all[5];
    at_a[1][1] = all[6];
    at_a[1][2] = at_a[2][1] = all[7];
    at_a[2][2] = all[8];
}

// Asked each time, not kept: the answer is one load from the processor
// model the runtime reads at start-up.
bool avx2_available() { return __builtin_cpu_supports("avx2"); }

void design_normal_products(const double* a, const double* b, const double* c, const double* d,
                            const double* aa, const double* bb, const double* cc, const double* dd,
                            int cnt, const similarity_parameters& p, normal_sums& out,
                            lane_width width) {
    const double* const observed[4] = {aa, bb, cc, dd};
    if (width == lane_width::widest && avx2_available())
        products_avx2(a, b, c, d, observed, cnt, p, out);
    else
        products_sse2(a, b, c, d, observed, cnt, p, out);
}

}  // namespace fdmatch
