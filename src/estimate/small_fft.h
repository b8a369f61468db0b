// A radix-2 discrete Fourier transform of one fixed length, its twiddles
// computed once, for evaluating a trigonometric polynomial on a grid.
#pragma once

#include <complex>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "common/vector_lanes.h"

namespace fdmatch {

// data[j] <- sum_n data[n] e^{-2 pi i n j / length} on a grid whose only
// non-zeros are harmonics +1..+K (at n = 1..K) and -1..-K (at n =
// length-1..length-K): the butterflies of a decimation-in-time transform
// after a bit-reversal pass, on the same values, less those that only move
// zeros. The harmonics are written straight to their bit-reversed
// places, so no pass permutes the grid, and a butterfly one of whose
// inputs is known to be zero reduces to what it computes exactly: a copy,
// or the twiddled value and its negation. The output is in natural order.
//
// A grid holds `width` interleaved grids, value j of grid l at j * width + l,
// so that the same butterfly runs on several grids in one vector register.
class harmonic_grid_fft {
public:
    // `length` a power of two above 2 * harmonics.
    harmonic_grid_fft(std::size_t length, int harmonics);
    std::size_t length() const { return length_; }
    // Where harmonic k + 1 and -(k + 1) go, k < harmonics.
    std::size_t plus_slot(int k) const { return plus_slot_[static_cast<std::size_t>(k)]; }
    std::size_t minus_slot(int k) const { return minus_slot_[static_cast<std::size_t>(k)]; }

    // The transform of the harmonics already written to their slots; the
    // other values of the grid are never read. V is a double or a vector
    // of `width` doubles.
    template <typename V, std::size_t width>
    void run(double* real, double* imag) const;

    // One grid: harmonics k + 1 at products[k], -(k + 1) at
    // products[harmonics + k], into real and imag of `length` values.
    void forward(const std::complex<double>* products, double* real, double* imag) const;

private:
    struct butterfly {
        std::uint32_t upper, lower, twiddle;
    };
    struct sparse_stage {
        std::vector<butterfly> both;        // neither input known zero
        std::vector<butterfly> upper_only;  // the lower input is zero
        std::vector<butterfly> lower_only;  // the upper input is zero
    };
    std::size_t length_;
    int harmonics_;
    std::vector<double> twiddle_real_;
    std::vector<double> twiddle_imag_;
    std::vector<std::size_t> plus_slot_;
    std::vector<std::size_t> minus_slot_;
    std::vector<sparse_stage> sparse_;   // the first stages, while zeros are left
    std::size_t dense_half_;             // the half size of the first full stage
    std::vector<std::uint32_t> zeros_;   // still zero after every stage
};

template <typename V, std::size_t width>
__attribute__((always_inline)) inline void harmonic_grid_fft::run(double* real,
                                                                  double* imag) const {
    using vector_lanes::broadcast;
    using vector_lanes::load;
    using vector_lanes::store;
    V zero{};
            broadcast(zero, 0.0);
    for (const sparse_stage& stage : sparse_) {
        for (const butterfly& b : stage.both) {
            V wr{};
            broadcast(wr, twiddle_real_[b.twiddle]);
            V wi{};
            broadcast(wi, twiddle_imag_[b.twiddle]);
            V ar, ai, br, bi;
            load(ar, real + b.upper * width);
            load(ai, imag + b.upper * width);
            load(br, real + b.lower * width);
            load(bi, imag + b.lower * width);
            const V odd_r = br * wr - bi * wi;
            const V odd_i = br * wi + bi * wr;
            store(real + b.lower * width, V(ar - odd_r));
            store(imag + b.lower * width, V(ai - odd_i));
            store(real + b.upper * width, V(ar + odd_r));
            store(imag + b.upper * width, V(ai + odd_i));
        }
        // a - 0 w = a + 0 w = a, whatever a is: w is finite.
        for (const butterfly& b : stage.upper_only) {
            std::memcpy(real + b.lower * width, real + b.upper * width, width * sizeof(double));
            std::memcpy(imag + b.lower * width, imag + b.upper * width, width * sizeof(double));
        }
        // 0 + odd = odd, 0 - odd.
        for (const butterfly& b : stage.lower_only) {
            V wr{};
            broadcast(wr, twiddle_real_[b.twiddle]);
            V wi{};
            broadcast(wi, twiddle_imag_[b.twiddle]);
            V br, bi;
            load(br, real + b.lower * width);
            load(bi, imag + b.lower * width);
            const V odd_r = br * wr - bi * wi;
            const V odd_i = br * wi + bi * wr;
            store(real + b.lower * width, V(zero - odd_r));
            store(imag + b.lower * width, V(zero - odd_i));
            store(real + b.upper * width, odd_r);
            store(imag + b.upper * width, odd_i);
        }
    }
    for (const std::uint32_t j : zeros_) {
        store(real + j * width, zero);
        store(imag + j * width, zero);
    }
    for (std::size_t half = dense_half_; half < length_; half *= 2) {
        const std::size_t stride = length_ / (2 * half);
        for (std::size_t start = 0; start < length_; start += 2 * half) {
            double* ar_at = real + start * width;
            double* ai_at = imag + start * width;
            double* br_at = real + (start + half) * width;
            double* bi_at = imag + (start + half) * width;
            for (std::size_t j = 0; j < half; ++j) {
                V wr{};
            broadcast(wr, twiddle_real_[j * stride]);
                V wi{};
            broadcast(wi, twiddle_imag_[j * stride]);
                V ar, ai, br, bi;
                load(ar, ar_at + j * width);
                load(ai, ai_at + j * width);
                load(br, br_at + j * width);
                load(bi, bi_at + j * width);
                const V odd_r = br * wr - bi * wi;
                const V odd_i = br * wi + bi * wr;
                store(br_at + j * width, V(ar - odd_r));
                store(bi_at + j * width, V(ai - odd_i));
                store(ar_at + j * width, V(ar + odd_r));
                store(ai_at + j * width, V(ai + odd_i));
            }
        }
    }
}

}  // namespace fdmatch
