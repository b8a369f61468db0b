// Lanes are pairs here, not harmonics: the candidate's coefficients are the
// same in every lane, each lane has its own scale, rotation, phase cosines
// and sines and observations. A lane's chains are its own, so no sum has to
// leave its lane and every addition of four pairs is one instruction: the
// design matrix entries cost what they cost for one pair, the sums a quarter.
// A lane does IEEE arithmetic exactly as a scalar register does, and the
// build contracts no multiply and add into one, so every width gives the
// bits of the plain doubles.
//
// The cosines and sines of every harmonic of every lane are taken first,
// into an array, four at a time (harmonic_phases.h): a call inside the
// arithmetic would make every vector register be saved around it.
#include "estimate/pair_lane_products.h"

#include "common/vector_lanes.h"
#include "estimate/harmonic_phases.h"
#include "estimate/model_block.h"

// Vector registers on x86-64, where SSE2 is always there and AVX2 is asked
// for at run time; plain doubles anywhere else.
#if !defined(FDMATCH_PORTABLE) && defined(__x86_64__)
#define FDMATCH_VECTOR_LANES 1
#endif

namespace fdmatch {

namespace {

// Each lane's cosines and sines of n * deltat0, harmonic by harmonic.
struct lane_phases {
    alignas(32) double cos_phase[LANE_HARMONICS][PAIR_LANES];
    alignas(32) double sin_phase[LANE_HARMONICS][PAIR_LANES];
};

void take_phases(const similarity_parameters* p, int lanes, int cnt, lane_phases& out) {
    // Lanes without a pair repeat lane 0, so that they compute nothing a
    // pair could not.
    alignas(32) double phase[LANE_HARMONICS][PAIR_LANES];
    for (int k = 0; k < cnt; ++k) {
        const double n = k + 1;
        for (int lane = 0; lane < PAIR_LANES; ++lane)
            phase[k][lane] = n * p[lane < lanes ? lane : 0].deltat0;
    }
    cos_sin_of_many(&phase[0][0], PAIR_LANES * cnt, &out.cos_phase[0][0], &out.sin_phase[0][0]);
}

using vector_lanes::broadcast;
using vector_lanes::lane_of;
using vector_lanes::load;

// Lanes first .. first + W - 1 of the pairs, in registers V of W lanes.
template <int W, typename V>
__attribute__((always_inline)) inline void products(const double* a, const double* b,
                                                    const double* c, const double* d,
                                                    const lane_observations& obs,
                                                    const lane_phases& phases, int cnt,
                                                    const double (&s)[PAIR_LANES],
                                                    const double (&C)[PAIR_LANES],
                                                    const double (&S)[PAIR_LANES], int first,
                                                    double (&chain)[9][PAIR_LANES]) {
    V vs{}, vC{}, vS{};  // zeroed so GCC sees them set; every lane is loaded
    load(vs, &s[first]);
    load(vC, &C[first]);
    load(vS, &S[first]);
    V sum[9];
    for (V& v : sum) broadcast(v, 0.0);
    for (int k = 0; k < cnt; ++k) {
        V n{}, ak{}, bk{}, ck{}, dk{}, Cn{}, Sn{};
        broadcast(n, k + 1);
        broadcast(ak, a[k]);
        broadcast(bk, b[k]);
        broadcast(ck, c[k]);
        broadcast(dk, d[k]);
        load(Cn, &phases.cos_phase[k][first]);
        load(Sn, &phases.sin_phase[k][first]);
        V entry[4][3];
        model_block::design_block(entry, ak, bk, ck, dk, vs, vC, vS, Cn, Sn, n);
        for (int row = 0; row < 4; ++row) {
            V observation{};
            load(observation, &obs.value[k][row][first]);
            const V r0 = entry[row][0], r1 = entry[row][1], r2 = entry[row][2];
            sum[0] += r0 * observation;
            sum[1] += r1 * observation;
            sum[2] += r2 * observation;
            sum[3] += r0 * r0;
            sum[4] += r0 * r1;
            sum[5] += r0 * r2;
            sum[6] += r1 * r1;
            sum[7] += r1 * r2;
            sum[8] += r2 * r2;
        }
    }
    for (int i = 0; i < 9; ++i)
        for (int lane = 0; lane < W; ++lane) chain[i][first + lane] = lane_of(sum[i], lane);
}

struct lane_angles {
    double s[PAIR_LANES], C[PAIR_LANES], S[PAIR_LANES];
};

void products_one(const double* a, const double* b, const double* c, const double* d,
                  const lane_observations& obs, const lane_phases& phases, int cnt,
                  const lane_angles& angles, double (&chain)[9][PAIR_LANES]) {
    for (int first = 0; first < obs.lanes; ++first)
        products<1, double>(a, b, c, d, obs, phases, cnt, angles.s, angles.C, angles.S, first,
                            chain);
}

#if defined(FDMATCH_VECTOR_LANES)

typedef double lanes2 __attribute__((vector_size(16)));
typedef double lanes4 __attribute__((vector_size(32)));

void products_two(const double* a, const double* b, const double* c, const double* d,
                  const lane_observations& obs, const lane_phases& phases, int cnt,
                  const lane_angles& angles, double (&chain)[9][PAIR_LANES]) {
    products<2, lanes2>(a, b, c, d, obs, phases, cnt, angles.s, angles.C, angles.S, 0, chain);
    if (obs.lanes > 2)
        products<2, lanes2>(a, b, c, d, obs, phases, cnt, angles.s, angles.C, angles.S, 2, chain);
}

__attribute__((target("avx2"))) void products_four(const double* a, const double* b,
                                                   const double* c, const double* d,
                                                   const lane_observations& obs,
                                                   const lane_phases& phases, int cnt,
                                                   const lane_angles& angles,
                                                   double (&chain)[9][PAIR_LANES]) {
    products<4, lanes4>(a, b, c, d, obs, phases, cnt, angles.s, angles.C, angles.S, 0, chain);
}

// Asked each time, not kept: the answer is one load from the processor
// model the runtime reads at start-up.
bool avx2_available() { return __builtin_cpu_supports("avx2"); }

#endif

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

lane_width widest_lanes() {
#if defined(FDMATCH_VECTOR_LANES)
    return avx2_available() ? lane_width::four : lane_width::two;
#else
    return lane_width::one;
#endif
}

bool runs_lane_width(lane_width width) {
    switch (width) {
    case lane_width::one:
        return true;
    case lane_width::two:
        return widest_lanes() != lane_width::one;
    case lane_width::four:
        return widest_lanes() == lane_width::four;
    }
    return false;
}

void interleave_observations(const double* const* aa, const double* const* bb,
                             const double* const* cc, const double* const* dd, int lanes, int cnt,
                             lane_observations& out) {
    out.lanes = lanes;
    for (int k = 0; k < cnt; ++k)
        for (int lane = 0; lane < PAIR_LANES; ++lane) {
            const int from = lane < lanes ? lane : 0;
            out.value[k][0][lane] = aa[from][k];
            out.value[k][1][lane] = bb[from][k];
            out.value[k][2][lane] = cc[from][k];
            out.value[k][3][lane] = dd[from][k];
        }
}

void design_normal_products_of_pairs(const double* a, const double* b, const double* c,
                                     const double* d, const lane_observations& obs, int cnt,
                                     const similarity_parameters* p, normal_sums* out,
                                     lane_width width) {
    const int lanes = obs.lanes;
    lane_angles angles;
    double rotation[PAIR_LANES];
    for (int lane = 0; lane < PAIR_LANES; ++lane) {
        const similarity_parameters& q = p[lane < lanes ? lane : 0];
        angles.s[lane] = q.sc0;
        rotation[lane] = q.teta0;
    }
    cos_sin_of_four(rotation, angles.C, angles.S);
    lane_phases phases;
    take_phases(p, lanes, cnt, phases);

    double chain[9][PAIR_LANES];
#if defined(FDMATCH_VECTOR_LANES)
    if (width == lane_width::four && avx2_available())
        products_four(a, b, c, d, obs, phases, cnt, angles, chain);
    else if (width != lane_width::one)
        products_two(a, b, c, d, obs, phases, cnt, angles, chain);
    else
        products_one(a, b, c, d, obs, phases, cnt, angles, chain);
#else
    (void)width;
    products_one(a, b, c, d, obs, phases, cnt, angles, chain);
#endif

    for (int lane = 0; lane < lanes; ++lane) {
        double all[9];
        for (int i = 0; i < 9; ++i) all[i] = chain[i][lane];
        out[lane].set(all);
        double row[4];
        model_block::unscaled_prediction(row, a[0], b[0], c[0], d[0], angles.C[lane],
                                         angles.S[lane], phases.cos_phase[0][lane],
                                         phases.sin_phase[0][lane]);
        out[lane].a00 = row[0];
        out[lane].a10 = row[1];
        out[lane].cos_teta0 = angles.C[lane];
    }
}

}  // namespace fdmatch
