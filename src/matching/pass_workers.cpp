#include "matching/pass_workers.h"

namespace fdmatch {

pass_workers::pass_workers(int threads) {
    if (threads < 1) threads = 1;
    workspaces_.resize(static_cast<std::size_t>(threads));
}

}  // namespace fdmatch
