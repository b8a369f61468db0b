// The map catalogue's compact simplified levels: what they give back must be
// the simplified outline's own description, to single precision; and a
// catalogue loaded as a view of its saved bytes, which it reads in place.
#include "catalog/map_catalogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <complex>
#include <cstddef>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "catalog/magnitude_bound.h"
#include "catalog/ring_simplification.h"
#include "catalog/shape_descriptor.h"
#include "catalog_shapes.h"
#include "common/fdmatch_error.h"

namespace {

using namespace fdmatch;

struct level_case {
    const char* name;
    std::size_t level;
    bool farthest;  // kept by farthest points, else by area
    std::size_t vertices;
};

class simplified_level : public ::testing::TestWithParam<level_case> {};

TEST_P(simplified_level, gives_back_the_simplified_outlines_coefficients_and_ring) {
    const level_case& c = GetParam();
    std::mt19937 random(7);
    const std::vector<point2> outline = catalog_shapes::random_blob(random, 150);
    map_catalogue maps(32);
    maps.add(outline);
    maps.add(catalog_shapes::random_blob(random, 90));  // a neighbour, so index 0 is not the last

    const std::vector<point2> kept = c.farthest ? farthest_point_ring(cleaned_ring(outline), c.vertices)
                                                : simplified_ring(cleaned_ring(outline), c.vertices);
    const shape_descriptor want = describe_outline(kept, 32);
    ASSERT_TRUE(want.usable);

    // Rounded to single precision, whether kept so or fitted again from
    // the level's vertices: bit for bit either way.
    const std::vector<std::complex<float>> rounded(want.coefficients.begin(), want.coefficients.end());
    std::vector<std::complex<double>> coefficient_scratch;
    const std::complex<double>* got = maps.coefficients(c.level, 0, coefficient_scratch);
    for (std::size_t k = 0; k < want.coefficients.size(); ++k)
        EXPECT_EQ(got[k], std::complex<double>(rounded[k])) << "harmonic slot " << k;

    std::vector<std::complex<float>> ring_scratch;
    const std::vector<std::complex<float>>& ring = maps.ring(c.level, 0, ring_scratch);
    ASSERT_EQ(ring.size(), want.ring.size());
    for (std::size_t j = 0; j < ring.size(); ++j)
        EXPECT_NEAR(std::abs(ring[j] - want.ring[j]), 0, 1e-5) << "sample " << j;
    // The resampling of its vertices in its own frame in single precision,
    // whether kept so or made from them as read: bit for bit either way.
    std::vector<std::complex<float>> normalised, resampled;
    for (const point2& p : kept)
        normalised.emplace_back(static_cast<float>((p.x - want.centroid.x) / want.size),
                                static_cast<float>((p.y - want.centroid.y) / want.size));
    resample_ring(normalised, resampled);
    EXPECT_EQ(ring, resampled);
    EXPECT_EQ(maps.shape(c.level, 0).vertices, c.vertices) << "described at its level's count";
}

INSTANTIATE_TEST_SUITE_P(
    levels, simplified_level,
    ::testing::Values(level_case{"farthest_8", 1, true, 8}, level_case{"farthest_16", 2, true, 16},
                      level_case{"farthest_32", 3, true, 32}, level_case{"area_8", 4, false, 8},
                      level_case{"area_16", 5, false, 16}, level_case{"area_32", 6, false, 32}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(map_catalogue, keeps_the_outline_as_read_exactly) {
    std::mt19937 random(3);
    const std::vector<point2> outline = catalog_shapes::random_blob(random, 120);
    map_catalogue maps(32);
    maps.add(outline);
    const shape_descriptor want = describe_outline(outline, 32);
    std::vector<std::complex<double>> coefficient_scratch;
    const std::complex<double>* got = maps.coefficients(0, 0, coefficient_scratch);
    for (std::size_t k = 0; k < want.coefficients.size(); ++k) EXPECT_EQ(got[k], want.coefficients[k]);
    std::vector<std::complex<float>> ring_scratch;
    EXPECT_EQ(maps.ring(0, 0, ring_scratch), want.ring);
}

TEST(map_catalogue, holds_under_8600_bytes_per_detailed_outline) {
    std::mt19937 random(5);
    constexpr std::size_t count = 50;
    map_catalogue maps(32);
    maps.reserve(count);
    for (std::size_t m = 0; m < count; ++m) maps.add(catalog_shapes::random_blob(random, 100));
    EXPECT_LT(maps.memory_bytes() / count, 8600u);
}

// What memory_bytes reports is every row kept, and nothing else: per
// outline its frames, level slots, magnitude rows, its scan row,
// coefficients in double and samples, and per simplified level where its
// vertices and rows start, and its single-precision coefficients and
// normalised vertices or, for a level of a few vertices, those vertices as
// read.
TEST(map_catalogue, memory_bytes_counts_every_row_kept) {
    const struct {
        const char* name;
        std::size_t vertices;
        std::size_t descriptions;
        std::size_t level_vertices;  // over the simplified levels of more than REFITTED_VERTICES
        std::size_t narrow_rows;     // those levels
    } cases[] = {{"coarse_outline_alone", 8, 1, 0, 0},
                 {"twenty_vertices_with_four_levels", 20, 5, 2 * 16, 2},
                 {"detailed_outline_with_six_levels", 150, 7, 2 * (16 + 32), 4}};
    static_assert(REFITTED_VERTICES == 8, "the cases keep the vertices of the levels of 8");
    constexpr std::size_t width = 2 * 32;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::mt19937 random(9);
        map_catalogue maps(32);
        maps.add(catalog_shapes::random_blob(random, c.vertices));
        const std::size_t simplified = c.descriptions - 1;
        const std::size_t want = c.descriptions * (sizeof(map_shape) + width * sizeof(float)) +
                                 LEVEL_COUNT * sizeof(std::uint32_t) + SCAN_WIDTH * sizeof(float) +
                                 width * sizeof(std::complex<double>) +
                                 RING_SAMPLES * sizeof(std::complex<double>) +
                                 c.narrow_rows * width * sizeof(std::complex<float>) +
                                 c.level_vertices * sizeof(std::complex<float>) +
                                 (c.descriptions == 1 ? 0 : 2 * 8) * sizeof(std::complex<double>) +
                                 (3 * simplified + 1) * sizeof(std::uint64_t);
        EXPECT_EQ(maps.memory_bytes(), want);
    }
}

// A ring of nine vertices, one of them a slight bump on an edge: both
// ways of simplifying it to eight drop the bump, and keep one description.
TEST(map_catalogue, a_level_both_ways_of_simplifying_keep_alike_is_one_description) {
    const std::vector<point2> ring = {{0, 0}, {2, 0}, {4, 0.01}, {6, 0}, {8, 1},
                                      {9, 4}, {7, 8}, {3, 9},     {0, 5}};
    map_catalogue maps(16);
    maps.add(ring);
    const std::vector<point2> farthest = farthest_point_ring(cleaned_ring(ring), 8);
    const std::vector<point2> by_area = simplified_ring(cleaned_ring(ring), 8);
    ASSERT_EQ(farthest.size(), by_area.size());
    for (std::size_t j = 0; j < farthest.size(); ++j)
        ASSERT_TRUE(farthest[j].x == by_area[j].x && farthest[j].y == by_area[j].y) << j;
    EXPECT_EQ(&maps.shape(1, 0), &maps.shape(1 + DETAIL_LEVELS.size(), 0));
    EXPECT_NE(&maps.shape(1, 0), &maps.shape(0, 0));
    EXPECT_EQ(maps.shape(1, 0).vertices, 8u);
    map_description described = describe_map_outline(ring, 16);
    EXPECT_EQ(described.shapes.size(), 2u) << "the outline as read and the one level of eight";
}

}  // namespace

// A few outlines with simplified levels, saved.
std::vector<unsigned char> saved_outlines(std::size_t count, map_catalogue& maps) {
    std::mt19937 random(11);
    for (std::size_t k = 0; k < count; ++k)
        maps.add(catalog_shapes::random_blob(random, 80 + 10 * static_cast<int>(k)));
    std::vector<unsigned char> bytes;
    maps.save(bytes);
    return bytes;
}

std::size_t frame_bytes(const map_catalogue& maps) {
    std::size_t descriptions = 0;
    for (std::size_t i = 0; i < maps.size(); ++i) {
        std::size_t distinct = 1;
        for (std::size_t l = 1; l < LEVEL_COUNT; ++l)
            distinct += &maps.shape(l, i) != &maps.shape(0, i) ? 1 : 0;
        descriptions += distinct;
    }
    // Each distinct level is one description, shared by the levels it is.
    return descriptions * sizeof(map_shape);
}

TEST(map_catalogue, a_view_of_aligned_bytes_reads_every_array_where_it_lies) {
    map_catalogue built(16);
    const std::vector<unsigned char> bytes = saved_outlines(3, built);
    const map_catalogue viewed = map_catalogue::load_view(bytes.data(), bytes.size(), nullptr);
    EXPECT_EQ(viewed.memory_bytes(), built.memory_bytes());
    EXPECT_GT(viewed.viewed_bytes(), 0u);
    // Everything but the descriptions' frames, which are always copied.
    EXPECT_LE(viewed.viewed_bytes() + frame_bytes(built), viewed.memory_bytes());
    EXPECT_EQ(viewed.magnitudes(0, 1) >= reinterpret_cast<const float*>(bytes.data()) &&
                  viewed.magnitudes(0, 1) < reinterpret_cast<const float*>(bytes.data() + bytes.size()),
              true);
    EXPECT_EQ(map_catalogue::load(bytes.data(), bytes.size()).viewed_bytes(), 0u);
}

TEST(map_catalogue, a_view_of_bytes_off_their_alignment_copies_what_it_cannot_read_in_place) {
    map_catalogue built(16);
    const std::vector<unsigned char> bytes = saved_outlines(3, built);
    for (std::size_t shift : {1, 2, 4}) {
        std::vector<unsigned char> moved(bytes.size() + shift);
        std::copy(bytes.begin(), bytes.end(), moved.begin() + static_cast<std::ptrdiff_t>(shift));
        auto owner = std::make_shared<int>(0);
        const std::weak_ptr<int> watch = owner;
        const map_catalogue viewed = map_catalogue::load_view(moved.data() + shift, bytes.size(), owner);
        owner.reset();
        EXPECT_EQ(watch.expired(), viewed.viewed_bytes() == 0) << "held only while read in place";
        std::vector<unsigned char> again;
        viewed.save(again);
        EXPECT_EQ(again, bytes) << shift;
        // Four bytes off, the arrays of 4-byte values are still read in place.
        if (shift < 4) {
            EXPECT_EQ(viewed.viewed_bytes(), 0u) << shift;
        }
        EXPECT_LT(viewed.viewed_bytes(), viewed.memory_bytes() - frame_bytes(built)) << shift;
    }
}

TEST(map_catalogue, adding_to_a_view_copies_its_arrays_and_leaves_the_bytes_alone) {
    map_catalogue built(16);
    const std::vector<unsigned char> bytes = saved_outlines(3, built);
    const std::vector<unsigned char> kept = bytes;
    map_catalogue viewed = map_catalogue::load_view(bytes.data(), bytes.size(), nullptr);
    std::mt19937 random(5);
    const std::vector<point2> more = catalog_shapes::random_blob(random, 120);
    viewed.add(more);
    built.add(more);
    EXPECT_EQ(viewed.viewed_bytes(), 0u);
    EXPECT_EQ(bytes, kept);
    std::vector<unsigned char> from_view, from_built;
    viewed.save(from_view);
    built.save(from_built);
    EXPECT_EQ(from_view, from_built);
}

TEST(map_catalogue, a_view_holds_its_owner_until_it_is_gone) {
    map_catalogue built(16);
    auto bytes = std::make_shared<const std::vector<unsigned char>>(saved_outlines(2, built));
    const std::weak_ptr<const std::vector<unsigned char>> watch = bytes;
    {
        const map_catalogue viewed = map_catalogue::load_view(bytes->data(), bytes->size(), bytes);
        bytes.reset();
        EXPECT_FALSE(watch.expired());
        std::vector<unsigned char> again;
        viewed.save(again);
        EXPECT_EQ(again, *watch.lock());
    }
    EXPECT_TRUE(watch.expired());
}

TEST(map_catalogue, a_view_refuses_what_a_copying_load_refuses) {
    map_catalogue built(16);
    const std::vector<unsigned char> bytes = saved_outlines(2, built);
    for (std::size_t size = 0; size < bytes.size(); ++size) {
        std::string copied, viewed;
        try {
            map_catalogue::load(bytes.data(), size);
        } catch (const fdmatch_error& e) {
            copied = e.what();
        }
        try {
            map_catalogue::load_view(bytes.data(), size, nullptr);
        } catch (const fdmatch_error& e) {
            viewed = e.what();
        }
        ASSERT_FALSE(copied.empty()) << size;
        ASSERT_EQ(viewed, copied) << size;
    }
}

TEST(map_catalogue, padding_that_is_not_zero_is_refused) {
    map_catalogue built(16);
    std::vector<unsigned char> bytes = saved_outlines(2, built);
    // The first array's count follows the header and the frames; its
    // padding runs from there to the next multiple of 64.
    const std::size_t frames = 28 + (2 + 4 + 8 + 4 * 8) * frame_bytes(built) / sizeof(map_shape);
    const std::size_t after_count = frames + 8;
    ASSERT_NE(after_count % 64, 0u);
    bytes[after_count] = 1;
    for (bool view : {false, true}) {
        try {
            if (view)
                map_catalogue::load_view(bytes.data(), bytes.size(), nullptr);
            else
                map_catalogue::load(bytes.data(), bytes.size());
            ADD_FAILURE() << "loaded";
        } catch (const fdmatch_error& e) {
            EXPECT_NE(std::string(e.what()).find("padding ahead of the levels' slots is not zero"),
                      std::string::npos)
                << e.what();
        }
    }
}
