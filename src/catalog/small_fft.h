// A radix-2 discrete Fourier transform of one fixed length, its twiddles
// computed once, for evaluating a trigonometric polynomial on a grid.
#pragma once

#include <complex>
#include <cstddef>
#include <vector>

namespace fdmatch {

class small_fft {
public:
    // `length` must be a power of two.
    explicit small_fft(std::size_t length);
    std::size_t length() const { return length_; }
    // data[j] <- sum_n data[n] e^{-2 pi i n j / length}, in place, the
    // real and imaginary parts held apart (so that no load straddles two
    // stores and the butterflies run in vector lanes).
    void forward(double* real, double* imag) const;

private:
    std::size_t length_;
    // e^{-2 pi i j / length}, j < length / 2
    std::vector<double> twiddle_real_;
    std::vector<double> twiddle_imag_;
    std::vector<std::size_t> bit_reversed_;
};

}  // namespace fdmatch
