// The confidence model: features read from the row, its shortlist and the
// candidate's descriptor, weighed by coefficients fitted offline.
#include "catalog/match_confidence.h"

#include "catalog/match_distance.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <vector>

#include "catalog/match_confidence_model.h"

namespace fdmatch {
namespace {

// The bounds must be finite, since confidence_of multiplies each feature by its weight: a NaN or
// an infinity let through would spoil the whole sum.
double clamped(double value, double lowest, double highest) {
    if (!(value >= lowest)) return lowest;  // NaN too: the least said
    return std::min(value, highest);
}

// Zero and negative values become log(1e-6), about -13.8. A NaN is not floored: std::max returns
// its first argument when the comparison fails, so the NaN reaches clamped, which turns it into
// the lower bound.
double floored_log(double value) { return std::log(std::max(value, CONFIDENCE_FLOOR)); }

// The ranges the fit saw: a feature outside says nothing more than its
// bound, and an infinite one could not be weighed at all.
constexpr double LOG_SCORE_RANGE[2] = {-14.0, 1.0};
// Bounds both log_ratio and log_pool_gap; the top, 3, is a score about 20 times the one it is
// compared with.
constexpr double LOG_RATIO_RANGE[2] = {-10.0, 3.0};
constexpr double LOG_FOURIER_RANGE[2] = {-14.0, 0.0};
constexpr double LOG_ROUGHNESS_RANGE[2] = {-14.0, 0.0};
constexpr double LOG_VERTICES_RANGE[2] = {1.0, 14.0};

// The coefficients are read as two runs of `harmonics` values, so index j stands for harmonic j %
// harmonics + 1 in either run. With 8 harmonics, k = 3 to 8 count as high. A descriptor of another
// length, or one with no energy, gives 1, the roughest value.
double roughness(const shape_descriptor& candidate) {
    const int harmonics = candidate.harmonics;
    const std::size_t count = candidate.coefficients.size();
    if (harmonics < 1 || count != 2 * static_cast<std::size_t>(harmonics)) return 1.0;
    double total = 0.0;
    double high = 0.0;
    for (std::size_t j = 0; j < count; ++j) {
        const int k = static_cast<int>(j % static_cast<std::size_t>(harmonics)) + 1;
        const double e = std::norm(candidate.coefficients[j]);
        total += e;
        if (4 * k > harmonics) high += e;
    }
    return total > 0.0 ? high / total : 1.0;
}

// Needs at least one value, which both callers check first. Takes its own copy because sorting
// reorders it.
double median_of(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

// The shape case leaves the switch, so the final return also serves a value outside the enum.
const std::array<double, CONFIDENCE_FEATURES + 1>& coefficients_of(confidence_model model) {
    switch (model) {
        case confidence_model::fourier: return FOURIER_CONFIDENCE;
        case confidence_model::same_frame: return SAME_FRAME_CONFIDENCE;
        case confidence_model::shape: break;
    }
    return SHAPE_CONFIDENCE;
}

using cplx = std::complex<double>;

}  // namespace

double close_fit(const match_row& row, const shape_descriptor& candidate, const shape_descriptor& map) {
    // Written as a negation so that a NaN size is refused too; the size divides every distance
    // below.
    if (candidate.samples.empty() || map.samples.empty() || !(map.size > 0))
        return std::numeric_limits<double>::quiet_NaN();
    // In the map outline's normalised frame, where its samples lie: the
    // candidate's carried back to its coordinates, through the transform,
    // then into that frame.
    const cplx linear = std::polar(row.transform.scale, row.transform.rotation);
    const cplx shift(row.transform.shift_x, row.transform.shift_y);
    const cplx candidate_centre(candidate.centroid.x, candidate.centroid.y);
    const cplx map_centre(map.centroid.x, map.centroid.y);
    std::vector<double> distances;
    distances.reserve(candidate.samples.size());
    for (const cplx& z : candidate.samples) {
        const cplx original = candidate_centre + candidate.size * z;
        // The mirroring comes before the rotation and scale, in the candidate's own coordinates,
        // as in transformed_point; swapping them would give another placement.
        const cplx moved = linear * (row.mirrored ? std::conj(original) : original) + shift;
        // The root is taken per sample, before the median: an even count averages the two middle
        // values, and the mean of squares is not the square of the mean.
        distances.push_back(std::sqrt(squared_distance_to_ring((moved - map_centre) / map.size, map.samples)));
    }
    return median_of(std::move(distances));
}

double chord_share(const shape_descriptor& candidate) {
    const std::vector<cplx>& ring = candidate.outline;
    const std::size_t n = ring.size();
    double perimeter = 0.0;
    double longest = 0.0;
    for (std::size_t j = 0; j < n; ++j) {
        // The last vertex joins back to the first, so the closing edge counts. Sides of 3, 4 and 5
        // give 5/12.
        const double edge = std::abs(ring[j + 1 == n ? 0 : j + 1] - ring[j]);
        perimeter += edge;
        longest = std::max(longest, edge);
    }
    return perimeter > 0.0 ? longest / perimeter : 1.0;
}

confidence_model model_of(const shortlist& entries) {
    if (entries.empty()) return confidence_model::shape;
    // Must come before the loop: a score never equals a NaN, so same-frame entries would otherwise
    // be taken for shape.
    if (std::isnan(entries.front().fourier_score)) return confidence_model::same_frame;
    for (const shortlist_entry& e : entries)
        if (e.score != e.fourier_score) return confidence_model::shape;
    return confidence_model::fourier;
}

// The slots must keep the order the coefficients were fitted in, since confidence_of pairs them by
// position alone.
confidence_features features_of(const match_row& row, const shortlist& entries, std::size_t chosen,
                                const shape_descriptor& candidate, const shape_descriptor& map) {
    const double log_score = floored_log(row.score);
    double log_ratio = 0.0;
    // A difference of floored logs: scores 0.01 and 0.04 give log(0.25), about -1.39, and two
    // scores below the floor give 0.
    if (row.second_map != NO_MATCH) log_ratio = log_score - floored_log(row.second_score);
    std::vector<double> others;
    // The bound is on the entries collected, not on j, so skipping the chosen one costs no place:
    // with chosen = 2 and ten entries, 0, 1 and 3 to 7 are taken.
    for (std::size_t j = 0; j < entries.size() && others.size() < POOL_ENTRIES; ++j)
        if (j != chosen) others.push_back(entries[j].score);
    const double log_pool_gap = others.size() < 2 ? log_ratio : log_score - floored_log(median_of(others));
    const bool same_frame = std::isnan(row.fourier_score);
    confidence_features f{};
    f[0] = clamped(log_score, LOG_SCORE_RANGE[0], LOG_SCORE_RANGE[1]);
    f[1] = clamped(log_ratio, LOG_RATIO_RANGE[0], LOG_RATIO_RANGE[1]);
    f[2] = clamped(log_pool_gap, LOG_RATIO_RANGE[0], LOG_RATIO_RANGE[1]);
    f[3] = same_frame ? 0.0 : clamped(floored_log(row.fourier_score), LOG_FOURIER_RANGE[0], LOG_FOURIER_RANGE[1]);
    f[4] = clamped(floored_log(roughness(candidate)), LOG_ROUGHNESS_RANGE[0], LOG_ROUGHNESS_RANGE[1]);
    // The inner maximum keeps a count of 0 from giving minus infinity. One or two vertices are
    // then raised to the lower bound 1, while three give about 1.10.
    f[5] = clamped(std::log(static_cast<double>(std::max<std::size_t>(candidate.vertices, 1))),
                   LOG_VERTICES_RANGE[0], LOG_VERTICES_RANGE[1]);
    f[6] = same_frame ? clamped(row.iou, 0.0, 1.0) : 0.0;
    // A zero size gives infinity or NaN here, which the clamp turns into the upper or the lower
    // bound.
    f[7] = clamped(floored_log(row.rms_distance / (candidate.size * row.transform.scale)), LOG_SCORE_RANGE[0],
                   LOG_SCORE_RANGE[1]);
    double log_separation = 0.0;
    // Scores 0.03 and 0.04 give log(0.25). Equal scores, or a row scoring above its runner-up, end
    // at the floor, about -13.8.
    if (row.second_map != NO_MATCH && row.second_score > 0)
        log_separation = floored_log(1.0 - row.score / row.second_score);
    f[8] = clamped(log_separation, LOG_SCORE_RANGE[0], 0.0);
    f[CLOSE_FIT_FEATURE] = clamped(floored_log(close_fit(row, candidate, map)), LOG_SCORE_RANGE[0], LOG_SCORE_RANGE[1]);
    f[10] = clamped(floored_log(chord_share(candidate)), LOG_SCORE_RANGE[0], 0.0);
    return f;
}

namespace {

// features_of, less the close fit where the model gives it no weight: the
// one feature that costs a pass over both outlines, and one whose value
// then changes nothing (its product with the weight is 0 exactly).
confidence_features weighed_features(const match_row& row, const shortlist& entries, std::size_t chosen,
                                     const shape_descriptor& candidate, const shape_descriptor& map,
                                     confidence_model model) {
    // The + 1 skips the intercept. The weight is 0 in all three present models, so the close fit
    // is measured only once a refit gives it weight.
    if (coefficients_of(model)[CLOSE_FIT_FEATURE + 1] != 0.0) return features_of(row, entries, chosen, candidate, map);
    // The map serves close_fit alone. An empty one makes it return NaN at once, and the clamp
    // makes that finite, as a zero weight times NaN would still be NaN.
    return features_of(row, entries, chosen, candidate, shape_descriptor{});
}

}  // namespace

// The logistic function of the weighted sum: z = 0 gives 0.5 and z = 2 about 0.88.
double confidence_of(const confidence_features& features, confidence_model model) {
    const std::array<double, CONFIDENCE_FEATURES + 1>& b = coefficients_of(model);
    double z = b[0];
    for (std::size_t i = 0; i < CONFIDENCE_FEATURES; ++i) z += b[i + 1] * features[i];
    // exp overflows to infinity for a very unlikely row, giving 0, never NaN.
    return 1.0 / (1.0 + std::exp(-z));
}

double match_confidence(const match_row& row, const shortlist& entries, std::size_t chosen,
                        const shape_descriptor& candidate, const shape_descriptor& map) {
    // The bound on `chosen` also turns away an empty shortlist.
    if (row.map == NO_MATCH || chosen >= entries.size()) return std::numeric_limits<double>::quiet_NaN();
    const confidence_model model = model_of(entries);
    // Checked here because features_of would clamp a NaN iou to 0, and the row would get an
    // ordinary-looking confidence.
    if (model == confidence_model::same_frame && std::isnan(row.iou))
        return std::numeric_limits<double>::quiet_NaN();
    return confidence_of(weighed_features(row, entries, chosen, candidate, map, model), model);
}

}  // namespace fdmatch
