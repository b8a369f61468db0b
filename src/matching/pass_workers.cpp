#include "matching/pass_workers.h"

namespace fdmatch {

pass_workers::pass_workers(int threads) {
    if (threads < 1) threads = 1;
    workspaces_.reserve(static_cast<std::size_t>(threads));
    for (int k = 0; k < threads; ++k) workspaces_.push_back(std::make_unique<workspace>());
}

}  // namespace fdmatch
