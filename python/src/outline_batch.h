// Outlines handed in from Python as (n, 2) float64 arrays, viewed where they
// lie: the batch keeps each array alive for as long as its view is read.
#pragma once

#include <string>
#include <vector>

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include "fdmatch/outline.h"

namespace fdmatch_python {

class outline_batch {
public:
    // `role` ("map", "candidate") and `ids` name an outline in a refusal.
    // Throws pybind11::value_error for anything but a C-contiguous (n, 2)
    // float64 array of finite coordinates, n at least 1.
    outline_batch(const pybind11::sequence& arrays, const pybind11::sequence& ids,
                  const std::string& role);

    const std::vector<fdmatch::outline_view>& views() const { return views_; }
    std::size_t size() const { return views_.size(); }

private:
    std::vector<pybind11::array> arrays_;
    std::vector<fdmatch::outline_view> views_;
};

}  // namespace fdmatch_python
