/*
 * Runs a long piece of work on a second thread while the calling thread, with the GIL released,
 * wakes at intervals to let Python signals be handled and to report progress. The work posts its
 * counts to a shared watch_state and learns from the return value whether to go on. Errors met by
 * either thread during the watch are kept until the worker has been joined, then raised with the
 * GIL held again.
 */
#include "watched_call.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <thread>

namespace py = pybind11;

namespace fdmatch_python {

namespace {

constexpr std::chrono::milliseconds WAKE_EVERY{100};

// The lock guards done, total and finished; stop is atomic because both threads use it without the
// lock.
struct watch_state {
    std::mutex lock;
    std::condition_variable finished_signal;
    std::size_t done = 0;
    std::size_t total = 0;
    bool finished = false;
    std::atomic<bool> stop{false};
};

// A Python error taken off the thread's indicator while the watch goes on,
// raised again when the work has ended.
struct held_error {
    PyObject* type = nullptr;
    PyObject* value = nullptr;
    PyObject* trace = nullptr;
    bool held() const { return type != nullptr; }
    void take() { PyErr_Fetch(&type, &value, &trace); }
    // Needs the GIL. PyErr_Restore takes over the three references, so they are cleared here, and
    // error_already_set then picks the error up from the indicator.
    [[noreturn]] void raise() {
        PyErr_Restore(type, value, trace);
        type = value = trace = nullptr;
        throw py::error_already_set();
    }
};

}  // namespace

void run_watched(const std::function<void(const fdmatch::match_progress&)>& work,
                 const py::object& progress) {
    watch_state state;
    std::exception_ptr failure;
    const fdmatch::match_progress told = [&state](std::size_t done, std::size_t total) {
        {
            std::lock_guard<std::mutex> hold(state.lock);
            state.done = done;
            state.total = total;
        }
        return !state.stop.load();
    };
    const bool reporting = !progress.is_none();
    held_error error;
    std::size_t reported = 0;
    std::size_t total = 0;
    {
        py::gil_scoped_release unlocked;
        std::thread runner([&] {
            try {
                work(told);
            } catch (...) {
                failure = std::current_exception();
            }
            {
                std::lock_guard<std::mutex> hold(state.lock);
                state.finished = true;
            }
            state.finished_signal.notify_all();
        });
        std::unique_lock<std::mutex> hold(state.lock);
        while (!state.finished) {
            state.finished_signal.wait_for(hold, WAKE_EVERY);
            if (state.finished) break;
            const std::size_t done = state.done;
            total = state.total;
            // Released before the GIL is taken, so a slow progress callback does not hold up the
            // worker's next report.
            hold.unlock();
            if (!state.stop.load()) {
                py::gil_scoped_acquire locked;
                if (PyErr_CheckSignals() != 0) {
                    error.take();
                    state.stop = true;
                } else if (reporting && total > 0 && done != reported) {
                    reported = done;
                    try {
                        const py::object answer = progress(done, total);
                        // None counts as going on, so a callback without a return statement does
                        // not stop the work.
                        if (!answer.is_none() && !py::bool_(answer)) state.stop = true;
                    } catch (py::error_already_set& e) {
                        e.restore();
                        error.take();
                        state.stop = true;
                    }
                }
            }
            hold.lock();
        }
        total = state.total;
        hold.unlock();
        runner.join();
    }
    if (error.held()) error.raise();
    if (failure) std::rethrow_exception(failure);
    // The wakes can miss the end: if 480 of 500 was the last report, this call tells 500.
    if (reporting && total > 0 && reported != total) progress(total, total);
}

}  // namespace fdmatch_python
