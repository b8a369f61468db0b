// What a matching pass changes in the lists it is given, kept so that the
// lists can be put back as they were read.
#pragma once

#include <vector>

#include "polygon/polygon_store.h"

namespace fdmatch {

// A pass changes each polygon's count, its first NUM_SAMPLES points, which
// the resampling replaces by the samples (the points beyond them are left
// as they were), and its harmonics. Kept before the first pass and put back
// after it, they give the second pass the lists as read, at some 0.5 MB a
// list where a copy of every point would double the run's memory.
class pass_changes {
public:
    explicit pass_changes(const polylist_type& list);
    // Puts back into `list`, the list this was made from, what it held then.
    void restore(polylist_type& list) const;

private:
    struct saved_polygon {
        int num_points;
        std::vector<pt_type> head;
        harmonic_type harmonic;
        int harmonic_count;
    };
    int num_poly_;
    std::vector<saved_polygon> saved_;
};

}  // namespace fdmatch
