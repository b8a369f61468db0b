// The grid layout of the svg command: cells side by side without overlap,
// and label lines of the longest allowed length inside their cell.
#include "tools/svg_grid_layout.h"

#include <gtest/gtest.h>

#include <string>

using namespace fdmatch;

namespace {

// Checks the arithmetic that places squares and their labels in a grid, and the trimming of label
// text to a limit counted in characters. The first test walks the cells of several grid sizes,
// holding each against the outer bounds, its own contents and its successor. The second runs a
// table of texts through fitted_label. The two share no state.
TEST(svg_grid_layout, cells_of_any_grid_hold_their_square_and_longest_labels) {
    const double top = 30;
    const double half_label = GRID_LABEL_CHARACTERS * GRID_GLYPH_WIDTH / 2;
    for (const int count : {1, 2, 3, 5, 17, 40, 400}) {
        const int columns = grid_columns(count);
        // Rows filled left to right then never outnumber the columns: 5 cells need at least 3
        // columns, as 2 * 2 is only 4.
        EXPECT_GE(columns * columns, count) << count;
        for (int k = 0; k < count; ++k) {
            const grid_cell cell = grid_cell_at(k, count, top);
            const std::string label = std::to_string(count) + " cell " + std::to_string(k);
            EXPECT_GE(cell.x, 0) << label;
            EXPECT_GE(cell.y, top) << label;
            EXPECT_LE(cell.x + GRID_CELL_WIDTH, grid_width(count)) << label;
            EXPECT_LE(cell.y + GRID_CELL_HEIGHT, grid_height(count, top)) << label;
            EXPECT_GE(cell.square_x, cell.x) << label;
            EXPECT_LE(cell.square_x + cell.square_size, cell.x + GRID_CELL_WIDTH) << label;
            // label_x is the middle of the text, so half of the longest line must fit on either
            // side of it.
            EXPECT_GE(cell.label_x - half_label, cell.x) << label;
            EXPECT_LE(cell.label_x + half_label, cell.x + GRID_CELL_WIDTH) << label;
            // label_y is treated as a baseline, with a whole font size reserved above it and a
            // quarter below the last line.
            EXPECT_GT(cell.label_y[0] - GRID_FONT_SIZE, cell.square_y + cell.square_size) << label;
            EXPECT_LE(cell.label_y[GRID_LABEL_LINES - 1] + 0.25 * GRID_FONT_SIZE, cell.y + GRID_CELL_HEIGHT) << label;
            // The next cell in its row starts where this one ends; the next
            // row below the whole of this one.
            if (k + 1 < count) {
                const grid_cell next = grid_cell_at(k + 1, count, top);
                // With 3 columns, k = 2 ends a row because 3 % 3 is 0, so cell 3 must start again
                // at x = 0.
                if ((k + 1) % columns != 0) {
                    EXPECT_EQ(next.x, cell.x + GRID_CELL_WIDTH) << label;
                    EXPECT_EQ(next.y, cell.y) << label;
                } else {
                    EXPECT_EQ(next.x, 0) << label;
                    EXPECT_EQ(next.y, cell.y + GRID_CELL_HEIGHT) << label;
                }
            }
        }
    }
}

struct fitted_case {
    const char* what;
    std::string text;
    std::size_t characters;
    std::string expected;
};

TEST(svg_grid_layout, labels_are_cut_at_whole_characters_and_made_valid_utf8) {
    const std::string ellipsis = "\xE2\x80\xA6";
    const fitted_case cases[] = {
        {"a short text stays", "map 12", 10, "map 12"},
        {"a text of the very length stays", "abcde", 5, "abcde"},
        {"a longer text ends in an ellipsis", "abcdefgh", 5, "abcd" + ellipsis},
        {"a many-byte character is never split", "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 3, "\xC3\xA9\xC3\xA9" + ellipsis},
        {"ill-formed bytes become one replacement each", "a\xFF" "b", 10, "a\xEF\xBF\xBD" "b"},
    };
    for (const fitted_case& c : cases) {
        const std::string got = fitted_label(c.text, c.characters);
        EXPECT_EQ(got, c.expected) << c.what;
        // The limit counts code points, not bytes: "abcd" plus the three-byte ellipsis is 7 bytes
        // but only 5 characters.
        EXPECT_LE(code_points(got), c.characters) << c.what;
    }
}

}  // namespace
