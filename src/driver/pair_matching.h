// The matching stage: every candidate polygon against every map polygon.
#pragma once

#include <functional>

#include "matrix/matrix.h"

constexpr int REFINE_ITERATIONS = 16;

// The work matrices of the matching stage, allocated once per run.
extern row_matrix onemat, twomat, oneres, twores, onevec, twovec;
extern row_matrix trix, unknowns, bcantrix, bmaptrix, diffb;
// Mean squared error of every pair of the last pass: [candidate][map].
extern row_matrix mse;

// The best pair of a pass: indexes -1 when no pair scored below 1e41.
struct pass_report {
    int cand;
    int map;
    double minimum;
};

// Called after each pair with its candidate-list and map-list indexes; the
// similarity parameters then hold the pair's adjusted values.
using pair_observer = std::function<void(int cand, int map)>;

// Allocates the work matrices of the matching stage and of the least-squares
// solve, in their fixed order, once; later calls do nothing.
void allocate_work_matrices();

// Estimates and scores candidate i against map polygon j, printing the
// pair's working values; the score goes to mse[i][j].
void match_pair(int i, int j);

// Scores every pair of the current lists, candidate-major, and prints the
// pass's report line.
pass_report match_pass(const pair_observer& observer = {});
