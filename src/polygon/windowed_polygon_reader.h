// Loads a polygon file on several threads: the file is read a window of a
// few megabytes at a time, and the point lines of each window are converted
// by all threads at once. Only a file that is wholly well-formed is loaded
// this way; for any other the stream is handed back to the serial reader,
// whose rules and messages thus stay the only ones.
#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>

#include "common/executor.h"
#include "polygon/polygon_store.h"
#include "polygon/window_buffer.h"

namespace fdmatch {

// The threads and the window memory that the windowed loads of one run
// share, so that a second file starts no threads and faults in no pages the
// first did not.
class window_load_context {
public:
    explicit window_load_context(executor& workers) : workers_(workers) {}

    executor& workers() const { return workers_; }
    // Two buffers of at least `bytes`, given their pages on the workers when
    // first made (and made anew only for a larger window).
    window_buffer* const* buffers(std::size_t bytes);

private:
    executor& workers_;
    std::unique_ptr<window_buffer> first_, second_;
    window_buffer* both_[2] = {nullptr, nullptr};
};

// Bytes read at a time: large enough that a window keeps every thread busy,
// small enough that a file is never held whole.
constexpr std::size_t DEFAULT_LOAD_WINDOW = std::size_t{4} << 20;

// Loads the regular file `stream`, from where it stands, on `threads`
// threads, `window_bytes` at a time. True when the file was loaded: `target`
// then holds what the serial reader makes of the same file. False, with the
// stream back where it stood, for a stream that is not a regular file, fewer
// than two threads, a file of less than a quarter of a window (which one
// thread loads sooner), or a file the serial reader may refuse (a count out of
// range, a point line without two numbers, the end of the file before the
// last point, a line longer than a window, a failed read); `target` may then
// hold part of the file. Throws fdmatch_error, naming `filename`, only when
// the stream can't be set back.
// Given a `context`, the load runs on its workers (`threads` then aside) and
// in its buffers.
bool load_polygons_in_windows(polylist_type& target, std::FILE* stream, const char* filename,
                              int threads, std::size_t window_bytes = DEFAULT_LOAD_WINDOW,
                              window_load_context* context = nullptr);

}  // namespace fdmatch
