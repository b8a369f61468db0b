// The harmonic inputs of the estimate benchmarks: the harmonics of two star
// outlines, a large map and a smaller candidate, resampled as a pass would,
// and the parameters the design matrix is built at.
#pragma once

#include "bench_polygons.h"
#include "contour/resample.h"
#include "estimate/similarity_model.h"
#include "matching/harmonic_stage.h"

// One refinement's design matrix: four rows for each of 128 harmonics.
constexpr int HARMONICS = 128;
constexpr int ROWS = 4 * HARMONICS;

inline const similarity_parameters star_parameters{1.9, 0.3, -0.2};

struct star_harmonics {
    const harmonic_type& map;
    const harmonic_type& candidate;
};

// Fills the first polygon of the benchmarks' map and candidate lists with
// the two stars and computes their harmonics.
inline star_harmonics prepare_star_harmonics() {
    poly_type& map = bench_map_polygons().list[0];
    poly_type& can = bench_can_polygons().list[0];
    workspace& ws = bench_workspace();
    make_star_polygon(map, 10000, 7, 300.0);
    make_star_polygon(can, 8000, 7, 150.0);
    resample_polygon(map, ws.resample);
    resample_polygon(can, ws.resample);
    polygon_harmonics(map, ws.series, nullptr);
    polygon_harmonics(can, ws.series, nullptr);
    return {map.harmonic, can.harmonic};
}
