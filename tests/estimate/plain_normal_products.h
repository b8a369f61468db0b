// What the side-by-side normal products are held to: random candidate and map
// harmonics, and the literal twin's design matrix of a pair, transposed and
// multiplied the plain way.
#pragma once

#include <random>
#include <vector>

#include "estimate/similarity_parameters.h"
#include "literal/literal_amatrix.h"
#include "matrix/matrix.h"

namespace fdmatch {

struct test_harmonics {
    std::vector<double> a, b, c, d;
};

// `count` harmonics of each kind, uniform in [-size, size].
inline test_harmonics random_harmonics(std::mt19937& rng, double size, int count) {
    std::uniform_real_distribution<double> value(-size, size);
    test_harmonics h;
    for (auto* v : {&h.a, &h.b, &h.c, &h.d}) {
        v->resize(static_cast<std::size_t>(count));
        for (double& x : *v) x = value(rng);
    }
    return h;
}

// A^T b and A^T A of a pair, room for `capacity` harmonics.
struct plain_products {
    explicit plain_products(int capacity)
        : design(dmatrix(0, 4 * capacity, 0, 3)),
          observed(dmatrix(0, 4 * capacity, 0, 1)),
          transposed(dmatrix(0, 3, 0, 4 * capacity)) {}

    row_matrix design, observed, transposed;
    row_matrix at_b = dmatrix(0, 3, 0, 1);
    row_matrix at_a = dmatrix(0, 3, 0, 3);

    void make(const test_harmonics& can, const test_harmonics& map, int cnt,
              const similarity_parameters& p) {
        fdmatch_literal::literal_amatrix(design, can.a.data(), can.b.data(), can.c.data(),
                                         can.d.data(), cnt, p);
        for (int k = 0; k < cnt; ++k) {
            observed[4 * k][0] = map.a[static_cast<std::size_t>(k)];
            observed[4 * k + 1][0] = map.b[static_cast<std::size_t>(k)];
            observed[4 * k + 2][0] = map.c[static_cast<std::size_t>(k)];
            observed[4 * k + 3][0] = map.d[static_cast<std::size_t>(k)];
        }
        transpose(4 * cnt, 3, design, transposed);
        matrix_mult(3, 4 * cnt, 1, transposed, observed, at_b);
        matrix_mult(3, 4 * cnt, 3, transposed, design, at_a);
    }
};

}  // namespace fdmatch
