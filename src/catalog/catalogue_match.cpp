// The catalogue match: candidates searched independently on worker threads,
// each result written to its own slot, so the rows never depend on the
// thread count; then each candidate's best, or the one-to-one assignment.
#include "catalog/catalogue_match.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <mutex>
#include <stdexcept>

#include "catalog/assignment.h"
#include "catalog/candidate_search.h"
#include "catalog/map_catalogue.h"
#include "catalog/match_confidence.h"
#include "catalog/match_distance.h"
#include "catalog/same_frame_search.h"
#include "catalog/shape_descriptor.h"
#include "common/executor.h"
#include "common/fdmatch_error.h"

namespace fdmatch {
namespace {

using cplx = std::complex<double>;

constexpr double pi = 3.141592653589793;

// The entry's normalised-frame alignment carried back to the original
// coordinates of both outlines.
similarity_transform transform_of(const shortlist_entry& e, const shape_descriptor& candidate,
                                  const map_shape& map) {
    // A mirrored candidate has its y negated before the similarity is applied, so its centroid
    // must be negated the same way.
    const cplx candidate_centre(candidate.centroid.x,
                                e.mirrored ? -candidate.centroid.y : candidate.centroid.y);
    const cplx map_centre(map.centroid.x, map.centroid.y);
    // One complex factor holds both scale and rotation: its modulus is the scale, its argument the
    // angle.
    const cplx linear = e.ratio * (map.size / candidate.size);
    // Chosen so that the candidate's centre lands at the map's centre plus the entry's shift in
    // map units. With map size 10, candidate size 5, ratio 1, real centres 20 and 3 and shift 0.1,
    // linear is 2 and the shift is 20 + 1 - 6 = 15; the centre 3 then goes to 21.
    const cplx shift = map_centre + map.size * e.shift - linear * candidate_centre;
    double rotation = std::arg(linear);
    // std::arg gives -pi for a negative real number with a negative zero imaginary part. Folding
    // it to pi reports a half turn one way only.
    if (rotation <= -pi) rotation = pi;
    return {std::abs(linear), rotation, shift.real(), shift.imag()};
}

// True once any bound is set. With none set, shortlists() is spared working out a transform for
// each entry.
bool bounds_fit(const match_options& options) {
    return options.min_scale > 0 || options.max_scale < std::numeric_limits<double>::infinity() ||
           options.max_rotation < std::numeric_limits<double>::infinity();
}

// Outside same-frame mode a fit comes from the global Fourier search, and
// one outside the bounds is no fit of the shape within them: dropped.
void drop_out_of_bounds(shortlist& entries, const shape_descriptor& candidate, const map_catalogue& maps,
                        const match_options& options) {
    // remove_if keeps the order of what stays, so the first entry is still the one best_rows looks
    // at. The list may end up empty, which leaves the candidate unmatched.
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [&](const shortlist_entry& e) {
                                     // The bounds apply to original coordinates, so the transform
                                     // is worked out with the shape of the very level the entry
                                     // was fitted to.
                                     const similarity_transform t =
                                         transform_of(e, candidate, maps.shape(e.level, e.map));
                                     return !within_bounds(t.scale, t.rotation, options);
                                 }),
                  entries.end());
}

}  // namespace

// Turns one entry of a candidate's shortlist into a full row. A `chosen` at or past the end means
// no match: the row then carries only the candidate's number and its default values. Callers pass
// entries.size() on purpose to get that.
match_row row_of(std::size_t index, const std::vector<shortlist_entry>& entries,
                 std::size_t chosen, const shape_descriptor& candidate,
                 const map_catalogue& maps, bool same_frame) {
    match_row row;
    row.candidate = index;
    if (chosen >= entries.size()) return row;
    const shortlist_entry& e = entries[chosen];
    const map_shape& map = maps.shape(e.level, e.map);
    row.map = e.map;
    row.score = e.score;
    row.fourier_score = e.fourier_score;
    row.transform = transform_of(e, candidate, map);
    row.reversed = e.reversed;
    row.mirrored = e.mirrored;
    // The fit may come from a simplified level, but the distance is measured against the map
    // outline as read.
    const shape_descriptor outline = maps.outline_as_read(e.map);
    row.rms_distance = match_rms_distance(outline, candidate, row.transform, e.mirrored);
    const point2 centre = candidate_area_centroid(candidate);
    set_centroid_move(row, centre, transformed_point(centre, row.transform, e.mirrored));
    // The runner-up is the first entry other than the chosen one: the second when the first is
    // chosen, the first otherwise. After a one-to-one assignment it can therefore rank ahead of
    // the match itself. A list of one entry leaves these fields at their defaults.
    for (std::size_t j = 0; j < entries.size(); ++j) {
        if (j == chosen) continue;
        row.second_map = entries[j].map;
        row.second_score = entries[j].score;
        break;
    }
    if (same_frame) set_overlap(row, candidate, maps, row.map);
    // Comes last because it is given the row, with the distance, the runner-up and any overlap
    // already filled in.
    row.confidence = match_confidence(row, entries, chosen, candidate, outline);
    return row;
}

