// Matching candidate outlines against map outlines: the options, the rows,
// and the one call from outlines to rows.
#pragma once

#include <cstddef>
#include <functional>
#include <limits>
#include <type_traits>
#include <utility>
#include <vector>

#include "fdmatch/outline.h"

namespace fdmatch {

constexpr std::size_t NO_MATCH = static_cast<std::size_t>(-1);

// x' = scale * R(rotation) * (mirrored ? (x, -y) : (x, y)) + (shift_x, shift_y):
// carries the candidate's coordinates onto the map polygon's. Rotation is
// counter-clockwise in radians, in (-pi, pi], about the origin of the
// coordinates (not the shape), so the shift is where the origin goes and
// says little of how far the shape moved: a match row's centroid_*
// fields say that.
struct similarity_transform {
    double scale = 1.0;
    double rotation = 0.0;
    double shift_x = 0.0;
    double shift_y = 0.0;
};

// The answer for one candidate.
struct match_row {
    std::size_t candidate = 0;  // index in the candidates' order
    // NO_MATCH (and every field after it unset) when no map polygon scores
    // under the limit.
    std::size_t map = NO_MATCH;
    double score = std::numeric_limits<double>::quiet_NaN();
    // The runner-up: the best map polygon other than `map` for this
    // candidate, whatever its score (the limit decides only `map`); in a
    // one-to-one match, whichever candidate that map polygon was given to,
    // so its score may be below this row's.
    std::size_t second_map = NO_MATCH;
    double second_score = std::numeric_limits<double>::quiet_NaN();
    similarity_transform transform;
    bool reversed = false;  // the candidate matched traced the other way round
    bool mirrored = false;  // the candidate matched reflected, (x, y) -> (x, -y) first
    // Root mean square distance, in map units, of the map outline's samples
    // (of the outline as read) from the transformed candidate outline:
    // zero to rounding for an exact similarity copy.
    double rms_distance = std::numeric_limits<double>::quiet_NaN();
    double fourier_score = std::numeric_limits<double>::quiet_NaN();  // before re-ranking
    // Where the area centroid of the candidate's ring lands under the
    // transform, less where it lay, and the length of that move: in map
    // units, in the coordinates the outlines were given in.
    double centroid_dx = std::numeric_limits<double>::quiet_NaN();
    double centroid_dy = std::numeric_limits<double>::quiet_NaN();
    double centroid_distance = std::numeric_limits<double>::quiet_NaN();
    // Same-frame matching only (NaN otherwise): the intersection over union
    // of the candidate as given (not transformed) and the map outline, and
    // the discrete Hausdorff distance between the candidate's vertices and
    // the map outline's samples, in map units. The map outline is its
    // RING_SAMPLES arc-length samples, which cut a corner between two of
    // them: an exact copy measures an iou a little under 1.
    double iou = std::numeric_limits<double>::quiet_NaN();
    double hausdorff_distance = std::numeric_limits<double>::quiet_NaN();
    // The estimated probability, in [0, 1], that `map` is the right answer
    // and the candidate is in the catalogue at all: a logistic model fitted
    // on degraded outlines with impostors, reading the score, its ratio to
    // the runner-up's, how it stands among the shortlist's scores, the
    // Fourier score and how rough and how detailed the candidate is (with
    // shortlist 0 and in same-frame mode, models of their own that also
    // read the fit's residual). The same for every thread count; NaN when
    // unmatched.
    double confidence = std::numeric_limits<double>::quiet_NaN();
};

// best: each candidate its best map outline (several may share one);
// one_to_one: each map outline to at most one candidate, the cheapest total
// score (see assign_one_to_one).
enum class assign_mode { best, one_to_one };

// What a row's score is: with a shortlist, the alignment distance of the
// re-ranking (the trimmed mean closest-point distance between the aligned
// outlines, both ways, over the map outline's size: 0 for the same shape),
// except for a noisy candidate (more than 1.5 % of its outline's energy
// above the K-th harmonic, as vertex noise of a fifth of its size leaves), whose
// shortlist is ranked by the Fourier fit, which averages noise out where
// closest points favour the map outlines whose detail fills the noise's
// band: its score is the square root of the Fourier score, the root mean
// square distance of the outlines as parametrised by arc length over the
// map outline's size;
// with shortlist 0, the Fourier score (the share of the map's harmonic
// energy the best similarity leaves unexplained, in [0, 1]), which is
// always in the row's fourier_score.
struct match_options {
    int harmonics = 32;                 // harmonics 1..K of the descriptor
    bool any_orientation = true;        // false: a candidate is matched only as traced
    bool allow_mirror = false;          // reflections allowed too
    double max_score = std::numeric_limits<double>::infinity();
    // A candidate whose row's confidence is below this is left unmatched;
    // in a one-to-one match after the assignment, so the map outline it
    // would have taken goes to no one else.
    double min_confidence = 0;
    std::size_t shortlist = 8;          // map outlines re-ranked per candidate; 0: none
    // The Fourier fits the re-ranked ones are chosen from by a coarse
    // alignment. Above 0 the pool is adaptive: it grows per candidate
    // until no map outline left outside could align closer than the best
    // within it (its Fourier score is too high for that distance), to at
    // most this many fits (four times as many for a candidate that has
    // lost a part); a cut or simplified candidate's map outline, far down
    // the Fourier order, stays in view. 0: a fixed pool of 8 * shortlist
    // fits.
    std::size_t shortlist_reach = 512;
    unsigned threads = 0;               // 0: every core
    assign_mode assign = assign_mode::best;
    // Catalogues of more map outlines than this are searched through a
    // magnitude index built for the run rather than by scanning every
    // outline's bound per candidate; the rows are the same either way. The
    // walk reads a shrinking share of the rows as catalogues grow but costs
    // more per row, so the index waits for catalogues of millions.
    std::size_t index_above = 1000000;

