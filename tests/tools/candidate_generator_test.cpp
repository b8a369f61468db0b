// The synthetic candidate generator: worked examples, lengths, noise and the
// refusals of a bad candidate transform file.
#include "tools/candidate_generator.h"

#include <gtest/gtest.h>

#include <memory>

#include <cmath>
#include <string>

#include "common/fdmatch_error.h"
#include "polygon/polygon_store.h"
#include "tools/noise_random.h"
#include "common/scratch_polygon_lists.h"

using namespace fdmatch;

namespace {

// Drives can_transform and add_noise through two shared polygon lists, map_polygons and
// can_polygons. A test first fills the map list, then has can_transform build the candidates from
// it and a transform fixture, and reads the result from can_polygons or the message from the
// fdmatch_error thrown. The noise tests go one step further and let add_noise shift the candidates
// in place with draws from a noise_random. Neither list is cleared between tests, so each test
// must set up the map state it relies on.
const std::string transforms = std::string(FDMATCH_FIXTURES) + "/tools/transform/";

// Overwrites the counts and the points given, and nothing else: further polygons, points past
// num_points and the other fields of a polygon keep what an earlier test left. Nothing is checked
// against the list's capacity, so the literals must stay small.
void load_map(std::initializer_list<std::initializer_list<pt_type>> polygons) {
    map_polygons.num_poly = static_cast<int>(polygons.size());
    int i = 0;
    for (const auto& points : polygons) {
        poly_type& polygon = map_polygons.list[i++];
        polygon.num_points = 0;
        for (const pt_type& p : points) polygon.points[polygon.num_points++] = p;
    }
}

// The joined path is a temporary that lives until the end of the full expression, so the pointer
// from c_str() stays valid for the whole call.
void transform(const std::string& fixture) { can_transform(map_polygons, can_polygons, (transforms + fixture).c_str()); }

// One map point and where its candidate must land. In the first row (1, 1) scaled by 2 and 3 and
// shifted by 10 and 20 gives 1 * 2 + 10 = 12 and 1 * 3 + 20 = 23.
struct worked_example {
    const char* fixture;
    pt_type map_point;
    double x, y;       // the candidate point
    double tolerance;  // 0: exact
};

TEST(candidate_generator, turns_map_points_as_the_worked_examples_say) {
    const worked_example examples[] = {
        {"scale_2_3_shift_10_20.txt", {1, 1, 1, 0}, 12, 23, 0},
        // Rotated to about (6.1e-17, 1) first; the x scale of 2 acts on that.
        {"rotate_90_then_scale_x_2.txt", {1, 0, 1, 0}, 0, 1, 1e-15},
        {"rotate_180.txt", {1, 2, 1, 0}, -1, -2, 1e-15},
    };
    for (const worked_example& e : examples) {
        load_map({{e.map_point}});
        transform(e.fixture);
        ASSERT_EQ(can_polygons.num_poly, 1) << e.fixture;
        const pt_type& p = can_polygons.list[0].points[0];
        // Small whole numbers are exact in a double, so the row without rotation allows no error.
        // In the rotated rows pi is itself rounded, which leaves remainders of about 1e-16 where a
        // sine or cosine should be 0, within the tolerance of 1e-15.
        if (e.tolerance == 0) {
            EXPECT_EQ(p.x, e.x) << e.fixture;
            EXPECT_EQ(p.y, e.y) << e.fixture;
        } else {
            EXPECT_NEAR(p.x, e.x, e.tolerance) << e.fixture;
            EXPECT_NEAR(p.y, e.y, e.tolerance) << e.fixture;
        }
    }
}

TEST(candidate_generator, rotates_then_scales_then_shifts_about_the_origin) {
    load_map({{{1, 0, 1, 0}}});
    transform("rotate_90_then_scale_x_2.txt");
    // cos(pi/2) is 6.123e-17, and the x scale doubles it.
    const double theta = 90.0 * 3.141592653589793 / 180.0;
    // The expected values repeat the calculation in the same order, so they can be compared
    // exactly.
    EXPECT_EQ(can_polygons.list[0].points[0].x, (std::cos(theta) * 1 - std::sin(theta) * 0) * 2);
    // This coordinate shows the order: rotating first takes (1, 0) to y = 1, which the y scale of
    // 1 keeps. Scaling x first would make the point (2, 0) and the turn would then give y = 2.
    EXPECT_EQ(can_polygons.list[0].points[0].y, (std::sin(theta) * 1 + std::cos(theta) * 0) * 1);
}

TEST(candidate_generator, keeps_the_parameters_it_made_the_candidate_with) {
    load_map({{{1, 1, 1, 0}}});
    transform("scale_2_3_shift_10_20.txt");
    const poly_type& c = can_polygons.list[0];
    EXPECT_EQ(c.rotate, 0.0);
    EXPECT_EQ(c.scale[0], 2.0);
    EXPECT_EQ(c.scale[1], 3.0);
    EXPECT_EQ(c.translate[0], 10.0);
    EXPECT_EQ(c.translate[1], 20.0);
}

TEST(candidate_generator, unit_square_copy_measures_distances_0_to_4) {
    load_map({{{0, 0, 1, 0}, {1, 0, 1, 0}, {1, 1, 1, 0}, {0, 1, 1, 0}, {0, 0, 1, 0}}});
    transform("identity.txt");
    const poly_type& c = can_polygons.list[0];
    ASSERT_EQ(c.num_points, 5);
    // The distance is the length of the path up to the point, one more for each unit side. The
    // last point repeats the first but has distance 4, not 0, because it is reached after all four
    // sides.
    for (int k = 0; k < 5; ++k) EXPECT_EQ(c.points[k].distance, k) << k;
}

TEST(candidate_generator, count_of_zero_gives_an_empty_list_and_reads_nothing_more) {
    load_map({{{0, 0, 1, 0}, {1, 0, 1, 0}}});
    // A stale count, so that a can_transform that returned early without setting num_poly would be
    // caught.
    can_polygons.num_poly = 3;
    transform("zero_candidates.txt");
    EXPECT_EQ(can_polygons.num_poly, 0);
}

TEST(candidate_generator, count_is_read_like_atoi_and_fields_after_the_sixth_are_ignored) {
    load_map({{{0, 0, 1, 0}, {2, 0, 1, 0}}, {{4, 0, 1, 0}, {4, 4, 1, 0}}});
    transform("count_with_trailing_words.txt");
    ASSERT_EQ(can_polygons.num_poly, 2);
    EXPECT_EQ(can_polygons.list[1].num_points, 2);
    // The angle is kept in degrees; in radians it would be about -0.52.
    EXPECT_EQ(can_polygons.list[1].rotate, -30.0);
    EXPECT_EQ(can_polygons.list[1].translate[1], 2.0);
}

TEST(candidate_generator, missing_file_is_named_as_the_transform_file_with_the_reason) {
    load_map({{{0, 0, 1, 0}}});
    try {
        can_transform(map_polygons, can_polygons, "no_such_transform_file.txt");
        FAIL() << "no error";
    } catch (const fdmatch_error& e) {
        // Both sides are C strings, which EXPECT_EQ would compare by address; EXPECT_STREQ
        // compares their text.
        EXPECT_STREQ(e.what(),
                     "error opening candidate transform file no_such_transform_file.txt: No such file or directory\n");
        EXPECT_EQ(e.exit_status(), 1);
    }
}

struct refusal {
    const char* fixture;
    const char* what;  // the message after "error in candidate transform file PATH "
};

TEST(candidate_generator, refuses_a_bad_transform_file_naming_the_file_and_line) {
    const refusal refusals[] = {
        {"empty_file.txt", "line 1: expected a candidate count from 0 to 40, found the end of the file"},
        {"count_above_capacity.txt", "line 1: expected a candidate count from 0 to 40, found 41"},
        {"negative_count.txt", "line 1: expected a candidate count from 0 to 40, found -1"},
        {"map_element_beyond_list.txt", "line 2: expected a map_element from 0 to 1, found 2"},
        {"negative_map_element.txt", "line 2: expected a map_element from 0 to 1, found -1"},
        {"huge_map_element.txt",
         "line 2: expected a map_element from 0 to 1, found 99999999999999999999"},
        // Read as strtol and strtod read, 2.7 was map_element 2 turned by 0.7 degrees.
        {"fractional_map_element.txt", "line 2: expected a map_element (a whole number), found 2.7"},
        {"word_for_map_element.txt", "line 2: expected a map_element (a whole number), found 'zero'"},
        {"word_for_scalex.txt", "line 2: expected a number for scalex, found 'big'"},
        {"letter_after_rotate.txt", "line 2: expected a number for rotate, found '30x'"},
        {"transx_beyond_double.txt", "line 2: expected a finite number for transx, found 1e999"},
        {"transy_not_a_number.txt", "line 2: expected a finite number for transy, found nan"},
        {"five_fields.txt",
         "line 2: expected six fields (map_element rotate scalex scaley transx transy), found 5"},
        {"comma_separated_fields.txt",
         "line 2: expected six fields (map_element rotate scalex scaley transx transy), found 5"},
        {"ends_before_last_candidate.txt",
         "line 3: expected the line of candidate 1 (map_element rotate scalex scaley transx "
         "transy), found the end of the file"},
    };
    for (const refusal& r : refusals) {
        load_map({{{0, 0, 1, 0}, {1, 0, 1, 0}}, {{0, 0, 1, 0}, {0, 1, 1, 0}}});
        const std::string path = transforms + r.fixture;
        try {
            can_transform(map_polygons, can_polygons, path.c_str());
            ADD_FAILURE() << r.fixture << ": not refused";
        } catch (const fdmatch_error& e) {
            EXPECT_EQ(e.what(), "error in candidate transform file " + path + " " + r.what + "\n")
                << r.fixture;
            EXPECT_EQ(e.exit_status(), 1) << r.fixture;
        }
    }
}

TEST(candidate_generator, map_element_of_an_empty_map_list_is_refused) {
    // Only the count is cleared. Points of earlier tests may still lie in the list, so the refusal
    // has to come from num_poly. A range from 0 to -1 would make no sense, hence a message of its
    // own.
    map_polygons.num_poly = 0;
    const std::string path = transforms + "identity.txt";
    try {
        can_transform(map_polygons, can_polygons, path.c_str());
        FAIL() << "not refused";
    } catch (const fdmatch_error& e) {
        EXPECT_EQ(e.what(), "error in candidate transform file " + path +
                                " line 2: map_element 0 names no polygon: the map list is empty\n");
    }
}

TEST(candidate_generator, noise_of_zero_changes_nothing_yet_draws_twice_per_point) {
    load_map({{{0, 0, 1, 0}, {1, 0, 1, 0}, {1, 1, 1, 0}}, {{5, 5, 1, 0}, {6, 5, 1, 0}}});
    transform("count_with_trailing_words.txt");
    // Static storage keeps a whole polygon list off the stack. The copy is a separate assignment
    // because an initializer would run only once, even if the test were repeated in the same
    // process.
    static polylist_type before;
    before = can_polygons;
    noise_random noise;
    // Zero times any draw is exactly 0, so the coordinates below are compared without a tolerance.
    add_noise(can_polygons, 0.0, noise);
    // Ten draws for the five points: the next is the eleventh of the
    // sequence seeded with 1 (16838, 5758, ..., 4086, 2749).
    EXPECT_EQ(noise.noise_rand(), 2749);
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < can_polygons.list[i].num_points; ++j) {
            EXPECT_EQ(can_polygons.list[i].points[j].x, before.list[i].points[j].x);
            EXPECT_EQ(can_polygons.list[i].points[j].y, before.list[i].points[j].y);
        }
}

