#include "catalog/small_fft.h"

#include <cmath>
#include <utility>

namespace fdmatch {

small_fft::small_fft(std::size_t length) : length_(length), bit_reversed_(length) {
    const double two_pi = 6.283185307179586;
    twiddles_.reserve(length / 2);
    for (std::size_t j = 0; j < length / 2; ++j) {
        const double a = two_pi * static_cast<double>(j) / static_cast<double>(length);
        twiddles_.emplace_back(std::cos(a), -std::sin(a));
    }
    int bits = 0;
    while ((std::size_t{1} << bits) < length) ++bits;
    for (std::size_t j = 0; j < length; ++j) {
        std::size_t r = 0;
        for (int b = 0; b < bits; ++b)
            if (j & (std::size_t{1} << b)) r |= std::size_t{1} << (bits - 1 - b);
        bit_reversed_[j] = r;
    }
}

void small_fft::forward(std::complex<double>* data) const {
    for (std::size_t j = 0; j < length_; ++j)
        if (j < bit_reversed_[j]) std::swap(data[j], data[bit_reversed_[j]]);
    for (std::size_t half = 1; half < length_; half *= 2) {
        const std::size_t stride = length_ / (2 * half);
        for (std::size_t start = 0; start < length_; start += 2 * half) {
            for (std::size_t j = 0; j < half; ++j) {
                const std::complex<double> w = twiddles_[j * stride];
                const std::complex<double> odd = data[start + j + half] * w;
                data[start + j + half] = data[start + j] - odd;
                data[start + j] += odd;
            }
        }
    }
}

}  // namespace fdmatch
