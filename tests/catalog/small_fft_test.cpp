// The grid transform against its literal sum.
#include "catalog/small_fft.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

TEST(small_fft, equals_the_direct_sum_for_every_length) {
    std::mt19937 random(7);
    std::normal_distribution<double> normal;
    // Powers of two from the trivial length 1, where the transform leaves its one value as it is.
    for (std::size_t length : {1u, 2u, 4u, 16u, 256u, 1024u}) {
        std::vector<std::complex<double>> data(length);
        for (auto& z : data) z = {normal(random), normal(random)};
        std::vector<double> real, imag;
        for (const auto& z : data) {
            real.push_back(z.real());
            imag.push_back(z.imag());
        }
        // Works in place, overwriting both arrays; data keeps the input for the direct sum.
        fdmatch::small_fft(length).forward(real.data(), imag.data());
        for (std::size_t j = 0; j < length; ++j) {
            std::complex<double> sum(0, 0);
            for (std::size_t n = 0; n < length; ++n) {
                // Reducing n * j first keeps the angle within one turn, where sine and cosine lose
                // least: at length 1024, 1023 * 1023 becomes 1.
                const double a = -2 * 3.141592653589793 * static_cast<double>((n * j) % length) /
                                 static_cast<double>(length);
                sum += data[n] * std::complex<double>(std::cos(a), std::sin(a));
            }
            // The sum is not divided by the length, and the tolerance grows with it, to about 1e-8
            // at 1024.
            EXPECT_NEAR(std::abs(std::complex<double>(real[j], imag[j]) - sum), 0, 1e-11 * static_cast<double>(length))
                << "length " << length << " index " << j;
        }
    }
}

}  // namespace
