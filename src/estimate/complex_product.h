// Complex products written out, the one formula on every input: where a
// product overflows, std::complex's operator* follows Annex G and recovers
// infinities that the plain formula turns into NaN, so the two can differ
// in exactly the cases a fit must score alike on every build.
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
