// The grid the branch and bound starts from is tabled per candidate: most
// map outlines are decided on it, a value at or above the threshold (no
// proof) or every interval's envelope below it (proven), so the sines and
// cosines of a finer phase are taken only near a close call.
#include "catalog/low_harmonic_bound.h"

#include <algorithm>
#include <cmath>

#include "catalog/magnitude_bound.h"
#include "estimate/complex_product.h"

namespace fdmatch {
namespace {

constexpr double pi = 3.141592653589793;
// Intervals split past the starting grid before the bound gives up, which
// leaves the fit to decide.
constexpr int MAX_SPLITS = 24;

}  // namespace

low_harmonic_bound::low_harmonic_bound(int harmonics) : harmonics_(std::max(harmonics, 0)) {}

void low_harmonic_bound::choose(const std::complex<double>* candidate) {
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
    const std::size_t terms = frequencies_.size();
    start_real_.assign(terms * points_, 0.0);
    start_imag_.assign(terms * points_, 0.0);
    for (std::size_t j = 0; j < points_; ++j)
        for (std::size_t t = 0; t < terms; ++t) {
            start_real_[t * points_ + j] = grids_[0][j * terms + t].real();
            start_imag_[t * points_ + j] = grids_[0][j * terms + t].imag();
        }
}

low_harmonic_bound::low_value low_harmonic_bound::evaluate(const std::complex<double>* turns) const {
    std::complex<double> h(0, 0), dh(0, 0);
    for (std::size_t t = 0; t < products_.size(); ++t) {
        const std::complex<double> term = times(products_[t], turns[t]);
        h += term;
        dh += std::complex<double>(frequencies_[t] * term.imag(), -frequencies_[t] * term.real());  // -i f term
    }
    return {std::norm(h), 2 * (h.real() * dh.real() + h.imag() * dh.imag())};
}

namespace {

// The starting grid's values, point by point in lanes: per point the
// arithmetic of evaluate, term after term in the same order.
struct start_grid {
    const double* real;
    const double* imag;
    const std::complex<double>* products;
    const double* frequencies;
    std::size_t terms, points;
};

// 8 to 64 points, a power of two (choose), in blocks of LANE_BLOCK.
constexpr std::size_t LANE_BLOCK = 8;

__attribute__((always_inline)) inline void start_values(const start_grid& in, double* g, double* dg) {
    for (std::size_t from = 0; from < in.points; from += LANE_BLOCK) {
        double h_re[LANE_BLOCK], h_im[LANE_BLOCK], dh_re[LANE_BLOCK], dh_im[LANE_BLOCK];
        for (std::size_t j = 0; j < LANE_BLOCK; ++j) h_re[j] = h_im[j] = dh_re[j] = dh_im[j] = 0;
        for (std::size_t t = 0; t < in.terms; ++t) {
            const double p_re = in.products[t].real(), p_im = in.products[t].imag();
            const double f = in.frequencies[t], minus_f = -in.frequencies[t];
            const double* turn_re = in.real + t * in.points + from;
            const double* turn_im = in.imag + t * in.points + from;
            for (std::size_t j = 0; j < LANE_BLOCK; ++j) {
                const double c = turn_re[j], s = turn_im[j];
                const double term_re = p_re * c - p_im * s;
                const double term_im = p_re * s + p_im * c;
                h_re[j] += term_re;
                h_im[j] += term_im;
                dh_re[j] += f * term_im;
                dh_im[j] += minus_f * term_re;
            }
        }
        for (std::size_t j = 0; j < LANE_BLOCK; ++j) {
            g[from + j] = h_re[j] * h_re[j] + h_im[j] * h_im[j];
            dg[from + j] = 2 * (h_re[j] * dh_re[j] + h_im[j] * dh_im[j]);
        }
    }
}

__attribute__((target("avx2"))) void start_values_four(const start_grid& in, double* g, double* dg) {
    start_values(in, g, dg);
}

void start_values_two(const start_grid& in, double* g, double* dg) { start_values(in, g, dg); }

bool avx2_available() { return __builtin_cpu_supports("avx2"); }

}  // namespace

void low_harmonic_bound::evaluate_start(double* g, double* dg) const {
    const start_grid in{start_real_.data(), start_imag_.data(), products_.data(), frequencies_.data(),
                        products_.size(), points_};
    if (avx2_available())
        start_values_four(in, g, dg);
    else
        start_values_two(in, g, dg);
}

bool low_harmonic_bound::proves_above(const std::complex<double>* candidate,
                                      const float* candidate_magnitudes, double cosine,
                                      const std::complex<double>* map, const float* map_row,
                                      double limit, double* floor) {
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
    double start_g[64], start_dg[64];
    evaluate_start(start_g, start_dg);
    // The highest envelope over the starting grid bounds max |H_L|^2.
    double highest = 0;
    for (std::size_t j = 0; j < points; ++j) {
        const low_value v{start_g[j], start_dg[j]};
        if (!(v.g < threshold)) return false;
        const double e = envelope(v, pi / static_cast<double>(points));
        highest = std::max(highest, e);
        if (!(e < threshold)) stack_.push_back({j, 0});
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
    if (floor) {
        // As the threshold is taken from the limit, backwards.
        const double cosine_bound = std::sqrt(highest) + std::max(rest, 0.0) + BOUND_SLACK;
        *floor = std::max(limit, 1 - cosine_bound * cosine_bound);
    }
    return true;
}

}  // namespace fdmatch
