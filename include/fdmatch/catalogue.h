// A map catalogue: the map outlines described once, kept, saved to bytes
// and loaded in another process, and matched against candidates, whole or
// a step at a time (shortlists, then rows) so that a one-to-one match can
// be solved over candidates searched in several processes.
#pragma once

#include <complex>
#include <cstddef>
#include <memory>
#include <vector>

#include "fdmatch/match.h"
#include "fdmatch/outline.h"

namespace fdmatch {

class map_catalogue;

// One map outline of a candidate's shortlist. `map` and `score` are what an
// assignment needs; the rest is the alignment the row is made from, in the
// normalised frames (of the map outline at `level`):
// map_normalised ~ ratio * variant(candidate_normalised) + shift, where the
// variant conjugates the candidate first when mirrored.
struct shortlist_entry {
    std::size_t map = 0;
    std::size_t level = 0;     // the map outline's level of detail compared
    double score = 0;          // the final one: alignment distance, or the Fourier score
    double fourier_score = 0;
    std::complex<double> ratio;
    std::complex<double> shift;
    bool reversed = false;
    bool mirrored = false;
};

// A candidate's map outlines, sorted by (score, map): the
// options.shortlist best by alignment distance, or with shortlist 0 the
// best two Fourier fits. The options' max_score does not thin it: the limit
// decides which entry a candidate takes (the first when it scores under
// it; in a one-to-one match, none at or above it), while the row's
// runner-up is the best other entry whatever its score.
using shortlist = std::vector<shortlist_entry>;

// Immutable once built; copies share the descriptions (a copy is cheap).
// Every call on a catalogue, and every function below, may run on many
// threads at once over the same catalogue.
class catalogue {
public:
    // An empty catalogue of `harmonics` harmonics: every candidate matched
    // against it is unmatched.
    explicit catalogue(int harmonics = 32);

    // The map outlines described with harmonics 1..`harmonics` on `threads`
    // threads (0: every core), kept in the given order: map index j is
    // maps[j], the same catalogue at every thread count. The ids are not
    // kept, nor are the views read after the call.
    // Throws std::invalid_argument for harmonics below 1, std::bad_alloc
    // when memory runs out, std::system_error when no thread can be started.
    static catalogue build(const std::vector<outline_view>& maps, int harmonics = 32,
                           unsigned threads = 0);
    static catalogue build(const std::vector<outline>& maps, int harmonics = 32,
                           unsigned threads = 0);

    std::size_t size() const;
    int harmonics() const;

    // The catalogue as bytes: a magic, a format version and the byte order,
    // then every description bit for bit, so that a catalogue loaded from
    // them gives the same rows as this one. Throws std::bad_alloc.
    std::vector<unsigned char> save() const;
    // The catalogue saved in `size` bytes from `bytes` (copied: the bytes
    // need not outlive the call). Throws fdmatch_error, its message
    // "error loading map catalogue: ..." naming the fault, when the bytes
    // are not a saved catalogue (wrong magic), were saved by another format
    // version or on a machine of another byte order, end early
    // ("truncated"), go on past its end, or contradict themselves.
    static catalogue load(const unsigned char* bytes, std::size_t size);
    static catalogue load(const std::vector<unsigned char>& bytes);
    // The same, refusing alike, but the descriptions are read where they
    // lie in the bytes rather than copied, so that a process holds the
    // catalogue once: the catalogue and its copies keep `owner` (whatever
    // holds the bytes; may be empty when the caller keeps them longer than
    // every copy) until the last of them is destroyed (or not at all when
    // nothing could be read in place), and the bytes must not change while
    // it lives. What lies at its values' alignment is read in place (all of
    // it when `bytes` is 8-byte aligned, as memory from new or malloc is);
    // the rest is copied, as load copies it.
    static catalogue load_view(const unsigned char* bytes, std::size_t size,
                               std::shared_ptr<const void> owner);

private:
    friend struct catalogue_access;
    explicit catalogue(std::shared_ptr<const map_catalogue> maps);
    std::shared_ptr<const map_catalogue> maps_;
};

// One row per candidate, in candidate order, as match_outlines gives for
// the outlines the catalogue was built from (the catalogue's harmonic count
// overrides options.harmonics). Throws as match_outlines does, `cancelled`
// included.
std::vector<match_row> match_catalogue(const catalogue& maps,
                                       const std::vector<outline_view>& candidates,
                                       const match_options& options,
                                       const match_progress& progress = {});

// Each candidate's shortlist over the catalogue, in candidate order, on
// options.threads threads (options.assign is not read): what a match
// assigns over. Throws as match_outlines does, `cancelled` included.
std::vector<shortlist> find_shortlists(const catalogue& maps,
                                       const std::vector<outline_view>& candidates,
                                       const match_options& options,
                                       const match_progress& progress = {});

// The row of candidate `index` (its outline `candidate`) for the entry
// `chosen` of its shortlist `entries` (found in `maps`): the transform, the
// rms distance, and the best other entry as the row's second. `chosen` at or
// past the end gives the unmatched row. For each candidate of a one-to-one
// match this is the entry assign_shortlists (fdmatch/assignment.h) gives it
// over every candidate's shortlist with options.max_score; for each of a
// best match, entry 0 when its score is under max_score.
// Throws std::invalid_argument when the chosen entry's map or level is not
// in the catalogue, std::bad_alloc.
match_row row_of_entry(const catalogue& maps, const outline_view& candidate, std::size_t index,
                       const shortlist& entries, std::size_t chosen);

}  // namespace fdmatch
