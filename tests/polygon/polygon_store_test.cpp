// The two polygon lists start empty and zero throughout.
#include "polygon/polygon_store.h"

#include <gtest/gtest.h>

namespace {

// Holds only as long as nothing in the same process has loaded into either list before.
TEST(polygon_store, both_lists_start_with_zero_polygons_points_and_coefficients) {
    for (const polylist_type* list : {&map_polygons, &can_polygons}) {
        EXPECT_EQ(list->num_poly, 0);
        for (int j = 0; j < MAX_POLYGONS; ++j) {
            const poly_type& polygon = list->list[j];
            ASSERT_EQ(polygon.num_points, 0) << "polygon " << j;
            ASSERT_EQ(polygon.harmonic_count, 0) << "polygon " << j;
            // The strides sample the large arrays instead of reading them whole: with 10000
            // points, steps of 997 look at 11 of them, from index 0 to 9970.
            for (int k = 0; k < MAX_POINTS; k += 997) ASSERT_EQ(polygon.points[k].x, 0.0) << "polygon " << j;
            for (int k = 0; k < MAX_HARMONICS; k += 499) {
                ASSERT_EQ(polygon.harmonic.a[k], 0.0) << "polygon " << j;
                ASSERT_EQ(polygon.harmonic.d[k], 0.0) << "polygon " << j;
            }
            ASSERT_EQ(polygon.harmonic.a0, 0.0) << "polygon " << j;
        }
    }
}

}  // namespace
