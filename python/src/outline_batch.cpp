/*
 * Checks a Python sequence of numpy arrays one by one and records a raw view of the coordinates of
 * each without copying them. The constructor does all the work: the first array that fails a check
 * throws, naming the role and id, so a constructed batch holds only outlines that passed. The
 * arrays and the views grow together, index for index.
 */
#include "outline_batch.h"

#include <cmath>
#include <cstddef>

namespace py = pybind11;

namespace fdmatch_python {

namespace {

std::string shape_text(const py::array& a) {
    std::string text = "(";
    for (py::ssize_t d = 0; d < a.ndim(); ++d) {
        if (d > 0) text += ", ";
        text += std::to_string(a.shape(d));
    }
    // One dimension is written as Python writes a one-element tuple: shape 5 gives (5,), while 4
    // by 3 gives (4, 3).
    if (a.ndim() == 1) text += ",";
    return text + ")";
}

}  // namespace

outline_batch::outline_batch(const py::sequence& arrays, const py::sequence& ids,
                             const std::string& role) {
    const std::size_t count = arrays.size();
    if (ids.size() != count)
        throw py::value_error(std::to_string(count) + " " + role + " outlines but " +
                              std::to_string(ids.size()) + " ids");
    arrays_.reserve(count);
    views_.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const py::object item = arrays[i];
        const std::string name = role + " " + py::str(ids[i]).cast<std::string>();
        if (!py::isinstance<py::array>(item))
            throw py::value_error(name + ": needs an (n, 2) array of x, y, not " +
                                  py::str(py::type::of(item).attr("__name__")).cast<std::string>());
        py::array a = py::reinterpret_borrow<py::array>(item);
        if (a.ndim() != 2 || a.shape(1) != 2)
            throw py::value_error(name + ": needs an (n, 2) array of x, y, not one of shape " +
                                  shape_text(a));
        // Compares dtype objects by identity and converts nothing, so float32 or integer arrays
        // are refused; the cast to const double* below relies on it.
        if (!a.dtype().is(py::dtype::of<double>()))
            throw py::value_error(name + ": needs float64 coordinates, not " +
                                  py::str(a.dtype()).cast<std::string>());
        if (!(a.flags() & py::array::c_style))
            throw py::value_error(name + ": needs a C-contiguous array");
        const auto points = static_cast<std::size_t>(a.shape(0));
        if (points == 0) throw py::value_error(name + ": the outline is empty");
        const auto* xy = static_cast<const double*>(a.data());
        // Coordinates lie as x, y pairs, so flat index 7 belongs to point 3.
        for (std::size_t k = 0; k < 2 * points; ++k)
            if (!std::isfinite(xy[k]))
                throw py::value_error(name + ": point " + std::to_string(k / 2) + " has a" +
                                      (std::isnan(xy[k]) ? " NaN" : "n infinite") + " coordinate");
        views_.push_back({{}, xy, points});
        arrays_.push_back(std::move(a));
    }
}

}  // namespace fdmatch_python
