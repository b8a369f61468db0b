// The grid transform against its literal sum.
#include "estimate/small_fft.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

TEST(harmonic_grid_fft, equals_the_direct_sum_for_every_length_and_harmonic_count) {
    std::mt19937 random(7);
    std::normal_distribution<double> normal;
    struct grid_case {
        std::size_t length;
        int harmonics;
    };
    // Zero harmonics is a case of its own: there are no products, and the output must be zero
    // throughout. In each case twice the harmonic count stays below the length, so the two halves
    // of the products never share a grid index.
    for (const grid_case& c : {grid_case{16, 0}, grid_case{16, 1}, grid_case{16, 2}, grid_case{64, 3},
                               grid_case{128, 16}, grid_case{256, 32}, grid_case{256, 20},
                               grid_case{1024, 100}}) {
        // The first half holds harmonics 1 upward, the second half their mirror places counted
        // back from the length. For length 256 and 32 harmonics, products[0] belongs to index 1,
        // products[32] to 255 and products[63] to 224.
        std::vector<std::complex<double>> products(2 * static_cast<std::size_t>(c.harmonics));
        for (auto& z : products) z = {normal(random), normal(random)};
        std::vector<double> real(c.length), imag(c.length);
        fdmatch::harmonic_grid_fft(c.length, c.harmonics).forward(products.data(), real.data(), imag.data());
        for (std::size_t j = 0; j < c.length; ++j) {
            std::complex<double> sum(0, 0);
            for (int k = 0; k < c.harmonics; ++k) {
                const std::size_t n = static_cast<std::size_t>(k + 1);
                for (const auto& [at, z] : {std::pair{n, products[static_cast<std::size_t>(k)]},
                                            std::pair{c.length - n, products[static_cast<std::size_t>(c.harmonics + k)]}}) {
                    // Reducing at * j as an integer keeps the angle within one turn without
                    // rounding: 255 * 255 modulo 256 is 1.
                    const double a = -2 * 3.141592653589793 * static_cast<double>((at * j) % c.length) /
                                     static_cast<double>(c.length);
                    sum += z * std::complex<double>(std::cos(a), std::sin(a));
                }
            }
            EXPECT_NEAR(std::abs(std::complex<double>(real[j], imag[j]) - sum), 0,
                        1e-11 * static_cast<double>(c.length))
                << "length " << c.length << " harmonics " << c.harmonics << " index " << j;
        }
    }
}

}  // namespace
