// How far two point lists are from being one shape: the least-squares
// similarity (scale, rotation, shift) that carries `a` onto `b`, point for
// point, and the root mean square distance left over.
#pragma once

#include <cmath>
#include <complex>
#include <vector>

#include "common/outline.h"

namespace congruence {

struct fit {
    double scale;
    double rms_residual;
    double size;  // root mean square distance of b's points from their centre
};

inline fit similarity_fit(const std::vector<fdmatch::point2>& a, const std::vector<fdmatch::point2>& b) {
    using cplx = std::complex<double>;
    const std::size_t n = a.size();
    cplx ca = 0.0;
    cplx cb = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        ca += cplx(a[i].x, a[i].y);
        cb += cplx(b[i].x, b[i].y);
    }
    ca /= static_cast<double>(n);
    cb /= static_cast<double>(n);
    cplx cross = 0.0;
    double norm = 0.0;
    double size = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const cplx pa = cplx(a[i].x, a[i].y) - ca;
        const cplx pb = cplx(b[i].x, b[i].y) - cb;
        cross += std::conj(pa) * pb;
        norm += std::norm(pa);
        size += std::norm(pb);
    }
    const cplx z = cross / norm;
    double residual = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const cplx pa = cplx(a[i].x, a[i].y) - ca;
        const cplx pb = cplx(b[i].x, b[i].y) - cb;
        residual += std::norm(z * pa - pb);
    }
    return {std::abs(z), std::sqrt(residual / static_cast<double>(n)),
            std::sqrt(size / static_cast<double>(n))};
}

}  // namespace congruence
