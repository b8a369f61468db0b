// The public catalogue: a map_catalogue shared by its copies, built on the
// ordered executor, and the match taken a step at a time over it.
#include "fdmatch/catalogue.h"

#include <algorithm>
#include <climits>
#include <stdexcept>
#include <utility>

#include "catalog/catalogue_match.h"
#include "catalog/map_catalogue.h"
#include "catalog/shape_descriptor.h"
#include "common/executor.h"

namespace fdmatch {

// Links the free functions here to a catalogue's shared map_catalogue. of() moves a freshly built
// or loaded one behind a pointer to const, so copies of a catalogue can share it and none can
// change it for the others. maps() only borrows it: the reference holds while some copy of the
// catalogue lives.
struct catalogue_access {
    static const map_catalogue& maps(const catalogue& c) { return *c.maps_; }
    static catalogue of(map_catalogue&& maps) {
        return catalogue(std::make_shared<const map_catalogue>(std::move(maps)));
    }
};

namespace {

// An outline's points as the describing functions take them.
const std::vector<point2>& points_of(const outline& o) { return o.points; }
const outline_view& points_of(const outline_view& o) { return o; }

// Zero asks for as many threads as available_cores() reports. The clamp comes before the cast, so
// a huge request can't turn negative: 4000000000 becomes 2147483647.
int thread_count(unsigned wanted) {
    const unsigned threads = wanted ? wanted : static_cast<unsigned>(available_cores());
    return static_cast<int>(std::min<unsigned>(threads, INT_MAX));
}

// The map outlines described on the threads and kept in order.
template <typename outline_type>
map_catalogue built(const std::vector<outline_type>& maps, int harmonics, unsigned wanted, bool simplified = true) {
    if (harmonics < 1) throw std::invalid_argument("fdmatch: harmonics below 1");
    // The executor numbers its jobs with int, so a longer list could not be handed out.
    if (maps.size() > static_cast<std::size_t>(INT_MAX))
        throw std::invalid_argument("catalogue: more map outlines than one build takes");
    map_catalogue out(harmonics);
    out.reserve(maps.size());
    // Returning here keeps the minimum below from asking the executor for zero threads. The empty
    // catalogue still carries its harmonic count.
    if (maps.empty()) return out;
    // No more threads than outlines: a small catalogue starts few.
    const auto threads = std::min(static_cast<std::size_t>(thread_count(wanted)), maps.size());
    executor workers(static_cast<int>(threads));
    add_described(out, maps.size(), workers, [&](std::size_t m, map_description& into) {
        into = describe_map_outline(points_of(maps[m]), harmonics, simplified);
    });
    return out;
}

// Gives out[c] for candidates[c]. The vector has its full size before the threads start and each
// item writes only its own element, so no lock is needed and the in-order step has nothing left to
// do.
template <typename outline_type>
std::vector<shape_descriptor> described(const std::vector<outline_type>& candidates,
                                        int harmonics, unsigned wanted) {
    std::vector<shape_descriptor> out(candidates.size());
    const int threads = thread_count(wanted);
    compute_in_order(
        static_cast<int>(candidates.size()), threads, 4 * threads,
        [&](int item, int, int) {
            const auto c = static_cast<std::size_t>(item);
            out[c] = describe_outline(points_of(candidates[c]), harmonics);
        },
        [](int, int) {});
    return out;
}

}  // namespace

// Even a catalogue without outlines gets a map_catalogue, which is why size(), harmonics() and
// save() dereference maps_ without a check.
catalogue::catalogue(int harmonics) : maps_(std::make_shared<const map_catalogue>(harmonics)) {}

catalogue::catalogue(std::shared_ptr<const map_catalogue> maps) : maps_(std::move(maps)) {}

// Takes no match options, so it can't tell which kind of match will follow and keeps the
// simplified levels, the default of built().
catalogue catalogue::build(const std::vector<outline_view>& maps, int harmonics, unsigned threads) {
    return catalogue_access::of(built(maps, harmonics, threads));
}

catalogue catalogue::build(const std::vector<outline>& maps, int harmonics, unsigned threads) {
    return catalogue_access::of(built(maps, harmonics, threads));
}

std::size_t catalogue::size() const { return maps_->size(); }

int catalogue::harmonics() const { return maps_->harmonics(); }

// The inner save() appends to the vector and counts its padding from where it began. Starting from
// an empty vector puts that origin at the first byte returned.
std::vector<unsigned char> catalogue::save() const {
    std::vector<unsigned char> bytes;
    maps_->save(bytes);
    return bytes;
}

// The arrays are copied out of `bytes`, so the caller may free them once this returns. Malformed
// bytes throw an fdmatch_error.
catalogue catalogue::load(const unsigned char* bytes, std::size_t size) {
    return catalogue_access::of(map_catalogue::load(bytes, size));
}

catalogue catalogue::load(const std::vector<unsigned char>& bytes) {
    return load(bytes.data(), bytes.size());
}

// Arrays at a suitable alignment are read where they lie, so the bytes must stay alive and
// unchanged as long as any copy of the catalogue. `owner` is kept for that when at least one array
// is viewed; with a null owner it is up to the caller.
catalogue catalogue::load_view(const unsigned char* bytes, std::size_t size,
                               std::shared_ptr<const void> owner) {
    return catalogue_access::of(map_catalogue::load_view(bytes, size, std::move(owner)));
}

// Candidates are described a batch at a time inside match_in_batches, with the catalogue's own
// harmonic count rather than the one in the options.
std::vector<match_row> match_catalogue(const catalogue& maps,
                                       const std::vector<outline_view>& candidates,
                                       const match_options& options,
                                       const match_progress& progress) {
    const map_catalogue& m = catalogue_access::maps(maps);
    return match_in_batches(
        m, candidates.size(), [&](std::size_t c) { return describe_outline(candidates[c], m.harmonics()); },
        options, progress);
}

// Every candidate is described before the search starts, so the first progress call comes only
// after that. List c belongs to candidate c.
std::vector<shortlist> find_shortlists(const catalogue& maps,
                                       const std::vector<outline_view>& candidates,
                                       const match_options& options,
                                       const match_progress& progress) {
    const map_catalogue& m = catalogue_access::maps(maps);
    return search_shortlists(m, described(candidates, m.harmonics(), options.threads), options,
                             progress);
}

// The candidate is described again here, so it must be the same outline the shortlist was found
// for.
match_row row_of_entry(const catalogue& maps, const outline_view& candidate, std::size_t index,
                       const shortlist& entries, std::size_t chosen) {
    const map_catalogue& m = catalogue_access::maps(maps);
    // row_of looks the chosen entry up in the catalogue, so its map and level must exist there. A
    // `chosen` past the end needs no check, as it gives an unmatched row.
    if (chosen < entries.size() &&
        (entries[chosen].map >= m.size() || entries[chosen].level >= LEVEL_COUNT))
        throw std::invalid_argument("row_of_entry: the chosen entry is not of this catalogue");
    return row_of(index, entries, chosen, describe_outline(candidate, m.harmonics()), m);
}

std::vector<match_row> match_outlines(const std::vector<outline>& maps,
                                      const std::vector<outline>& candidates,
                                      const match_options& options,
                                      const match_progress& progress) {
    // A same-frame match compares with the outlines as read alone.
    const map_catalogue m = built(maps, options.harmonics, options.threads, !options.same_frame);
    // Describes with the count `m` was built with; match_in_batches refuses descriptors of another
    // width.
    return match_in_batches(
        m, candidates.size(),
        [&](std::size_t c) { return describe_outline(points_of(candidates[c]), options.harmonics); }, options,
        progress);
}

std::vector<match_row> match_outlines(const std::vector<outline_view>& maps,
                                      const std::vector<outline_view>& candidates,
                                      const match_options& options,
                                      const match_progress& progress) {
    // A same-frame match compares with the outlines as read alone.
    const map_catalogue m = built(maps, options.harmonics, options.threads, !options.same_frame);
    return match_in_batches(
        m, candidates.size(),
        [&](std::size_t c) { return describe_outline(points_of(candidates[c]), options.harmonics); }, options,
        progress);
}

}  // namespace fdmatch
