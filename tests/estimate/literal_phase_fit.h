// The grid fit as first written, kept word for word as the twin the faster
// kernels must equal to the bit: a dense radix-2 transform with its
// bit-reversal pass, and fit_harmonics over it.
#pragma once

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <utility>
#include <vector>

#include "estimate/complex_product.h"

namespace literal_fit {

using fdmatch::conj_times;
using fdmatch::times;

// Finds the phase at which one set of harmonic coefficients best matches another, by maximising
// |H|^2, where H is the sum of their products, each turned by its harmonic number times the phase.
// fit_harmonics writes the products into the workspace, samples |H|^2 on a circular grid through
// small_fft, and refines the highest grid peaks with polish, which calls evaluate for exact values
// and derivatives. Given a limit below 1, it tries a grid of half the length first and may stop on
// a proven bound. Each fit overwrites the workspace buffers, so one workspace serves one fit at a
// time, at the harmonic count it was built for.
class small_fft {
public:
    explicit small_fft(std::size_t length);
    std::size_t length() const { return length_; }
    void forward(double* real, double* imag) const;

private:
    std::size_t length_;
    std::vector<double> twiddle_real_;
    std::vector<double> twiddle_imag_;
    std::vector<std::size_t> bit_reversed_;
};

// The length must be a power of two, since both the bit reversal and the halving stages rely on
// it. The table holds e^{-2 pi i j / length} for the first half turn only, which is all the
// butterflies read.
inline small_fft::small_fft(std::size_t length) : length_(length), bit_reversed_(length) {
    const double two_pi = 6.283185307179586;
    for (std::size_t j = 0; j < length / 2; ++j) {
        const double a = two_pi * static_cast<double>(j) / static_cast<double>(length);
        twiddle_real_.push_back(std::cos(a));
        twiddle_imag_.push_back(-std::sin(a));
    }
    int bits = 0;
    while ((std::size_t{1} << bits) < length) ++bits;
    // Mirrors the low bits of each index. With length 8 there are 3 bits, so 1 (001) goes to 4
    // (100) and 3 (011) to 6 (110).
    for (std::size_t j = 0; j < length; ++j) {
        std::size_t r = 0;
        for (int b = 0; b < bits; ++b)
            if (j & (std::size_t{1} << b)) r |= std::size_t{1} << (bits - 1 - b);
        bit_reversed_[j] = r;
    }
}

// Transforms in place, so both arrays must hold length_ values and their input is lost. The
// reordering comes first, because the butterflies then combine neighbouring blocks of 1, 2, 4 and
// so on.
inline void small_fft::forward(double* real, double* imag) const {
    for (std::size_t j = 0; j < length_; ++j) {
        const std::size_t r = bit_reversed_[j];
        // Bit reversal is its own inverse: swapping at both j and r would undo the exchange, so
        // only the lower index of a pair swaps.
        if (j < r) {
            std::swap(real[j], real[r]);
            std::swap(imag[j], imag[r]);
        }
    }
    for (std::size_t half = 1; half < length_; half *= 2) {
        // One table serves every stage by skipping entries. With length 16 and half 2 the stride
        // is 4, so j = 1 reads entry 4, which is e^{-i pi / 2}.
        const std::size_t stride = length_ / (2 * half);
        for (std::size_t start = 0; start < length_; start += 2 * half) {
            double* ar = real + start;
            double* ai = imag + start;
            double* br = real + start + half;
            double* bi = imag + start + half;
            for (std::size_t j = 0; j < half; ++j) {
                const double wr = twiddle_real_[j * stride];
                const double wi = twiddle_imag_[j * stride];
                const double odd_r = br[j] * wr - bi[j] * wi;
                const double odd_i = br[j] * wi + bi[j] * wr;
                // The lower half is written first because it needs ar and ai before the sums below
                // change them.
                br[j] = ar[j] - odd_r;
                bi[j] = ai[j] - odd_i;
                ar[j] += odd_r;
                ai[j] += odd_i;
            }
        }
    }
}

// After a full fit, score is the share of energy left unexplained, from 0 to 1. When the fit gave
// up, score is only a lower bound above the limit and the other fields are NaN. All are NaN when
// no score exists.
struct phase_fit {
    double score;
    double phase;
    std::complex<double> ratio;
};

class phase_fit_workspace {
public:
    explicit phase_fit_workspace(int harmonics);
    int harmonics_;
    small_fft fft_;
    small_fft coarse_fft_;
    std::vector<std::complex<double>> products_;
    std::vector<double> grid_real_;
    std::vector<double> grid_imag_;
};

namespace {

using cplx = std::complex<double>;

constexpr double pi = 3.141592653589793;
constexpr double two_pi = 6.283185307179586;
constexpr int PEAKS_POLISHED = 3;
constexpr int NEWTON_ROUNDS = 12;

// Smallest power of two that is at least 16 and at least 8 times the harmonics: 1 gives 16, 3
// gives 32, 20 gives 256. Even half of it exceeds twice the harmonics, so positive and negative
// terms never share a grid slot.
std::size_t grid_length(int harmonics) {
    std::size_t length = 16;
    while (length < 8 * static_cast<std::size_t>(harmonics)) length *= 2;
    return length;
}

double wrapped(double x) {
    // remainder returns a value from -pi to pi with both ends possible. Moving the low end up
    // leaves one name for the half turn, so 4.0 becomes about -2.283 and -pi becomes pi.
    double r = std::remainder(x, two_pi);
    if (r <= -pi) r += two_pi;
    return r;
}

struct phase_value {
    cplx h;
    double f;    // |H|^2
    double df;   // its first and second derivatives by the phase
    double d2f;
};

// Sums H and its first two derivatives in one pass. The running power is e^{-i n phase}, built by
// repeated multiplication, and its conjugate serves the negative harmonic. The order of these
// operations fixes the rounding.
phase_value evaluate(const cplx* products, int harmonics, double phase) {
    const cplx step(std::cos(phase), -std::sin(phase));  // e^{-i phase}
    cplx power = step;
    cplx h(0, 0), dh(0, 0), d2h(0, 0);
    for (int k = 0; k < harmonics; ++k) {
        const double n = k + 1;
        const cplx plus = times(products[k], power);                          // term of +k
        const cplx minus = times(products[harmonics + k], std::conj(power));  // term of -k
        const cplx sum = plus + minus;
        const cplx difference = plus - minus;
        h += sum;
        dh += cplx(n * difference.imag(), -n * difference.real());  // -i n (plus - minus)
        d2h -= n * n * sum;
        power = times(power, step);
    }
    const double f = std::norm(h);
    // With f = |H|^2, the slope is 2 Re(conj(H) H') and the curvature is 2 (|H'|^2 + Re(conj(H)
    // H'')).
    const double df = 2 * (h.real() * dh.real() + h.imag() * dh.imag());
    const double d2f = 2 * (std::norm(dh) + h.real() * d2h.real() + h.imag() * d2h.imag());
    return {h, f, df, d2f};
}

// Newton's method on f' within one grid step either side of a grid peak,
// keeping the best point seen.
phase_value polish(const cplx* products, int harmonics, double centre, double step,
                   double& best_phase) {
    phase_value best = evaluate(products, harmonics, centre);
    best_phase = centre;
    double phase = centre;
    phase_value at = best;
    for (int round = 0; round < NEWTON_ROUNDS; ++round) {
        double move;
        if (at.d2f < 0)
            move = -at.df / at.d2f;
        else
            move = (at.df > 0 ? 1 : -1) * step / 4;  // not concave here: climb
        // The clamp keeps the search beside its own grid peak. A point held at the edge, or a move
        // too small to change the phase, gives next == phase and ends the loop.
        const double next = std::clamp(phase + move, centre - step, centre + step);
        if (next == phase) break;
        const phase_value there = evaluate(products, harmonics, next);
        // Within about 1e-8 of the peak f is flat to rounding: there a
        // smaller slope, not a larger f, says the step went the right way.
        const bool closer = at.d2f < 0 && std::fabs(there.df) < std::fabs(at.df) &&
                            there.f >= at.f * (1 - 1e-12);
        if (!(there.f >= at.f) && at.d2f < 0 && !closer) {
            // Newton overshot: halve the step until f no longer falls.
            double half = (next - phase) / 2;
            phase_value tried = there;
            double tried_phase = next;
            // Starts from half the clamped move and tries at most 30 halvings. A NaN in tried.f
            // fails the comparison, leaves the loop and then fails the test for a strict rise
            // below.
            for (int h = 0; h < 30 && tried.f < at.f; ++h, half /= 2) {
                tried_phase = phase + half;
                tried = evaluate(products, harmonics, tried_phase);
            }
            if (!(tried.f > at.f)) break;
            phase = tried_phase;
            at = tried;
        } else {
            phase = next;
            at = there;
        }
        // A climbing step may land lower and still become the current point, so best is kept
        // apart. It also accepts an equally high point, within 1e-12 relative, whose slope is
        // smaller.
        if (at.f > best.f || (at.d2f < 0 && std::fabs(at.df) < std::fabs(best.df) &&
                              at.f >= best.f * (1 - 1e-12))) {
            best = at;
            best_phase = phase;
        }
        if (std::fabs(move) < 1e-14) break;
    }
    return best;
}

}  // namespace

inline phase_fit_workspace::phase_fit_workspace(int harmonics)
    : harmonics_(harmonics),
      fft_(grid_length(harmonics)),
      coarse_fft_(grid_length(harmonics) / 2),
      products_(2 * static_cast<std::size_t>(std::max(harmonics, 0))),
      grid_real_(grid_length(harmonics)),
      grid_imag_(grid_length(harmonics)) {}

// Both inputs hold 2 * harmonics values: harmonics +1 upwards in the first half, -1 downwards in
// the second. A proven bound cannot exceed 1, so the default limit of 2.0 never gives up.
inline phase_fit fit_harmonics(const cplx* candidate, const cplx* map, int harmonics,
                        phase_fit_workspace& workspace, double give_up_above = 2.0) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    double candidate_energy = 0;
    double map_energy = 0;
    for (int k = 0; k < 2 * harmonics; ++k) {
        candidate_energy += std::norm(candidate[k]);
        map_energy += std::norm(map[k]);
        workspace.products_[static_cast<std::size_t>(k)] = conj_times(candidate[k], map[k]);
    }
    // Written as negated comparisons so that a NaN energy is caught together with zero.
    if (!(candidate_energy > 0) || !(map_energy > 0) || !std::isfinite(candidate_energy) ||
        !std::isfinite(map_energy))
        return {nan, nan, cplx(nan, nan)};

