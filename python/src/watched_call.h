// A long library call run on a thread of its own, so that the Python thread
// that made it, its GIL released, can wake every tenth of a second to hand
// Ctrl-C in (PyErr_CheckSignals runs the handlers only on the main thread,
// and only from a thread that holds the GIL) and to report progress.
#pragma once

#include <functional>

#include <pybind11/pybind11.h>

#include "fdmatch/match.h"

namespace fdmatch_python {

// Runs work(p) on a new thread, where p is the progress the library call
// must be given. `progress` is None or a callable (done, total) called from
// the calling thread as candidates finish, at most every tenth of a second,
// and once at the end with done == total; a false answer (not None) stops
// the match. A pending signal (KeyboardInterrupt), or an exception raised
// by `progress`, stops it too and is raised once the work has ended;
// otherwise the work's own exception passes through (fdmatch::cancelled
// when `progress` said stop). `work` must not touch Python objects.
void run_watched(const std::function<void(const fdmatch::match_progress&)>& work,
                 const pybind11::object& progress);

}  // namespace fdmatch_python
