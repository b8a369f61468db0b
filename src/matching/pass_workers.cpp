/*
 * Starts the executor first, since its thread count, not the one asked for, sets the number of
 * workspaces.
 */
#include "matching/pass_workers.h"

namespace fdmatch {

pass_workers::pass_workers(int threads, workspace* first)
    : executor_(threads < 1 ? 1 : threads), first_(first) {
    workspaces_.resize(static_cast<std::size_t>(executor_.threads()));
    for (int w = 0; w < executor_.threads(); ++w) workspace_of(w);
}

}  // namespace fdmatch
