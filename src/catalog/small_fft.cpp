/*
 * Prepares the tables for one transform length and applies them as an iterative decimation-in-time
 * FFT. The constructor stores the twiddles and each index's bit reversal; forward permutes its
 * input by that table, then merges blocks of doubling size. Since forward writes only the caller's
 * arrays, threads may share one object.
 */
#include "catalog/small_fft.h"

#include <cmath>
#include <utility>

namespace fdmatch {

small_fft::small_fft(std::size_t length) : length_(length), bit_reversed_(length) {
    const double two_pi = 6.283185307179586;
    for (std::size_t j = 0; j < length / 2; ++j) {
        const double a = two_pi * static_cast<double>(j) / static_cast<double>(length);
        twiddle_real_.push_back(std::cos(a));
        twiddle_imag_.push_back(-std::sin(a));
    }
    int bits = 0;
    while ((std::size_t{1} << bits) < length) ++bits;
    for (std::size_t j = 0; j < length; ++j) {
        std::size_t r = 0;
        // Mirrors the low `bits` bits: for length 8, j = 3 (011) gives r = 6 (110).
        for (int b = 0; b < bits; ++b)
            if (j & (std::size_t{1} << b)) r |= std::size_t{1} << (bits - 1 - b);
        bit_reversed_[j] = r;
    }
}

void small_fft::forward(double* real, double* imag) const {
    for (std::size_t j = 0; j < length_; ++j) {
        const std::size_t r = bit_reversed_[j];
        // Swapping only when j < r visits each pair once; a second swap would undo the first.
        if (j < r) {
            std::swap(real[j], real[r]);
            std::swap(imag[j], imag[r]);
        }
    }
    for (std::size_t half = 1; half < length_; half *= 2) {
        // Step through the table: at length 8 it is 4, 2, 1 for half = 1, 2, 4.
        const std::size_t stride = length_ / (2 * half);
        for (std::size_t start = 0; start < length_; start += 2 * half) {
            double* ar = real + start;
            double* ai = imag + start;
            double* br = real + start + half;
            double* bi = imag + start + half;
            for (std::size_t j = 0; j < half; ++j) {
                const double wr = twiddle_real_[j * stride];
                const double wi = twiddle_imag_[j * stride];
                const double odd_r = br[j] * wr - bi[j] * wi;
                const double odd_i = br[j] * wi + bi[j] * wr;
                br[j] = ar[j] - odd_r;
                bi[j] = ai[j] - odd_i;
                ar[j] += odd_r;
                ai[j] += odd_i;
            }
        }
    }
}

}  // namespace fdmatch
