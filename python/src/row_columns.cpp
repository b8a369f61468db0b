/*
 * Turns match rows into one numpy array per column, driven by a single table of names, kinds and
 * getters. Both public functions walk that table in order, so the description of the columns and
 * the dict of their values agree on names and order. Real and flag values are copied out as they
 * stand; which of them mean nothing is told by the absent_with link in the description.
 */
#include "row_columns.h"

#include <cstdint>

#include <pybind11/numpy.h>

namespace py = pybind11;

namespace fdmatch_python {

namespace {

enum class kind { candidate, map, real, flag };

using fdmatch::match_row;

// Exactly one of the three getters is set, and row_columns picks the element type of the array by
// which one it is; the builder functions below keep that rule.
struct column {
    const char* name;
    kind type;
    // The column whose index, when it is none, leaves this field absent.
    const char* absent_with;
    std::size_t (*index)(const match_row&);
    double (*real)(const match_row&);
    bool (*flag)(const match_row&);
};

// Serves both index kinds, so the caller passes the kind; either way the field is read as
// std::size_t and written as int64.
constexpr column index_column(const char* name, kind type, const char* absent_with,
                               std::size_t (*get)(const match_row&)) {
    return {name, type, absent_with, get, nullptr, nullptr};
}
constexpr column real_column(const char* name, const char* absent_with,
                              double (*get)(const match_row&)) {
    return {name, kind::real, absent_with, nullptr, get, nullptr};
}
constexpr column flag_column(const char* name, const char* absent_with,
                              bool (*get)(const match_row&)) {
    return {name, kind::flag, absent_with, nullptr, nullptr, get};
}

// Absence chains: second_score hangs on second_map, which itself hangs on map. A row with map 2
// and no runner-up has -1 in second_map, so its second_score is to be ignored while its score
// still counts. The lambdas capture nothing, which lets them convert to the plain function
// pointers in column.
constexpr column all_columns[] = {
    index_column("candidate", kind::candidate, nullptr, [](const match_row& r) { return r.candidate; }),
    index_column("map", kind::map, nullptr, [](const match_row& r) { return r.map; }),
    real_column("score", "map", [](const match_row& r) { return r.score; }),
    index_column("second_map", kind::map, "map", [](const match_row& r) { return r.second_map; }),
    real_column("second_score", "second_map", [](const match_row& r) { return r.second_score; }),
    real_column("scale", "map", [](const match_row& r) { return r.transform.scale; }),
    real_column("rotation", "map", [](const match_row& r) { return r.transform.rotation; }),
    real_column("shift_x", "map", [](const match_row& r) { return r.transform.shift_x; }),
    real_column("shift_y", "map", [](const match_row& r) { return r.transform.shift_y; }),
    flag_column("reversed", "map", [](const match_row& r) { return r.reversed; }),
    flag_column("mirrored", "map", [](const match_row& r) { return r.mirrored; }),
    real_column("rms_distance", "map", [](const match_row& r) { return r.rms_distance; }),
    real_column("centroid_dx", "map", [](const match_row& r) { return r.centroid_dx; }),
    real_column("centroid_dy", "map", [](const match_row& r) { return r.centroid_dy; }),
    real_column("centroid_distance", "map", [](const match_row& r) { return r.centroid_distance; }),
    real_column("confidence", "map", [](const match_row& r) { return r.confidence; }),
    real_column("fourier_score", "map", [](const match_row& r) { return r.fourier_score; }),
};

const char* kind_name(kind k) {
    switch (k) {
        case kind::candidate: return "candidate";
        case kind::map: return "map";
        case kind::real: return "real";
        case kind::flag: return "flag";
    }
    // Reached by no enumerator; it gives the function a return value on the path after the switch.
    return "real";
}

}  // namespace

py::list row_column_kinds() {
    py::list out;
    for (const column& c : all_columns)
        out.append(py::make_tuple(c.name, kind_name(c.type),
                                  c.absent_with ? py::object(py::str(c.absent_with)) : py::object(py::none())));
    return out;
}

py::dict row_columns(const std::vector<match_row>& rows) {
    const auto n = static_cast<py::ssize_t>(rows.size());
    py::dict out;
    for (const column& c : all_columns) {
        if (c.index) {
            py::array_t<std::int64_t> values(n);
            auto v = values.mutable_unchecked<1>();
            for (py::ssize_t i = 0; i < n; ++i) {
                const std::size_t index = c.index(rows[static_cast<std::size_t>(i)]);
                // NO_MATCH is tested before the cast, so none comes out as -1 whatever its
                // unsigned value is, and index 0 stays an ordinary index.
                v(i) = index == fdmatch::NO_MATCH ? -1 : static_cast<std::int64_t>(index);
            }
            out[c.name] = values;
        } else if (c.real) {
            py::array_t<double> values(n);
            auto v = values.mutable_unchecked<1>();
            for (py::ssize_t i = 0; i < n; ++i) v(i) = c.real(rows[static_cast<std::size_t>(i)]);
            out[c.name] = values;
        } else {
            py::array_t<bool> values(n);
            auto v = values.mutable_unchecked<1>();
            for (py::ssize_t i = 0; i < n; ++i) v(i) = c.flag(rows[static_cast<std::size_t>(i)]);
            out[c.name] = values;
        }
    }
    return out;
}

}  // namespace fdmatch_python
