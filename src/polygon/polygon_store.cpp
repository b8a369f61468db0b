/*
 * Defines two polygon lists with static storage, zeroed before main runs.
 */
#include "polygon/polygon_store.h"

polylist_type map_polygons;
polylist_type can_polygons;
