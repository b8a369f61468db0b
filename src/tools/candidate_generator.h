// Synthetic candidates: copies of map polygons carried through a rotation, a
// scale in x and y and a shift read from a candidate transform file, and
// optionally disturbed by pseudo-random noise.
//
// The candidate transform file holds the number of candidates (at most 40),
// then one line per candidate: map_element rotate scalex scaley transx
// transy, the rotation in degrees counter-clockwise. Each map point is
// rotated about the origin, then scaled along the global axes, then shifted.
#pragma once

#include <string>

#include "polygon/polygon_store.h"
#include "tools/noise_random.h"

namespace fdmatch {

// Fills `can_polygons` from `map_polygons` as the file `filename` ("-":
// standard input) says. Throws fdmatch_error("error opening candidate
// transform file NAME: REASON\n") when the file can't be opened, and an
// error naming the file and line when the file is refused: a count outside
// 0 to 40, a line of fewer than six fields, a map_element that is not a
// whole number or lies outside the map list, another field that is not a
// finite number, or an end of file before the last candidate's line.
// can_polygons may then hold the candidates made so far.
void can_transform(const polylist_type& map_polygons, polylist_type& can_polygons,
                   const std::string& filename);

// Adds sigma * r / 32768 to x, then another such offset to y, of every point
// of `can_polygons`, with r drawn from `random`: two draws per point, even
// when sigma is 0. The offsets lie in [0, sigma), so beside the scatter every
// polygon moves by about sigma / 2 in +x and +y.
void add_noise(polylist_type& can_polygons, double sigma, noise_random& random);

}  // namespace fdmatch