    const cplx* products = workspace.products_.data();
    // These sums bound |H|, |H'| and |H''| at every phase, because turning a term does not change
    // its size.
    double s0 = 0, s1 = 0, s2 = 0;
    for (int k = 0; k < harmonics; ++k) {
        const double n = k + 1;
        const double size = std::sqrt(std::norm(products[k])) + std::sqrt(std::norm(products[harmonics + k]));
        s0 += size;
        s1 += n * size;
        s2 += n * n * size;
    }
    // Rounding in the grid's sums is far below the slack.
    const auto margin_at = [&](double step) {
        // Bounds how far the true maximum can rise above the highest grid value. The maximum lies
        // within step / 2 of a grid point, and |f''| is at most 2 (s1^2 + s0 s2), so the drop is
        // at most (step / 2)^2 / 2 times that, or step^2 / 4 (s1^2 + s0 s2).
        return step * step / 4 * (s1 * s1 + s0 * s2) * (1 + 1e-9) + 1e-12 * s0 * s0;
    };
    const double energies = candidate_energy * map_energy;

    double* grid_real = workspace.grid_real_.data();
    double* grid_imag = workspace.grid_imag_.data();
    const auto transform_on = [&](const small_fft& fft) {
        const std::size_t length = fft.length();
        // The transform works in place, so the second grid must be cleared and refilled from the
        // products.
        std::fill(grid_real, grid_real + length, 0.0);
        std::fill(grid_imag, grid_imag + length, 0.0);
        for (int k = 0; k < harmonics; ++k) {
            const std::size_t plus = static_cast<std::size_t>(k + 1);
            // Harmonic -k sits at length - k, as the grid is circular. With 20 harmonics and
            // length 256, slots 1 to 20 and 236 to 255 are filled, and slot 0 stays zero.
            const std::size_t minus = length - plus;
            grid_real[plus] += products[k].real();
            grid_imag[plus] += products[k].imag();
            grid_real[minus] += products[harmonics + k].real();
            grid_imag[minus] += products[harmonics + k].imag();
        }
        fft.forward(grid_real, grid_imag);
    };
    const auto power = [&](std::size_t j) {
        return grid_real[j] * grid_real[j] + grid_imag[j] * grid_imag[j];
    };