namespace {

// A row under the least confidence is left unmatched.
match_row finished_row(std::size_t index, const shortlist& entries, std::size_t chosen,
                       const shape_descriptor& candidate, const map_catalogue& maps,
                       const match_options& options) {
    match_row row = row_of(index, entries, chosen, candidate, maps, options.same_frame);
    // Written as a negated comparison so that a confidence that is not a number also counts as too
    // low.
    if (row.map != NO_MATCH && options.min_confidence > 0 && !(row.confidence >= options.min_confidence))
        return row_of(index, entries, entries.size(), candidate, maps);
    return row;
}

// The threads a job of `jobs` items runs on: `wanted` (0: every core the
// process may run on), no more than there are items.
int thread_count(unsigned wanted, std::size_t jobs) {
    // Never less than one thread for want of jobs: 8 wanted gives 3 for 3 jobs and 1 for none.
    const std::size_t threads = wanted ? wanted : static_cast<std::size_t>(available_cores());
    return static_cast<int>(std::min(threads, std::max<std::size_t>(jobs, 1)));
}

// Runs job(0..count-1) on the workers, each job exactly once; job(j) must
// write only what belongs to j. `make_state` gives each thread its scratch.
template <typename state_maker, typename job_type>
void in_parallel_with(executor& workers, std::size_t count, state_maker make_state, job_type job) {
    using state_type = decltype(make_state());
    // One slot per worker, filled by that worker at its first job and reused for its later ones.
    // No other worker touches the slot, so it needs no lock, and a worker that gets no job makes
    // no state.
    std::vector<std::unique_ptr<state_type>> states(static_cast<std::size_t>(workers.threads()));
    workers.for_each(static_cast<int>(count), [&](int j, int worker) {
        std::unique_ptr<state_type>& state = states[static_cast<std::size_t>(worker)];
        if (state == nullptr) state = std::make_unique<state_type>(make_state());
        job(static_cast<std::size_t>(j), *state);
    });
}

// For jobs without scratch: the state is a plain int that the job never sees.
template <typename job_type>
void in_parallel(executor& workers, std::size_t count, job_type job) {
    in_parallel_with(workers, count, [] { return 0; }, [&](std::size_t j, int&) { job(j); });
}

}  // namespace

// Keeps one executor between calls and replaces it only when more threads are wanted. With 8
// threads set, a batch of 2 starts 2, a batch of 100 replaces them by 8, and a later small batch
// keeps the 8. A call may destroy the executor an earlier call returned, so don't hold on to the
// reference or call this from several threads at once.
executor& batch_matcher::workers(std::size_t jobs) const {
    const int wanted = thread_count(options_.threads, jobs);
    if (wanted > workers_asked_) {
        // The old executor goes first, so the two sets of threads never exist together.
        workers_.reset();
        workers_ = std::make_unique<executor>(wanted);
        workers_asked_ = wanted;
    }
    return *workers_;
}

// At most one of the two is set: the boxes for a same-frame match, the magnitudes for another
// match over a large enough catalogue. With neither, the search runs without an index.
struct batch_matcher::indexes {
    std::unique_ptr<magnitude_index> magnitudes;
    std::unique_ptr<map_box_index> boxes;
};

// Nothing costly happens here: the indexes wait for the first candidates, the threads for the
// first call of workers().
batch_matcher::batch_matcher(const map_catalogue& maps, const match_options& options)
    : maps_(maps), options_(options) {}

// Defined here because destroying the indexes needs their full type, which only this source has.
batch_matcher::~batch_matcher() = default;

