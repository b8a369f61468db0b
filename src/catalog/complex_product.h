// Complex products written out: std::complex's operator* must follow
// Annex G for infinities and NaNs, which costs a library call on every
// product the compiler cannot prove finite. The values here are finite.
#pragma once

#include <complex>

namespace fdmatch {

inline std::complex<double> times(std::complex<double> a, std::complex<double> b) {
    return {a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real()};
}

// conj(a) * b.
inline std::complex<double> conj_times(std::complex<double> a, std::complex<double> b) {
    return {a.real() * b.real() + a.imag() * b.imag(), a.real() * b.imag() - a.imag() * b.real()};
}

}  // namespace fdmatch