    // A search with a limit first tries the half grid: its wider margin
    // still rejects most fits, at half the cost.
    if (give_up_above < 1) {
        transform_on(workspace.coarse_fft_);
        double highest = 0;
        for (std::size_t j = 0; j < workspace.coarse_fft_.length(); ++j) highest = std::max(highest, power(j));
        // The score can be no lower than this. With energies 100, highest 30 and margin 10, proven
        // is 0.6, and a limit of 0.5 ends the fit here.
        const double proven = 1.0 - (highest + margin_at(two_pi / static_cast<double>(workspace.coarse_fft_.length()))) / energies;
        if (proven > give_up_above) return {proven, nan, cplx(nan, nan)};
    }
    transform_on(workspace.fft_);
    const std::size_t length = workspace.fft_.length();

    // The highest local maxima of |H|^2 on the circular grid, best first
    // (ties to the lower index, so the answer never depends on anything but
    // the inputs).
    std::size_t peaks[PEAKS_POLISHED];
    double peak_values[PEAKS_POLISHED];
    int peak_count = 0;
    for (std::size_t j = 0; j < length; ++j) {
        const double f = power(j);
        const double before = power((j + length - 1) % length);
        const double after = power((j + 1) % length);
        // Equal neighbours count as a peak, so each inner point of a plateau qualifies. A NaN here
        // or beside fails the test.
        if (!(f >= before && f >= after)) continue;
        int at = peak_count;
        while (at > 0 && peak_values[at - 1] < f) --at;
        if (at >= PEAKS_POLISHED) continue;
        // Once the list is full, the shift drops its last entry. With 9, 7, 5 held, a new 8 goes
        // to slot 1, 7 moves to slot 2 and 5 falls out.
        const int last = std::min(peak_count, PEAKS_POLISHED - 1);
        for (int m = last; m > at; --m) {
            peaks[m] = peaks[m - 1];
            peak_values[m] = peak_values[m - 1];
        }
        peaks[at] = j;
        peak_values[at] = f;
        peak_count = std::min(peak_count + 1, PEAKS_POLISHED);
    }
    if (peak_count == 0) {  // a flat |H|^2: every phase is as good
        peaks[0] = 0;
        peak_values[0] = power(0);
        peak_count = 1;
    }

