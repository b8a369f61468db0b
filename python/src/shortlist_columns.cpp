/*
 * Flattens a list of shortlists into parallel numpy columns and rebuilds the lists from such
 * columns. One entry takes the same position in every column, and the candidate column alone
 * records which list it came from. An empty shortlist leaves no entry, so the reader must be given
 * the candidate count, and the same first as the writer, to restore it.
 */
#include "shortlist_columns.h"

#include <cstdint>
#include <string>

#include <pybind11/numpy.h>

namespace py = pybind11;

namespace fdmatch_python {

namespace {

// Fetches a column as a C-ordered array of the wanted type, converting one of another type where
// numpy can. A negative length accepts any length, which is how the first column read sets the
// length the others must have.
template <typename value>
py::array_t<value> column_of(const py::dict& columns, const char* name, py::ssize_t length) {
    if (!columns.contains(name)) throw py::value_error(std::string("shortlists: no column ") + name);
    auto a = py::array_t<value, py::array::c_style | py::array::forcecast>::ensure(columns[name]);
    // ensure gives an empty handle instead of throwing when the conversion fails, so that is
    // tested before ndim and shape are read.
    if (!a || a.ndim() != 1 || (length >= 0 && a.shape(0) != length))
        throw py::value_error(std::string("shortlists: column ") + name + " is not one value per entry");
    return a;
}

}  // namespace

py::dict shortlist_columns(const std::vector<fdmatch::shortlist>& lists, std::size_t first) {
    // The entries are counted first because the arrays are allocated at their full size and then
    // filled by position.
    py::ssize_t n = 0;
    for (const fdmatch::shortlist& list : lists) n += static_cast<py::ssize_t>(list.size());
    py::array_t<std::int64_t> candidate(n), map(n), level(n);
    py::array_t<double> score(n), fourier(n), ratio_re(n), ratio_im(n), shift_re(n), shift_im(n);
    py::array_t<bool> reversed(n), mirrored(n);
    auto c = candidate.mutable_unchecked<1>();
    auto m = map.mutable_unchecked<1>();
    auto l = level.mutable_unchecked<1>();
    auto s = score.mutable_unchecked<1>();
    auto f = fourier.mutable_unchecked<1>();
    auto rr = ratio_re.mutable_unchecked<1>();
    auto ri = ratio_im.mutable_unchecked<1>();
    auto sr = shift_re.mutable_unchecked<1>();
    auto si = shift_im.mutable_unchecked<1>();
    auto rv = reversed.mutable_unchecked<1>();
    auto mi = mirrored.mutable_unchecked<1>();
    py::ssize_t k = 0;
    for (std::size_t i = 0; i < lists.size(); ++i)
        for (const fdmatch::shortlist_entry& e : lists[i]) {
            // With first 10 and lists of 2, 0 and 1 entries, the column reads 10, 10, 12.
            c(k) = static_cast<std::int64_t>(first + i);
            m(k) = static_cast<std::int64_t>(e.map);
            l(k) = static_cast<std::int64_t>(e.level);
            s(k) = e.score;
            f(k) = e.fourier_score;
            rr(k) = e.ratio.real();
            ri(k) = e.ratio.imag();
            sr(k) = e.shift.real();
            si(k) = e.shift.imag();
            rv(k) = e.reversed;
            mi(k) = e.mirrored;
            ++k;
        }
    py::dict out;
    out["candidate"] = candidate;
    out["map"] = map;
    out["level"] = level;
    out["score"] = score;
    out["fourier_score"] = fourier;
    out["ratio_real"] = ratio_re;
    out["ratio_imag"] = ratio_im;
    out["shift_real"] = shift_re;
    out["shift_imag"] = shift_im;
    out["reversed"] = reversed;
    out["mirrored"] = mirrored;
    return out;
}

std::vector<fdmatch::shortlist> shortlists_of(const py::dict& columns, std::size_t first,
                                              std::size_t candidate_count) {
    const auto candidate = column_of<std::int64_t>(columns, "candidate", -1);
    const py::ssize_t n = candidate.shape(0);
    const auto map = column_of<std::int64_t>(columns, "map", n);
    const auto score = column_of<double>(columns, "score", n);
    const auto level = column_of<std::int64_t>(columns, "level", n);
    const auto fourier = column_of<double>(columns, "fourier_score", n);
    const auto ratio_re = column_of<double>(columns, "ratio_real", n);
    const auto ratio_im = column_of<double>(columns, "ratio_imag", n);
    const auto shift_re = column_of<double>(columns, "shift_real", n);
    const auto shift_im = column_of<double>(columns, "shift_imag", n);
    const auto reversed = column_of<bool>(columns, "reversed", n);
    const auto mirrored = column_of<bool>(columns, "mirrored", n);
    const auto c = candidate.unchecked<1>();
    std::vector<fdmatch::shortlist> lists(candidate_count);
    std::int64_t previous = -1;
    for (py::ssize_t k = 0; k < n; ++k) {
        const std::int64_t at = c(k);
        // Equal numbers are allowed, since the entries of a candidate follow one another, and so
        // are gaps, which leave that shortlist empty. With first 10 and a count of 3, the numbers
        // 10 to 12 pass. The test against first comes before the subtraction, so the difference is
        // not negative when it is compared with the count.
        if (at < previous || at < static_cast<std::int64_t>(first) ||
            at - static_cast<std::int64_t>(first) >= static_cast<std::int64_t>(candidate_count))
            throw py::value_error("shortlists: entry " + std::to_string(k) +
                                  " is of a candidate out of order or out of range");
        // Checked before the casts below, where a negative value would wrap to a huge std::size_t.
        if (map.at(k) < 0 || level.at(k) < 0)
            throw py::value_error("shortlists: entry " + std::to_string(k) + " has a negative index");
        previous = at;
        fdmatch::shortlist_entry e;
        e.map = static_cast<std::size_t>(map.at(k));
        e.score = score.at(k);
        e.level = static_cast<std::size_t>(level.at(k));
        e.fourier_score = fourier.at(k);
        e.ratio = {ratio_re.at(k), ratio_im.at(k)};
        e.shift = {shift_re.at(k), shift_im.at(k)};
        e.reversed = reversed.at(k);
        e.mirrored = mirrored.at(k);
        // Appending in column order restores the order within each shortlist.
        lists[static_cast<std::size_t>(at) - first].push_back(e);
    }
    return lists;
}

}  // namespace fdmatch_python
