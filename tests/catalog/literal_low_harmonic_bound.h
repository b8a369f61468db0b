// The low-harmonic bound as first written, one grid point after the other:
// the literal reading the bound's lanes must agree with on every pair.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstddef>
#include <utility>
#include <vector>

#include "catalog/low_harmonic_bound.h"
#include "catalog/magnitude_bound.h"
#include "estimate/complex_product.h"

namespace fdmatch {

class literal_low_harmonic_bound {
public:
    explicit literal_low_harmonic_bound(int harmonics) : harmonics_(std::max(harmonics, 0)) {}
    void choose(const std::complex<double>* candidate);
    bool proves_above(const std::complex<double>* candidate, const float* candidate_magnitudes,
                      double cosine, const std::complex<double>* map, const float* map_row,
                      double limit);

private:
    static constexpr double pi = 3.141592653589793;
    static constexpr int MAX_SPLITS = 24;
    struct low_value {
        double g, dg;
    };
    low_value evaluate(const std::complex<double>* turns) const;

    int harmonics_;
    std::vector<std::size_t> positions_;
    std::vector<std::size_t> row_positions_;
    std::vector<double> frequencies_;
    double candidate_energy_ = 0;
    std::size_t points_ = 0;
    std::array<std::vector<std::complex<double>>, 3> grids_;
    std::vector<std::complex<double>> turns_;
    std::vector<std::complex<double>> products_;
    struct interval {
        std::size_t index, depth;
    };
    std::vector<interval> stack_;
};

inline void literal_low_harmonic_bound::choose(const std::complex<double>* candidate) {
    const std::size_t k_count = static_cast<std::size_t>(harmonics_);
    std::vector<std::pair<double, std::size_t>> energy;  // (-energy, n - 1): most first, ties to the lower n
    candidate_energy_ = 0;
    for (std::size_t n = 0; n < k_count; ++n) {
        energy.emplace_back(-(std::norm(candidate[n]) + std::norm(candidate[k_count + n])), n);
        candidate_energy_ -= energy.back().first;
    }
    // Among the frequencies a scan row holds, so that the map's magnitudes
    // come from it.
    energy.resize(std::min(k_count, SCAN_FREQUENCIES));
    const std::size_t taken = std::min(LOW_FREQUENCIES, energy.size());
    std::partial_sort(energy.begin(), energy.begin() + static_cast<std::ptrdiff_t>(taken), energy.end());
    positions_.clear();
    row_positions_.clear();
    frequencies_.clear();
    for (std::size_t j = 0; j < taken; ++j) {
        const std::size_t n = energy[j].second;
        positions_.push_back(n);
        row_positions_.push_back(n);
        frequencies_.push_back(static_cast<double>(n + 1));
        positions_.push_back(k_count + n);
        row_positions_.push_back(SCAN_FREQUENCIES + n);
        frequencies_.push_back(-static_cast<double>(n + 1));
    }
    products_.resize(positions_.size());
    // A starting grid of a few points per period of g's fastest term, and
    // the grids of its first splits, each three times finer.
    const auto [lowest, highest] = std::minmax_element(frequencies_.begin(), frequencies_.end());
    points_ = 8;
    while (!frequencies_.empty() && static_cast<double>(points_) < 2 * (*highest - *lowest) && points_ < 64)
        points_ *= 2;
    std::size_t points = points_;
    for (auto& grid : grids_) {
        grid.clear();
        for (std::size_t j = 0; j < points; ++j)
            for (const double f : frequencies_) {
                const double angle = -f * 2 * pi * static_cast<double>(j) / static_cast<double>(points);
                grid.emplace_back(std::cos(angle), std::sin(angle));
            }
        points *= 3;
    }
}

literal_low_harmonic_bound::low_value literal_low_harmonic_bound::evaluate(const std::complex<double>* turns) const {
    std::complex<double> h(0, 0), dh(0, 0);
    for (std::size_t t = 0; t < products_.size(); ++t) {
        const std::complex<double> term = times(products_[t], turns[t]);
        h += term;
        dh += std::complex<double>(frequencies_[t] * term.imag(), -frequencies_[t] * term.real());  // -i f term
    }
    return {std::norm(h), 2 * (h.real() * dh.real() + h.imag() * dh.imag())};
}

inline bool literal_low_harmonic_bound::proves_above(const std::complex<double>* candidate,
                                      const float* candidate_magnitudes, double cosine,
                                      const std::complex<double>* map, const float* map_row,
                                      double limit) {
    if (!(limit < 1) || products_.empty()) return false;
    if (!(candidate_energy_ > 0) || !std::isfinite(candidate_energy_)) return false;
    double rest = cosine;
    for (std::size_t t = 0; t < positions_.size(); ++t)
        rest -= static_cast<double>(candidate_magnitudes[positions_[t]]) * static_cast<double>(map_row[row_positions_[t]]);
    // The unit magnitudes and their sum are single precision, as in the
    // magnitude bound: its slack covers their rounding here too.
    const double reach = std::sqrt(1 - limit) - std::max(rest, 0.0) - BOUND_SLACK;
    if (!(reach > 0)) return false;
    const double threshold = reach * reach;

    // The map's terms scaled to unit energy by its unit magnitudes, which
    // saves summing its energy: |m_k| / sqrt(E_map) is the magnitude.
    const double candidate_scale = 1 / std::sqrt(candidate_energy_);
    double sizes[2 * LOW_FREQUENCIES];
    for (std::size_t t = 0; t < positions_.size(); ++t) {
        const std::size_t p = positions_[t];
        const double map_size = std::sqrt(std::norm(map[p]));
        if (!std::isfinite(map_size)) return false;
        const double map_scale = map_size > 0 ? static_cast<double>(map_row[row_positions_[t]]) / map_size : 0.0;
        products_[t] = conj_times(candidate[p], map[p]) * (candidate_scale * map_scale);
        sizes[t] = std::sqrt(std::norm(products_[t]));
    }
    // max |g''| <= sum_{s,t} (f_s - f_t)^2 |p_s| |p_t|.
    double curvature = 0;
    for (std::size_t s = 0; s < products_.size(); ++s)
        for (std::size_t t = s + 1; t < products_.size(); ++t) {
            const double d = frequencies_[s] - frequencies_[t];
            curvature += 2 * d * d * sizes[s] * sizes[t];
        }
    curvature *= 1 + 1e-9;
    const auto envelope = [&](const low_value& v, double radius) {
        // Rounding in g and g' is far below the absolute slack.
        return v.g + std::fabs(v.dg) * radius + curvature * radius * radius / 2 + 1e-12;
    };

    // Intervals by their centre's index on the grid of their depth.
    const std::size_t terms = products_.size();
    stack_.clear();
    std::size_t points = points_;
    for (std::size_t j = 0; j < points; ++j) {
        const low_value v = evaluate(grids_[0].data() + j * terms);
        if (!(v.g < threshold)) return false;
        if (!(envelope(v, pi / static_cast<double>(points)) < threshold)) stack_.push_back({j, 0});
    }
    std::vector<std::complex<double>>& turns = turns_;
    turns.resize(terms);
    int splits = 0;
    while (!stack_.empty()) {
        const interval at = stack_.back();
        stack_.pop_back();
        if (++splits > MAX_SPLITS) return false;
        const std::size_t depth = at.depth + 1;
        std::size_t finer = points_;
        for (std::size_t d = 0; d < depth; ++d) finer *= 3;
        const double radius = pi / static_cast<double>(finer);
        for (std::size_t child = 0; child < 3; ++child) {
            const std::size_t index = (3 * at.index + finer - 1 + child) % finer;
            const std::complex<double>* at_turns;
            if (depth < grids_.size()) {
                at_turns = grids_[depth].data() + index * terms;
            } else {
                const double phase = 2 * radius * static_cast<double>(index);
                for (std::size_t t = 0; t < terms; ++t)
                    turns[t] = std::complex<double>(std::cos(-frequencies_[t] * phase), std::sin(-frequencies_[t] * phase));
                at_turns = turns.data();
            }
            const low_value v = evaluate(at_turns);
            if (!(v.g < threshold)) return false;
            if (!(envelope(v, radius) < threshold)) stack_.push_back({index, depth});
        }
    }
    return true;
}

}  // namespace fdmatch
