// A packed array viewing values it does not own reads them in place and
// copies them into its own memory before any change, never writing them.
#include "catalog/packed_array.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

namespace {

using fdmatch::packed_array;

// The views below point into this vector's memory, so it must outlive them and not be reallocated;
// being const at namespace scope gives both.
const std::vector<int> values = {3, 1, 4, 1, 5};

packed_array<int> view_of_values() { return packed_array<int>::view_of(values.data(), values.size()); }

// The const reference matters: asking a non-const array for data() counts as a change and would
// make a view copy its values just by being looked at.
std::vector<int> contents(const packed_array<int>& a) { return std::vector<int>(a.data(), a.data() + a.size()); }

TEST(packed_array, a_view_reads_the_values_where_they_lie) {
    // Const, so that data(), the index and back() are the reading forms, which leave the view in
    // place.
    const packed_array<int> view = view_of_values();
    EXPECT_FALSE(view.owns_values());
    EXPECT_EQ(view.data(), values.data());
    EXPECT_EQ(view.size(), values.size());
    EXPECT_EQ(view[2], 4);
    EXPECT_EQ(view.back(), 5);
}

// Each change made to a view of the values, and what it must then hold.
struct change {
    const char* name;
    void (*make)(packed_array<int>&);
    std::vector<int> after;
};

// The lambdas capture nothing, as they must to convert to plain function pointers. `reserve`
// alters no value yet still has to end the view, and growing by `resize` fills with 0.
const change changes[] = {
    {"push_back", [](packed_array<int>& a) { a.push_back(9); }, {3, 1, 4, 1, 5, 9}},
    {"append", [](packed_array<int>& a) { const int more[] = {2, 6}; a.append(more, 2); }, {3, 1, 4, 1, 5, 2, 6}},
    {"resize_smaller", [](packed_array<int>& a) { a.resize(2); }, {3, 1}},
    {"resize_larger", [](packed_array<int>& a) { a.resize(6); }, {3, 1, 4, 1, 5, 0}},
    {"reserve", [](packed_array<int>& a) { a.reserve(100); }, {3, 1, 4, 1, 5}},
    {"write_through_an_index", [](packed_array<int>& a) { a[0] = 7; }, {7, 1, 4, 1, 5}},
    {"write_through_data", [](packed_array<int>& a) { a.data()[4] = 8; }, {3, 1, 4, 1, 8}},
};

class packed_array_change : public ::testing::TestWithParam<change> {};

TEST_P(packed_array_change, copies_a_view_first_and_leaves_the_viewed_values_alone) {
    const std::vector<int> before = values;
    packed_array<int> a = view_of_values();
    GetParam().make(a);
    // Must come before the data() call on the next line: `a` is not const, so that call would
    // itself make the copy and hide a change that had failed to.
    EXPECT_TRUE(a.owns_values());
    EXPECT_NE(a.data(), values.data());
    EXPECT_EQ(contents(a), GetParam().after);
    EXPECT_EQ(values, before);
}

INSTANTIATE_TEST_SUITE_P(changes, packed_array_change, ::testing::ValuesIn(changes),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(packed_array, a_copy_of_a_view_owns_its_values_and_a_moved_view_still_views) {
    packed_array<int> view = view_of_values();
    const packed_array<int> copy = view;
    EXPECT_TRUE(copy.owns_values());
    EXPECT_EQ(contents(copy), values);
    const packed_array<int> moved = std::move(view);
    EXPECT_FALSE(moved.owns_values());
    EXPECT_EQ(moved.data(), values.data());
    // Given a value of its own first, so the assignment has to replace old contents and not just
    // fill an empty array.
    packed_array<int> assigned;
    assigned.push_back(1);
    assigned = moved;
    EXPECT_TRUE(assigned.owns_values());
    EXPECT_EQ(contents(assigned), values);
}

// The view has a real address but no length. Writing the new value at that address would overwrite
// values[0], so even with nothing to copy the array must take memory of its own.
TEST(packed_array, an_empty_view_becomes_an_empty_array_of_its_own) {
    packed_array<int> a = packed_array<int>::view_of(values.data(), 0);
    a.push_back(2);
    EXPECT_TRUE(a.owns_values());
    EXPECT_EQ(contents(a), std::vector<int>{2});
}

}  // namespace
