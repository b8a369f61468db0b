// Which map outline is each candidate: the catalogue matcher's front.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "catalog/assignment.h"
#include "catalog/match_result.h"
#include "common/outline.h"
#include "fdmatch/catalogue.h"
#include "fdmatch/match.h"

namespace fdmatch {

class executor;
class map_catalogue;
struct shape_descriptor;

// One row per candidate, in candidate order; identical for every thread
// count. The candidates must be described with the catalogue's harmonic
// count (describe_outline(points, maps.harmonics())), which overrides
// options.harmonics; std::invalid_argument otherwise.
std::vector<match_row> match_described(const map_catalogue& maps,
                                       const std::vector<shape_descriptor>& candidates,
                                       const match_options& options,
                                       const match_progress& progress = {});

// Each candidate's shortlist (candidate_search.h's ranked_shortlist, less
// the entries whose fit breaks the options' scale or rotation bounds; in
// same-frame mode same_frame_search.h's) on options.threads threads, in
// candidate order. Throws `cancelled` when `progress` asks to stop.
std::vector<shortlist> search_shortlists(const map_catalogue& maps,
                                         const std::vector<shape_descriptor>& candidates,
                                         const match_options& options,
                                         const match_progress& progress = {});

// The catalogue match taken a batch of candidates at a time, so that a
// caller holds no more than a batch of descriptors however many candidates
// there are: the index over the map outlines is built once, for the first
// batch, and shared by the rest. Each call gives what the whole-list
// functions above give for those candidates, in their order, whatever the
// batches; a batch's rows name its candidates from 0, and a caller counts
// them on. Candidates must be described as match_described's are.
class batch_matcher {
public:
    batch_matcher(const map_catalogue& maps, const match_options& options);
    ~batch_matcher();
    batch_matcher(const batch_matcher&) = delete;
    batch_matcher& operator=(const batch_matcher&) = delete;

    // As search_shortlists; `progress` counts within the batch.
    std::vector<shortlist> shortlists(const std::vector<shape_descriptor>& candidates,
                                      const match_progress& progress = {});
    // Each candidate's row under assign_mode::best (as match_described).
    std::vector<match_row> best_rows(const std::vector<shape_descriptor>& candidates,
                                     const std::vector<shortlist>& shortlists) const;
    // Each candidate's row for each entry of its shortlist, then its row
    // unmatched: what a one-to-one assignment chooses among once every
    // shortlist is known, so that the descriptors need not be kept.
    std::vector<std::vector<match_row>> entry_rows(const std::vector<shape_descriptor>& candidates,
                                                   const std::vector<shortlist>& shortlists) const;

    // The threads every call runs on: started by the first (no more than
    // its `jobs`), kept, and started again only when a later call has jobs
    // for more; starting them for each batch would cost more than a small
    // batch's work.
    executor& workers(std::size_t jobs) const;

private:
    struct indexes;
    const map_catalogue& maps_;
    match_options options_;
    std::unique_ptr<indexes> indexes_;
    mutable std::unique_ptr<executor> workers_;
    mutable int workers_asked_ = 0;
};

// A one-to-one match taken a batch at a time: each batch's entry rows and
// shortlists are kept as it is matched (never its descriptors), and the
// assignment is solved once, over every shortlist, at the end.
class one_to_one_batches {
public:
    // The batch whose first candidate is number `first`: its shortlists and
    // batch_matcher::entry_rows of them, whose candidate numbers are
    // counted on from `first`.
    void add(std::size_t first, const std::vector<shortlist>& lists,
             std::vector<std::vector<match_row>> entry_rows);
    // Every candidate's row, in order: the entry assign_shortlists gave it
    // (with options.max_score), or its row unmatched, also when that
    // answer's confidence is under options.min_confidence (applied after
    // the assignment, so that a map shape so refused goes to no other
    // candidate). What was kept is freed.
    std::vector<match_row> rows(std::size_t map_count, const match_options& options);

private:
    std::vector<shortlist> lists_;                    // per candidate, what assign_shortlists reads
    std::vector<std::vector<match_row>> entry_rows_;  // per candidate, per entry, then unmatched
};

// The rows of `count` candidates, candidate c described by describe(c)
// (with the catalogue's harmonic count, on any thread): match_described's
// rows, the candidates described and matched a batch at a time so that no
// more than a batch of descriptors is held at once (a one-to-one match
// keeps each candidate's rows to choose among until all are known).
// `progress` counts over all of them.
// A batch is enough candidates to keep every thread busy, few enough that
// their descriptors cost a few tens of megabytes.
constexpr std::size_t MATCH_BATCH = 4096;
using candidate_describer = std::function<shape_descriptor(std::size_t candidate)>;
std::vector<match_row> match_in_batches(const map_catalogue& maps, std::size_t count,
                                        const candidate_describer& describe, const match_options& options,
                                        const match_progress& progress = {},
                                        std::size_t batch_size = MATCH_BATCH);

// Candidate `index`'s row for entry `chosen` of its shortlist (past the
// end: unmatched); `same_frame` also measures its overlap, which the
// confidence then reads.
match_row row_of(std::size_t index, const shortlist& entries, std::size_t chosen,
                 const shape_descriptor& candidate, const map_catalogue& maps, bool same_frame = false);

}  // namespace fdmatch