std::vector<shortlist> batch_matcher::shortlists(const std::vector<shape_descriptor>& candidates,
                                                 const match_progress& progress) {
    const map_catalogue& maps = maps_;
    const match_options& options = options_;
    std::vector<std::vector<shortlist_entry>> results(candidates.size());
    // Built once and reused by later batches, so the catalogue must not change while the matcher
    // lives. The limit is exclusive: with index_above at 1000, a catalogue of 1000 maps gets no
    // magnitude index and one of 1001 does.
    if (!indexes_ && !candidates.empty()) {
        indexes_ = std::make_unique<indexes>();
        if (options.same_frame)
            indexes_->boxes = std::make_unique<map_box_index>(maps, options.threads);
        else if (maps.size() > options.index_above)
            indexes_->magnitudes = std::make_unique<magnitude_index>(maps, options.threads);
    }
    const map_box_index* boxes = indexes_ ? indexes_->boxes.get() : nullptr;
    const magnitude_index* index = indexes_ ? indexes_->magnitudes.get() : nullptr;
    const bool bounded = bounds_fit(options);
    std::size_t done = 0;
    std::mutex progress_lock;
    // Set when the progress callback asks to stop: the threads then take no
    // further candidate, and the callback is not called again.
    std::atomic<bool> stopping{false};
    // The scratch of one thread for either kind of search, kept from candidate to candidate within
    // a call.
    struct workspaces {
        search_workspace search;
        same_frame_workspace same_frame;
    };
    in_parallel_with(
        workers(candidates.size()), candidates.size(),
        [&] { return workspaces{search_workspace(maps.harmonics()), {}}; },
        [&](std::size_t c, workspaces& workspace) {
            // A skipped candidate keeps an empty list, but nobody sees it: the call ends by
            // throwing.
            if (stopping.load()) return;
            if (boxes) {
                results[c] = same_frame_shortlist(maps, *boxes, candidates[c], options, workspace.same_frame);
            } else {
                results[c] = ranked_shortlist(maps, candidates[c], options, workspace.search, false, index);
                if (bounded) drop_out_of_bounds(results[c], candidates[c], maps, options);
            }
            if (progress) {
                // The lock guards `done` and lets one thread at a time into the callback, so the
                // counts it sees rise by one. `stopping` is tested again inside, since another
                // thread may have been told to stop while this one waited.
                std::lock_guard<std::mutex> hold(progress_lock);
                if (!stopping.load() && !progress(++done, candidates.size())) stopping.store(true);
            }
        });
    // Thrown from the calling thread once the workers are through; the lists found so far are
    // dropped.
    if (stopping.load()) throw cancelled();
    return results;
}

// Needs results[c] to be the list of candidates[c]. Rows are numbered from 0 within the vector
// given, so match_in_batches adds the batch's offset afterwards.
std::vector<match_row> batch_matcher::best_rows(const std::vector<shape_descriptor>& candidates,
                                                const std::vector<shortlist>& results) const {
    // Each row measures its rms distance on the full outlines: on the
    // threads too.
    std::vector<match_row> rows(candidates.size());
    in_parallel(workers(candidates.size()), candidates.size(), [&](std::size_t c) {
        const shortlist& entries = results[c];
        // The limit is exclusive: at a max_score of 0.2, a score of exactly 0.2 is no match.
        const bool under_limit = !entries.empty() && entries[0].score < options_.max_score;
        rows[c] = finished_row(c, entries, under_limit ? 0 : entries.size(), candidates[c], maps_, options_);
    });
    return rows;
}

// Works out the row of every possible choice while the batch's descriptors are still there,
// because a one-to-one assignment is known only after the last batch.
std::vector<std::vector<match_row>> batch_matcher::entry_rows(
    const std::vector<shape_descriptor>& candidates, const std::vector<shortlist>& results) const {
    std::vector<std::vector<match_row>> rows(candidates.size());
    in_parallel(workers(candidates.size()), candidates.size(), [&](std::size_t c) {
        // Runs one past the last entry on purpose: a list of 3 gives 4 rows, the last of them
        // unmatched. one_to_one_batches::rows relies on that closing row.
        for (std::size_t j = 0; j <= results[c].size(); ++j)
            rows[c].push_back(row_of(c, results[c], j, candidates[c], maps_, options_.same_frame));
    });
    return rows;
}

// Batches must come in candidate order without gaps, since a list's position in lists_ serves as
// its candidate's number. Only the rows are renumbered: row 5 of a batch starting at 1000 becomes
// candidate 1005.
void one_to_one_batches::add(std::size_t first, const std::vector<shortlist>& lists,
                             std::vector<std::vector<match_row>> entry_rows) {
    if (entry_rows.size() != lists.size()) throw std::invalid_argument("one_to_one_batches: one row list per shortlist");
    for (std::size_t c = 0; c < lists.size(); ++c) {
        lists_.push_back(lists[c]);
        for (match_row& row : entry_rows[c]) row.candidate += first;
        entry_rows_.push_back(std::move(entry_rows[c]));
    }
}

