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
    // `threads` workers, at least one; one workspace each, made when its
    // worker first asks for it, so a small run pays only for the workers it
    // starts. Worker k alone calls workspace_of(k) while a pass runs.
    explicit pass_workers(int threads);

    int threads() const { return static_cast<int>(workspaces_.size()); }
    workspace& workspace_of(int worker) {
        std::unique_ptr<workspace>& ws = workspaces_[static_cast<std::size_t>(worker)];
        if (ws == nullptr) ws = std::make_unique<workspace>();
        return *ws;
    }

private:
    std::vector<std::unique_ptr<workspace>> workspaces_;
};

}  // namespace fdmatch
