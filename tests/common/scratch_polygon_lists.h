// Two scratch polygon lists for the tests of one program; a list is too large
// for the stack, so they live on the heap, and every test sets what it reads.
#pragma once

#include <memory>

#include "polygon/polygon_store.h"

namespace {

const std::unique_ptr<fdmatch::polylist_type> map_list = std::make_unique<fdmatch::polylist_type>();
const std::unique_ptr<fdmatch::polylist_type> can_list = std::make_unique<fdmatch::polylist_type>();
fdmatch::polylist_type& map_polygons = *map_list;
fdmatch::polylist_type& can_polygons = *can_list;

}  // namespace
