// The polygon records and the polygon lists of a matching run. A list holds
// MAX_POLYGONS polygons of MAX_POINTS points, too large for a stack: callers
// keep theirs on the heap.
#pragma once

#include <cstdlib>
#include <memory>
#include <new>

namespace fdmatch {

constexpr int MAX_POLYGONS = 40;    // polygons per list
constexpr int MAX_POINTS = 10000;   // points per polygon
constexpr int MIN_POINTS = 2;       // a contour needs at least one segment
constexpr int NUM_SAMPLES = 256;    // points of a resampled polygon
// Coefficients per coefficient array: a resampled contour has 128 harmonics,
// and one slot beyond them stays unwritten.
constexpr int MAX_HARMONICS = NUM_SAMPLES / 2 + 1;

typedef struct ptstruct {
    double x;
    double y;
    double z;         // 1.0 as read; only the DXF writer looks at it
    double distance;  // arc length from the first point, once resampled
} pt_type;

// Index k of a, b, c, d holds harmonic k + 1; a0 and c0 are the means.
typedef struct harmonicstruct {
    double a[MAX_HARMONICS];  // x, cosine
    double b[MAX_HARMONICS];  // x, sine
    double c[MAX_HARMONICS];  // y, cosine
    double d[MAX_HARMONICS];  // y, sine
    double a0;
    double c0;
} harmonic_type;

typedef struct polystruct {
    int num_points;
    pt_type points[MAX_POINTS];
    harmonic_type harmonic;
    int harmonic_count;
    // What the synthetic candidate generator made this polygon with.
    double rotate;        // degrees
    double scale[2];      // x, y
    double translate[2];  // x, y
} poly_type;

typedef struct polylist {
    int num_poly;
    poly_type list[MAX_POLYGONS];
} polylist_type;

struct polylist_deleter {
    void operator()(polylist_type* list) const { std::free(list); }
};
using polylist_ptr = std::unique_ptr<polylist_type, polylist_deleter>;

// A zeroed list on the heap. Its memory comes straight from the system, so
// a page is only ever touched once the list is filled that far: a run over
// small files costs little more than the files.
inline polylist_ptr new_polylist() {
    void* block = std::calloc(1, sizeof(polylist_type));
    if (block == nullptr) throw std::bad_alloc();
    return polylist_ptr(static_cast<polylist_type*>(block));
}

// The resampling walk's cursor on one segment: r is always l + 1.
typedef struct seg {
    int l;
    int r;
} seg_type;

}  // namespace fdmatch
