// fdmatch._core: the library's public face for the Python package. It holds
// no matching of its own: outlines in as views of numpy arrays, rows and
// shortlists out as columns, every long call made with the GIL released.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <string>
#include <utility>
#include <vector>

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include "fdmatch/fdmatch.h"
#include "geographic_frames.h"
#include "outline_batch.h"
#include "row_columns.h"
#include "shortlist_columns.h"
#include "watched_call.h"

namespace py = pybind11;

namespace fdmatch_python {

namespace {

// The options as the package has checked them.
fdmatch::match_options options_of(bool one_to_one, double max_score, bool any_orientation,
                                  bool mirror, std::size_t shortlist, std::size_t shortlist_reach,
                                  double min_confidence, unsigned threads) {
    fdmatch::match_options options;
    options.assign = one_to_one ? fdmatch::assign_mode::one_to_one : fdmatch::assign_mode::best;
    options.max_score = max_score;
    options.any_orientation = any_orientation;
    options.allow_mirror = mirror;
    options.shortlist = shortlist;
    options.shortlist_reach = shortlist_reach;
    options.min_confidence = min_confidence;
    options.threads = threads;
    return options;
}

// The library's messages end with the line end a program prints them with.
std::string message_of(const std::exception& e) {
    std::string text = e.what();
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

void raise_as(const char* name, const std::exception& e) {
    const py::object type = py::module_::import("fdmatch._core").attr(name);
    PyErr_SetString(type.ptr(), message_of(e).c_str());
}

// Room past a saved catalogue in the package's frame: enough to move it
// to any address of its values' alignment (8 bytes).
constexpr std::size_t FRAME_SLACK = 7;

py::buffer_info byte_buffer(const py::buffer& bytes) {
    py::buffer_info info = bytes.request();
    if (info.ndim != 1 || info.itemsize != 1 || info.strides[0] != 1)
        throw py::value_error("a saved catalogue is a contiguous buffer of bytes");
    return info;
}

// The buffer requested from `bytes`, held (and the object it is of) until
// the last catalogue reading it is gone, wherever that is: releasing it
// takes the GIL, which a catalogue refused in a call that let it go does
// not hold.
std::shared_ptr<const py::buffer_info> held_buffer(const py::buffer& bytes) {
    return std::shared_ptr<const py::buffer_info>(new py::buffer_info(byte_buffer(bytes)),
                                                  [](const py::buffer_info* held) {
                                                      const PyGILState_STATE state = PyGILState_Ensure();
                                                      delete held;
                                                      PyGILState_Release(state);
                                                  });
}

py::dict match_rows(const fdmatch::catalogue& maps, const py::sequence& arrays,
                    const py::sequence& ids, bool one_to_one, double max_score,
                    bool any_orientation, bool mirror, std::size_t shortlist,
                    std::size_t shortlist_reach, double min_confidence, unsigned threads,
                    const py::object& progress, const py::object& frames) {
    const outline_batch candidates(arrays, ids, "candidate");
    const fdmatch::match_options options = options_of(one_to_one, max_score, any_orientation, mirror, shortlist,
                                                      shortlist_reach, min_confidence, threads);
    std::vector<fdmatch::match_row> rows;
    run_watched(
        [&](const fdmatch::match_progress& told) {
            rows = fdmatch::match_catalogue(maps, candidates.views(), options, told);
        },
        progress);
    measure_moves_across_frames(rows, maps, candidates.views(), frames);
    return row_columns(rows);
}

py::dict search(const fdmatch::catalogue& maps, const py::sequence& arrays, const py::sequence& ids,
                std::size_t first, double max_score, bool any_orientation, bool mirror,
                std::size_t shortlist, std::size_t shortlist_reach, double min_confidence,
                unsigned threads, const py::object& progress) {
    const outline_batch candidates(arrays, ids, "candidate");
    const fdmatch::match_options options = options_of(false, max_score, any_orientation, mirror, shortlist,
                                                      shortlist_reach, min_confidence, threads);
    std::vector<fdmatch::shortlist> lists;
    run_watched(
        [&](const fdmatch::match_progress& told) {
            lists = fdmatch::find_shortlists(maps, candidates.views(), options, told);
        },
        progress);
    return shortlist_columns(lists, first);
}

// Each candidate's row for the entry chosen of its shortlist (-1: none),
// left unmatched when its confidence is under `min_confidence`, as the
// one-process match leaves it after the assignment.
py::dict rows_of_entries(const fdmatch::catalogue& maps, const py::sequence& arrays,
                         const py::sequence& ids, std::size_t first, const py::dict& entries,
                         const py::array_t<std::int64_t, py::array::c_style | py::array::forcecast>& chosen,
                         double min_confidence, const py::object& frames) {
    const outline_batch candidates(arrays, ids, "candidate");
    const std::vector<fdmatch::shortlist> lists = shortlists_of(entries, first, candidates.size());
    if (chosen.ndim() != 1 || static_cast<std::size_t>(chosen.shape(0)) != candidates.size())
        throw py::value_error("rows_of_entries: needs one chosen entry per candidate");
    const auto pick = chosen.unchecked<1>();
    std::vector<fdmatch::match_row> rows(candidates.size());
    {
        py::gil_scoped_release unlocked;
        for (std::size_t c = 0; c < candidates.size(); ++c) {
            const std::int64_t j = pick(static_cast<py::ssize_t>(c));
            const std::size_t entry = j < 0 ? lists[c].size() : static_cast<std::size_t>(j);
            rows[c] = fdmatch::row_of_entry(maps, candidates.views()[c], first + c, lists[c], entry);
            if (min_confidence > 0 && rows[c].map != fdmatch::NO_MATCH && !(rows[c].confidence >= min_confidence))
                rows[c] = fdmatch::row_of_entry(maps, candidates.views()[c], first + c, lists[c], lists[c].size());
        }
    }
    measure_moves_across_frames(rows, maps, candidates.views(), frames);
    return row_columns(rows);
}

using index_column = py::array_t<std::int64_t, py::array::c_style | py::array::forcecast>;
using score_column = py::array_t<double, py::array::c_style | py::array::forcecast>;

// The one-to-one assignment over the shortlists of every candidate, given
// as the columns candidate, map and score of their entries (each
// candidate's entries together, in its shortlist's order), and for each
// candidate the entry of its shortlist that holds the map it was given
// (-1: none), as the library's one-to-one match chooses it.
py::array_t<std::int64_t> assign_entries(std::size_t candidate_count, std::size_t map_count,
                                         const index_column& candidate, const index_column& map,
                                         const score_column& score, double max_score) {
    if (candidate.ndim() != 1 || map.ndim() != 1 || score.ndim() != 1 || map.shape(0) != candidate.shape(0) ||
        score.shape(0) != candidate.shape(0))
        throw py::value_error("assign_entries: the columns are not one value per entry");
    const auto c = candidate.unchecked<1>();
    const auto m = map.unchecked<1>();
    const auto n = static_cast<std::size_t>(candidate.shape(0));
    std::vector<std::size_t> candidates(n), maps(n);
    std::vector<std::size_t> first(candidate_count, n);  // each candidate's first entry
    for (std::size_t k = 0; k < n; ++k) {
        const auto at = static_cast<py::ssize_t>(k);
        if (c(at) < 0 || static_cast<std::uint64_t>(c(at)) >= candidate_count || (k > 0 && c(at) < c(at - 1)))
            throw py::value_error("assign_entries: entry " + std::to_string(k) +
                                  " is of a candidate out of order or out of range");
        if (m(at) < 0) throw py::value_error("assign_entries: entry " + std::to_string(k) + " has a negative index");
        candidates[k] = static_cast<std::size_t>(c(at));
        maps[k] = static_cast<std::size_t>(m(at));
        if (first[candidates[k]] == n) first[candidates[k]] = k;
    }
    py::array_t<std::int64_t> chosen(static_cast<py::ssize_t>(candidate_count));
    auto out = chosen.mutable_unchecked<1>();
    {
        py::gil_scoped_release unlocked;
        const std::vector<std::size_t> at = fdmatch::assign_shortlist_columns(
            candidate_count, map_count, n, candidates.data(), maps.data(), score.data(), max_score);
        for (std::size_t k = 0; k < candidate_count; ++k)
            out(static_cast<py::ssize_t>(k)) = at[k] == n ? -1 : static_cast<std::int64_t>(at[k] - first[k]);
    }
    return chosen;
}

}  // namespace

}  // namespace fdmatch_python

PYBIND11_MODULE(_core, m) {
    using namespace fdmatch_python;
    m.doc() = "The fdmatch library's public calls, for the fdmatch package.";

    const py::object error = py::reinterpret_steal<py::object>(
        PyErr_NewException("fdmatch.Error", PyExc_Exception, nullptr));
    m.attr("Error") = error;
    m.attr("Cancelled") = py::reinterpret_steal<py::object>(
        PyErr_NewException("fdmatch.Cancelled", error.ptr(), nullptr));
    py::register_exception_translator([](std::exception_ptr p) {
        try {
            if (p) std::rethrow_exception(p);
        } catch (const fdmatch::cancelled& e) {
            raise_as("Cancelled", e);
        } catch (const fdmatch::fdmatch_error& e) {
            raise_as("Error", e);
        }
    });

    py::class_<fdmatch::catalogue>(m, "Catalogue")
        .def_static(
            "build",
            [](const py::sequence& arrays, const py::sequence& ids, int harmonics, unsigned threads) {
                const outline_batch maps(arrays, ids, "map");
                py::gil_scoped_release unlocked;
                return fdmatch::catalogue::build(maps.views(), harmonics, threads);
            },
            py::arg("arrays"), py::arg("ids"), py::arg("harmonics"), py::arg("threads"))
        // Any buffer of bytes, copied.
        .def_static("load",
                    [](const py::buffer& bytes) {
                        const py::buffer_info info = byte_buffer(bytes);
                        const auto* data = static_cast<const unsigned char*>(info.ptr);
                        const auto size = static_cast<std::size_t>(info.size);
                        py::gil_scoped_release unlocked;
                        return fdmatch::catalogue::load(data, size);
                    })
        // Any buffer of bytes, read where it lies: the catalogue holds the
        // buffer (so that a worker holds the catalogue once, in the very
        // frame it received), which must not change while it does.
        .def_static("load_view",
                    [](const py::buffer& bytes) {
                        std::shared_ptr<const py::buffer_info> held = held_buffer(bytes);
                        const auto* data = static_cast<const unsigned char*>(held->ptr);
                        const auto size = static_cast<std::size_t>(held->size);
                        py::gil_scoped_release unlocked;
                        return fdmatch::catalogue::load_view(data, size, std::move(held));
                    })
        .def("save",
             [](const fdmatch::catalogue& c) {
                 const std::vector<unsigned char> bytes = c.save();
                 return py::bytes(reinterpret_cast<const char*>(bytes.data()), bytes.size());
             })
        // `magic`, where the saved catalogue starts and its length (8 bytes
        // each, little-endian), FRAME_SLACK bytes more room than it takes,
        // then `tail`, as one bytes object (a bytearray when `writable`)
        // made at once: a process pickling a catalogue holds the library's
        // bytes and this, never a third copy. The room lets a receiver move
        // the catalogue within the frame to where its arrays lie aligned,
        // which a frame pickled writable lets it do.
        .def("save_framed",
             [](const fdmatch::catalogue& c, const py::bytes& magic, const py::bytes& tail, bool writable) {
                 const std::string_view head = magic;
                 const std::string_view after = tail;
                 std::vector<unsigned char> saved;
                 {
                     py::gil_scoped_release unlocked;
                     saved = c.save();
                 }
                 const std::size_t start = head.size() + 16;
                 const std::size_t total = start + saved.size() + FRAME_SLACK + after.size();
                 py::object out = py::reinterpret_steal<py::object>(
                     writable ? PyByteArray_FromStringAndSize(nullptr, static_cast<py::ssize_t>(total))
                              : PyBytes_FromStringAndSize(nullptr, static_cast<py::ssize_t>(total)));
                 if (!out) throw py::error_already_set();
                 char* at = writable ? PyByteArray_AsString(out.ptr()) : PyBytes_AsString(out.ptr());
                 if (at == nullptr) throw py::error_already_set();
                 std::memcpy(at, head.data(), head.size());
                 at += head.size();
                 for (std::uint64_t v : {std::uint64_t{start}, std::uint64_t{saved.size()}})
                     for (int k = 0; k < 8; ++k, v >>= 8) *at++ = static_cast<char>(v & 0xff);
                 if (!saved.empty()) std::memcpy(at, saved.data(), saved.size());
                 at += saved.size();
                 std::memset(at, 0, FRAME_SLACK);
                 at += FRAME_SLACK;
                 if (!after.empty()) std::memcpy(at, after.data(), after.size());
                 return out;
             },
             py::arg("magic"), py::arg("tail"), py::arg("writable") = false)
        .def_property_readonly("size", &fdmatch::catalogue::size)
        .def_property_readonly("harmonics", &fdmatch::catalogue::harmonics)
        .def("match", &match_rows, py::arg("arrays"), py::arg("ids"), py::arg("one_to_one"),
             py::arg("max_score"), py::arg("any_orientation"), py::arg("mirror"),
             py::arg("shortlist"), py::arg("shortlist_reach"), py::arg("min_confidence"),
             py::arg("threads"), py::arg("progress"), py::arg("frames") = py::none())
        .def("shortlists", &search, py::arg("arrays"), py::arg("ids"), py::arg("first"),
             py::arg("max_score"), py::arg("any_orientation"), py::arg("mirror"),
             py::arg("shortlist"), py::arg("shortlist_reach"), py::arg("min_confidence"),
             py::arg("threads"), py::arg("progress"))
        .def("rows_of_entries", &rows_of_entries, py::arg("arrays"), py::arg("ids"),
             py::arg("first"), py::arg("entries"), py::arg("chosen"), py::arg("min_confidence") = 0.0,
             py::arg("frames") = py::none());

    m.attr("FRAME_SLACK") = FRAME_SLACK;
    m.def("assign_entries", &assign_entries, py::arg("candidate_count"), py::arg("map_count"),
          py::arg("candidate"), py::arg("map"), py::arg("score"), py::arg("max_score"));
    m.def("row_column_kinds", &row_column_kinds);
    m.def("projects_geographic", &projects_geographic);
    m.def(
        "carry_geographic",
        [](const py::list& polygons, const std::string& crs, const std::string& name, const py::handle& from,
           const py::handle& to, double scale, double rotation, double shift_x, double shift_y, bool mirrored) {
            return carry_geographic(polygons, crs, name, from, to, {scale, rotation, shift_x, shift_y}, mirrored);
        },
        py::arg("polygons"), py::arg("crs"), py::arg("name"), py::arg("from_frame"), py::arg("to_frame"),
        py::arg("scale"), py::arg("rotation"), py::arg("shift_x"), py::arg("shift_y"), py::arg("mirrored"));
    m.def("project_geographic", &project_geographic, py::arg("shapes"), py::arg("names"), py::arg("crs"),
          py::arg("all_parts"));
}
