// The two series (x, then y) a polygon's harmonics rebuild, kept as the
// harmonic stage shows them so that they can be shown again later, in the
// order a pass's trace expects.
#pragma once

#include <vector>

#include "contour/fourier.h"

namespace fdmatch {

class series_keeper final : public series_trace {
public:
    void fourier_series(double a0, const double* series, int n) override {
        kept_[count_ % 2] = {a0, n, std::vector<double>(series, series + 2 * n)};
        ++count_;
    }
    void show(series_trace& trace) const {
        for (int k = 0; k < count_ && k < 2; ++k)
            trace.fourier_series(kept_[k].a0, kept_[k].series.data(), kept_[k].n);
    }

private:
    struct kept_series {
        double a0 = 0;
        int n = 0;
        std::vector<double> series;
    };
    kept_series kept_[2];
    int count_ = 0;
};

}  // namespace fdmatch
