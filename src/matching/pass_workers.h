// The workers of a pass: an executor and a workspace for each of its
// threads, made once and handed to every pass.
#pragma once

#include <memory>
#include <vector>

#include "common/executor.h"
#include "matching/workspace.h"

namespace fdmatch {

class pass_workers {
public:
    // Up to `threads` workers (fewer when the system gives fewer threads);
    // one thread runs the pass inline on the calling thread. One workspace
    // each, all made here on the calling thread: made by the workers at the
    // start of a pass, their blocks are taken from the system by all of
    // them at once, each waiting on the others' hold of the address space.
    // Worker 0's is `first` when given, which must outlive these workers.
    // Worker k alone calls workspace_of(k) while a pass runs.
    explicit pass_workers(int threads, workspace* first = nullptr);

    int threads() const { return static_cast<int>(workspaces_.size()); }
    executor& run() { return executor_; }
    workspace& workspace_of(int worker) {
        if (worker == 0 && first_ != nullptr) return *first_;
        std::unique_ptr<workspace>& ws = workspaces_[static_cast<std::size_t>(worker)];
        if (ws == nullptr) ws = std::make_unique<workspace>();
        return *ws;
    }

private:
    executor executor_;
    workspace* first_;
    std::vector<std::unique_ptr<workspace>> workspaces_;
};

}  // namespace fdmatch
