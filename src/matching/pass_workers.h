// The worker threads of a pass: their workspaces, made once and handed to
// every pass, and the bounded, ordered hand-over of what they compute.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "matching/workspace.h"

namespace fdmatch {

class pass_workers {
public:
    // `threads` workers, at least one; one workspace each.
    explicit pass_workers(int threads);

    int threads() const { return static_cast<int>(workspaces_.size()); }
    workspace& workspace_of(int worker) { return *workspaces_[worker]; }

private:
    std::vector<std::unique_ptr<workspace>> workspaces_;
};

// Items 0 .. count - 1 computed on `threads` threads and handed over in
// order: compute(item, worker, slot) runs on worker thread `worker` and
// fills the caller's slot `slot` (item % slots); emit(item, slot) runs on
// the calling thread, item after item, as soon as each is computed. A slot
// is filled again only after its item was emitted, so no more than `slots`
// items are held at once however many there are. The first exception of
// either side stops the run and is thrown here once every thread is done.
void compute_in_order(int count, int threads, int slots,
                      const std::function<void(int item, int worker, int slot)>& compute,
                      const std::function<void(int item, int slot)>& emit);

}  // namespace fdmatch
