// Resampling of polygons to NUM_SAMPLES points evenly spaced by arc length.
#pragma once

#include "polygon/polygon_store.h"

// Planar distance of two points; z and distance play no part.
double get_distance(pt_type pt1, pt_type pt2);
double get_distance1(pt_type pt1, pt_type pt2);

// Length of the open path through the points of polygon i of the map list
// (get_total_dist) or the candidate list (get_total_dist1).
double get_total_dist(int i);
double get_total_dist1(int i);

// Length of the open path through the points of `polygon`.
double path_length(const poly_type& polygon);

// Replaces the points of `polygon` by its 256 samples, without printing.
void resample_polygon(poly_type& polygon);

// Resample every polygon of the map list (get_sample) or the candidate list
// (get_sample1), announcing each on the console and listing its samples in
// "x.dat".
void get_sample();
void get_sample1();