std::vector<match_row> one_to_one_batches::rows(std::size_t map_count, const match_options& options) {
    // Runs over the lists of all batches together, so that candidates from different batches
    // compete for the same map.
    const std::vector<std::size_t> chosen = assign_shortlists(lists_, map_count, options.max_score);
    std::vector<match_row> rows;
    rows.reserve(chosen.size());
    for (std::size_t c = 0; c < chosen.size(); ++c) {
        // The choice indexes the candidate's rows directly, and one equal to the list's length
        // lands on the closing unmatched row.
        const match_row& row = entry_rows_[c].at(chosen[c]);
        const double least = options.min_confidence;
        // A row of too little confidence gives way to the unmatched one. The assignment is already
        // made, so its map is not offered to another candidate.
        rows.push_back(least > 0 && row.map != NO_MATCH && !(row.confidence >= least) ? entry_rows_[c].back() : row);
    }
    // Swapping with an empty vector gives the memory back, which clear() need not do, and leaves
    // the object ready for a new set of batches.
    std::vector<shortlist>().swap(lists_);
    std::vector<std::vector<match_row>>().swap(entry_rows_);
    return rows;
}

// The matcher is a temporary, so its index and threads serve this call alone.
std::vector<shortlist> search_shortlists(const map_catalogue& maps,
                                         const std::vector<shape_descriptor>& candidates,
                                         const match_options& options,
                                         const match_progress& progress) {
    return batch_matcher(maps, options).shortlists(candidates, progress);
}

std::vector<match_row> match_described(const map_catalogue& maps,
                                       const std::vector<shape_descriptor>& candidates,
                                       const match_options& options,
                                       const match_progress& progress) {
    // A descriptor holds two coefficients per harmonic, so a catalogue of 20 harmonics takes only
    // candidates with 40.
    for (const shape_descriptor& c : candidates)
        if (c.coefficients.size() != 2 * static_cast<std::size_t>(std::max(maps.harmonics(), 0)))
            throw std::invalid_argument("match_described: candidate described with another harmonic count");
    batch_matcher matcher(maps, options);
    const std::vector<shortlist> results = matcher.shortlists(candidates, progress);
    if (options.assign == assign_mode::best) return matcher.best_rows(candidates, results);
    // One candidate's choice limits the others', so every list must be there first. The rows can
    // then be worked out in parallel again, for the chosen entries only.
    const std::vector<std::size_t> chosen = assign_shortlists(results, maps.size(), options.max_score);
    std::vector<match_row> rows(candidates.size());
    in_parallel(matcher.workers(candidates.size()), candidates.size(), [&](std::size_t c) {
        rows[c] = finished_row(c, results[c], chosen[c], candidates[c], maps, options);
    });
    return rows;
}

std::vector<match_row> match_in_batches(const map_catalogue& maps, std::size_t count,
                                        const candidate_describer& describe, const match_options& options,
                                        const match_progress& progress, std::size_t batch_size) {
    const std::size_t width = 2 * static_cast<std::size_t>(std::max(maps.harmonics(), 0));
    // A batch size of 0 would never move `first` forward, so the loop would not end.
    batch_size = std::max<std::size_t>(batch_size, 1);
    const bool one_to_one = options.assign == assign_mode::one_to_one;
    // Made outside the loop so that all batches share its index and threads.
    batch_matcher matcher(maps, options);
    std::vector<match_row> rows;
    one_to_one_batches assigned;
    std::vector<shape_descriptor> batch;
    for (std::size_t first = 0; first < count; first += batch_size) {
        // Each slot's old descriptor is freed as a thread describes into
        // it, not by this thread between batches.
        batch.resize(std::min(batch_size, count - first));
        // `describe` is called from several threads at once and gets the candidate's number in the
        // whole set, not in the batch.
        in_parallel(matcher.workers(batch.size()), batch.size(), [&](std::size_t c) { batch[c] = describe(first + c); });
        for (const shape_descriptor& c : batch)
            if (c.coefficients.size() != width)
                throw std::invalid_argument("match_in_batches: candidate described with another harmonic count");
        // Left empty when the caller gave no callback, so shortlists() skips its progress step.
        // Otherwise it turns batch counts into overall ones: 7 done in a batch starting at 200 is
        // reported as 207 of `count`.
        match_progress counted;
        if (progress)
            counted = [&](std::size_t done, std::size_t) { return progress(first + done, count); };
        const std::vector<shortlist> lists = matcher.shortlists(batch, counted);
        // Nothing can be chosen yet, so the lists and their rows are kept while the batch's
        // descriptors are let go.
        if (one_to_one) {
            assigned.add(first, lists, matcher.entry_rows(batch, lists));
            continue;
        }
        // A best match depends on its own candidate alone, so these rows are final with each batch
        // and stay in candidate order.
        for (match_row& row : matcher.best_rows(batch, lists)) {
            row.candidate += first;
            rows.push_back(row);
        }
    }
    return one_to_one ? assigned.rows(maps.size(), options) : rows;
}

}  // namespace fdmatch
