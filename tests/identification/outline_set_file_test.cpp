// The outline set reader against the committed real outline fixtures and
// files that end early.
#include "identification/outline_set_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "common/fdmatch_error.h"

namespace {

// Checks the outline reader in two ways: on stored fixtures, where it tests counts, names and open
// rings, and on a short file written to the temporary directory, where it tests the exact error
// text. The fixture table drives the first test, so a new fixture needs only a new row.
const std::string catalog_fixtures = std::string(FDMATCH_FIXTURES) + "/catalog/";

TEST(outline_set_file, reads_every_fixture_outline_with_its_name_and_open_ring) {
    struct fixture_case {
        const char* file;
        std::size_t outlines;
        const char* first_id;
        std::size_t least_points;
    };
    const fixture_case cases[] = {
        {"glyphs_40.txt", 40, "glyph_0", 4},
        {"islands_60.txt", 60, nullptr, 40},
    };
    for (const fixture_case& c : cases) {
        const std::vector<fdmatch::outline> set = fdmatch::read_outline_set(catalog_fixtures + c.file);
        ASSERT_EQ(set.size(), c.outlines) << c.file;
        // A null first_id means the fixture's first name is not pinned; the prefix check below
        // still covers it.
        if (c.first_id != nullptr) {
            EXPECT_EQ(set[0].id, c.first_id) << c.file;
        }
        for (const fdmatch::outline& shape : set) {
            ASSERT_GE(shape.points.size(), c.least_points) << c.file << " " << shape.id;
            // The builder closes rings by repeating the first point; the reader drops it.
            EXPECT_FALSE(shape.points.back().x == shape.points.front().x &&
                         shape.points.back().y == shape.points.front().y)
                << c.file << " " << shape.id;
            EXPECT_TRUE(shape.id.rfind("glyph_", 0) == 0 || shape.id.rfind("island_", 0) == 0 ||
                        shape.id.rfind("lake_", 0) == 0)
                << c.file << " " << shape.id;
        }
    }
    // The second argument limits how many outlines come back: 7 of the 40 here.
    EXPECT_EQ(fdmatch::read_outline_set(catalog_fixtures + "glyphs_40.txt", 7).size(), 7u);
}

TEST(outline_set_file, refuses_a_file_that_ends_early_naming_the_line) {
    const std::string path = ::testing::TempDir() + "outline_set_truncated.txt";
    {
        // The inner scope closes the stream, so the text is on disk before the reader opens it.
        std::ofstream out(path);
        out << "2\n3\n0 0\n1 0\n0 1\n4\n0 0\n";
    }
    try {
        fdmatch::read_outline_set(path);
        FAIL() << "a truncated file was read";
    } catch (const fdmatch::fdmatch_error& error) {
        EXPECT_EQ(std::string(error.what()),
                  "error in outline file " + path + " line 8: expected a point (two numbers), found the end of the file\n");
    }
    std::remove(path.c_str());
}

}  // namespace
