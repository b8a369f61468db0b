/*
 * Plans, once per length and harmonic count, a transform that skips work on known zeros, and
 * applies it to one grid. The constructor replays the butterflies without data, tracking which
 * places may be non-zero, and sorts them into the lists that run() follows before its full stages.
 * forward() scatters the products into bit-reversed slots and lets run() work in place, only
 * reading the plan.
 */
#include "estimate/small_fft.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace fdmatch {

harmonic_grid_fft::harmonic_grid_fft(std::size_t length, int harmonics)
    : length_(length), harmonics_(harmonics), dense_half_(length) {
    const double two_pi = 6.283185307179586;
    for (std::size_t j = 0; j < length / 2; ++j) {
        const double a = two_pi * static_cast<double>(j) / static_cast<double>(length);
        twiddle_real_.push_back(std::cos(a));
        twiddle_imag_.push_back(-std::sin(a));
    }
    int bits = 0;
    while ((std::size_t{1} << bits) < length) ++bits;
    // With length 8 there are 3 bits, so harmonic +1 goes from 1 to 4 and -1 stays at 7.
    const auto reversed = [&](std::size_t j) {
        std::size_t r = 0;
        for (int b = 0; b < bits; ++b)
            if (j & (std::size_t{1} << b)) r |= std::size_t{1} << (bits - 1 - b);
        return r;
    };
    std::vector<bool> known(length, false);  // may hold a non-zero
    for (int k = 0; k < harmonics; ++k) {
        const std::size_t plus = static_cast<std::size_t>(k + 1);
        plus_slot_.push_back(reversed(plus));
        minus_slot_.push_back(reversed(length - plus));
        known[plus_slot_.back()] = true;
        known[minus_slot_.back()] = true;
    }
    for (std::size_t half = 1; half < length; half *= 2) {
        // Tested before the stage is sorted, because full stages read every place.
        if (std::find(known.begin(), known.end(), false) == known.end()) {
            dense_half_ = half;
            break;
        }
        const std::size_t stride = length / (2 * half);
        sparse_stage stage;
        for (std::size_t start = 0; start < length; start += 2 * half)
            for (std::size_t j = 0; j < half; ++j) {
                const std::size_t a = start + j, b = a + half;
                const butterfly fly{static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(b),
                                    static_cast<std::uint32_t>(j * stride)};
                if (known[a] && known[b])
                    stage.both.push_back(fly);
                else if (known[a])
                    stage.upper_only.push_back(fly);
                else if (known[b])
                    stage.lower_only.push_back(fly);
                // A non-zero input reaches both outputs; a pair of zeros enters no list and stays
                // unwritten.
                known[a] = known[b] = known[a] || known[b];
            }
        sparse_.push_back(std::move(stage));
    }
    // One harmonic spreads to every place by the last stage, so zeros remain only when harmonics
    // is 0.
    if (dense_half_ == length)
        for (std::size_t j = 0; j < length; ++j)
            if (!known[j]) zeros_.push_back(static_cast<std::uint32_t>(j));
}

// The arrays need no clearing: run() reads a place only after a slot or an earlier butterfly has
// filled it.
void harmonic_grid_fft::forward(const std::complex<double>* products, double* real,
                                double* imag) const {
    for (int k = 0; k < harmonics_; ++k) {
        const std::size_t plus = plus_slot_[static_cast<std::size_t>(k)];
        const std::size_t minus = minus_slot_[static_cast<std::size_t>(k)];
        real[plus] = products[k].real();
        imag[plus] = products[k].imag();
        real[minus] = products[harmonics_ + k].real();
        imag[minus] = products[harmonics_ + k].imag();
    }
    run<double, 1>(real, imag);
}

}  // namespace fdmatch
