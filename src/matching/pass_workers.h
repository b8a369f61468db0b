// The worker threads of a pass: their workspaces, made once and handed to
// every pass.
#pragma once

#include <memory>
#include <vector>

#include "common/ordered_work.h"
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

}  // namespace fdmatch