    const double step = two_pi / static_cast<double>(length);
    const double margin = margin_at(step);
    const double proven = 1.0 - (peak_values[0] + margin) / energies;
    if (proven > give_up_above) return {proven, nan, cplx(nan, nan)};

    phase_value best{};
    double best_phase = 0;
    bool found = false;
    for (int p = 0; p < peak_count; ++p) {
        // A maximum near this grid peak can exceed it by no more than margin, so a lower sum
        // cannot beat the best already found.
        if (found && peak_values[p] + margin < best.f) break;  // sorted: none after can either
        double phase;
        const phase_value v =
            polish(products, harmonics, step * static_cast<double>(peaks[p]), step, phase);
        if (!found || v.f > best.f) {
            best = v;
            best_phase = phase;
            found = true;
        }
    }
    const double explained = best.f / energies;
    // Both energies can be finite and positive while their product overflows or underflows to
    // zero, which leaves no usable quotient.
    if (!std::isfinite(explained)) return {nan, nan, cplx(nan, nan)};
    const double score = std::clamp(1.0 - explained, 0.0, 1.0);
    // Peaks start from phases between 0 and two_pi and polish may step just outside, hence the
    // wrap. Dividing H by the candidate's energy gives the least-squares factor at that phase.
    return {score, wrapped(best_phase), best.h / candidate_energy};
}

// Allocates a workspace on every call and never gives up early; repeated fits should pass their
// own.
inline phase_fit fit_harmonics(const cplx* candidate, const cplx* map, int harmonics) {
    phase_fit_workspace workspace(harmonics);
    return fit_harmonics(candidate, map, harmonics, workspace);
}

}  // namespace literal_fit
