// Lane helpers for code written once over a register type V: a GCC vector
// of W doubles, or a plain double as a register of one lane. Each fills in
// place rather than returning: a vector returned would pass by a different
// convention in four-lane code than outside it. Every lane gets the same
// operation as a scalar would, so lane code keeps its scalar twin's bits.
#pragma once

#include <cstddef>
#include <cstring>

namespace fdmatch::vector_lanes {

template <typename V>
__attribute__((always_inline)) inline void load(V& v, const double* from) {
    std::memcpy(&v, from, sizeof v);
}

template <typename V>
__attribute__((always_inline)) inline void store(double* to, const V& v) {
    std::memcpy(to, &v, sizeof v);
}

template <typename V>
__attribute__((always_inline)) inline void broadcast(V& v, double x) {
    for (std::size_t lane = 0; lane < sizeof(V) / sizeof(double); ++lane) v[lane] = x;
}

template <>
__attribute__((always_inline)) inline void broadcast(double& v, double x) {
    v = x;
}

template <typename V>
__attribute__((always_inline)) inline double lane_of(const V& v, std::size_t lane) {
    return v[lane];
}

template <>
__attribute__((always_inline)) inline double lane_of(const double& v, std::size_t) {
    return v;
}

// v := value(0), value(1), ... lane by lane, built in registers: lanes
// stored one by one and loaded as one vector would wait for the stores.
template <typename V, std::size_t W, typename F>
__attribute__((always_inline)) inline void fill_lanes(V& v, F&& value) {
    if constexpr (W == 1)
        v = value(0);
    else if constexpr (W == 2)
        v = V{value(0), value(1)};
    else
        v = V{value(0), value(1), value(2), value(3)};
}

}  // namespace fdmatch::vector_lanes