TEST(candidate_generator, noise_offsets_x_then_y_by_sigma_times_draw_over_32768) {
    load_map({{{0, 0, 1, 0}, {1, 0, 1, 0}}});
    transform("identity.txt");
    // The first four draws of the sequence seeded with 1 are 16838, 5758,
    // 10113 and 17515; sigma 0.5 times each over 32768 is each over 65536,
    // exact in binary.
    noise_random noise;
    // One row per point, x then y, with the draws used in that order. The second point starts at
    // (1, 0), so its x is 1 + 10113 / 65536 = 1.1543121337890625 and its y is 17515 / 65536.
    const double expected[2][2] = {{0.256927490234375, 0.087860107421875},
                                   {1.1543121337890625, 0.2672576904296875}};
    add_noise(can_polygons, 0.5, noise);
    for (int j = 0; j < 2; ++j) {
        EXPECT_EQ(can_polygons.list[0].points[j].x, expected[j][0]);
        EXPECT_EQ(can_polygons.list[0].points[j].y, expected[j][1]);
        EXPECT_EQ(can_polygons.list[0].points[j].z, 0.0);  // as the slot held it
    }
}

TEST(candidate_generator, noise_offsets_are_never_negative_and_below_sigma) {
    load_map({{{0, 0, 1, 0}, {1, 0, 1, 0}, {1, 1, 1, 0}, {0, 1, 1, 0}, {0, 0, 1, 0}}});
    transform("identity.txt");
    static polylist_type before;
    before = can_polygons;
    const double sigma = 0.125;
    // Made once, outside the loop, so that every round continues the sequence: 200 rounds of five
    // points take 2000 draws. One made anew in each round would repeat the same ten.
    noise_random noise;
    for (int round = 0; round < 200; ++round) {
        // add_noise adds to the points in place, so without this reset the offsets of successive
        // rounds would pile up and pass sigma.
        can_polygons = before;
        add_noise(can_polygons, sigma, noise);
        for (int j = 0; j < 5; ++j) {
            const double dx = can_polygons.list[0].points[j].x - before.list[0].points[j].x;
            const double dy = can_polygons.list[0].points[j].y - before.list[0].points[j].y;
            ASSERT_GE(dx, 0);
            // The bound is strict: a draw of 32767 gives 0.125 * 32767 / 32768, just under sigma.
            // Such an offset is a multiple of 1 / 262144, so adding it to a coordinate of 0 or 1
            // and subtracting again loses nothing to rounding.
            ASSERT_LT(dx, sigma);
            ASSERT_GE(dy, 0);
            ASSERT_LT(dy, sigma);
        }
    }
}

}  // namespace