    // Same-frame matching, for conflating two layers of one area: the map
    // and the candidates share one coordinate system, so a candidate is
    // compared only with the map outlines near it, under a fit started
    // from the identity (the centroids laid on each other) and bounded by
    // the scale and rotation limits below. There is no Fourier search:
    // every map outline in reach is measured coarsely at the identity, and
    // the best three (fewer with a shortlist below 3) are aligned in full
    // and kept. Orientation and reflection are not tried (a ring's
    // closest-point distance does not depend on its tracing direction), and
    // the score is
    //     alignment distance + position_weight * |centroid move| / size,
    // the alignment distance as with a shortlist, the move that of the
    // candidate's arc-length centroid under the fit, size the candidate's
    // (the root mean square distance of its outline from that centroid).
    // fourier_score is NaN; iou and hausdorff_distance are filled.
    bool same_frame = false;
    // A map outline is in reach when it comes within this distance (map
    // units) of the candidate's outline, or overlaps it; 0: the length of
    // the candidate's bounding box diagonal.
    double search_radius = 0;
    double position_weight = 1.0;
    // Bounds on a fit's scale and on |rotation| (radians). Same-frame mode:
    // a fit outside them is refitted at the nearest bound (scale and
    // rotation clamped, the centroids on each other, measured without
    // further rounds). Otherwise, where the fit comes from the global
    // Fourier search and a clamped one would fit nothing: a shortlisted map
    // outline whose fit lies outside is dropped. The defaults bound nothing;
    // SAME_FRAME_* are the bounds suited to two layers of one area.
    double min_scale = 0;
    double max_scale = std::numeric_limits<double>::infinity();
    double max_rotation = std::numeric_limits<double>::infinity();
};

constexpr double SAME_FRAME_MIN_SCALE = 0.8;
constexpr double SAME_FRAME_MAX_SCALE = 1.25;
constexpr double SAME_FRAME_MAX_ROTATION_DEGREES = 20;

// Told how many candidates are done of how many, as they finish: from any
// of the match's threads, never two calls at once, `done` rising by one a
// call. A callable returning bool asks the match to stop by returning
// false: it is not called again, the threads take no further candidate,
// and the match throws `cancelled` (fdmatch/error.h) once they are done. A
// callable returning nothing only watches.
class match_progress {
public:
    match_progress() = default;
    template <typename callable,
              typename = std::enable_if_t<
                  !std::is_same_v<std::decay_t<callable>, match_progress> &&
                  std::is_invocable_v<callable&, std::size_t, std::size_t>>>
    match_progress(callable f) {  // NOLINT: a lambda converts as to std::function
        if constexpr (std::is_same_v<std::invoke_result_t<callable&, std::size_t, std::size_t>,
                                     void>)
            call_ = [f = std::move(f)](std::size_t done, std::size_t total) mutable {
                f(done, total);
                return true;
            };
        else
            call_ = [f = std::move(f)](std::size_t done, std::size_t total) mutable {
                return static_cast<bool>(f(done, total));
            };
    }
    explicit operator bool() const { return static_cast<bool>(call_); }
    // True: go on.
    bool operator()(std::size_t done, std::size_t total) const { return call_(done, total); }

private:
    std::function<bool(std::size_t, std::size_t)> call_;
};

// One row per candidate, in candidate order, identical for every thread
// count: the map outlines described (on options.threads threads) into a
// catalogue for this call, each candidate searched against it. An outline
// that cannot be matched (fewer than three distinct points, a non-finite
// coordinate, no extent) gets a row with map NO_MATCH; the ids are not read.
// Throws std::invalid_argument for options.harmonics below 1,
// std::bad_alloc when memory runs out, std::system_error when no thread can
// be started, `cancelled` when `progress` asks to stop.
// Reentrant: calls on other threads share nothing.
std::vector<match_row> match_outlines(const std::vector<outline>& maps,
                                      const std::vector<outline>& candidates,
                                      const match_options& options,
                                      const match_progress& progress = {});

// The same over outlines borrowed from the caller's memory: the same rows
// as for owned outlines of the same points.
std::vector<match_row> match_outlines(const std::vector<outline_view>& maps,
                                      const std::vector<outline_view>& candidates,
                                      const match_options& options,
                                      const match_progress& progress = {});

}  // namespace fdmatch
