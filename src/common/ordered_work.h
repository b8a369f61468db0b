// Work on several threads handed over in order: the polygons or the pairs
// of a pass, computed on workers and written by the calling thread one
// after the other, as the serial code would.
#pragma once

#include <functional>

namespace fdmatch {

// Items 0 .. count - 1 computed on `threads` threads and handed over in
// order: compute(item, worker, slot) runs on worker thread `worker` and
// fills the caller's slot `slot` (item % slots); emit(item, slot) runs on
// the calling thread, item after item, as soon as each is computed. A slot
// is filled again only after its item was emitted, so no more than `slots`
// items are held at once however many there are. The first exception of
// either side stops the run and is thrown here once every thread is done.
// When the system gives fewer threads than asked, the run goes on with
// those it gave (std::system_error when it gives none).
void compute_in_order(int count, int threads, int slots,
                      const std::function<void(int item, int worker, int slot)>& compute,
                      const std::function<void(int item, int slot)>& emit);

}  // namespace fdmatch
