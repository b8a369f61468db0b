/*
 * Works out where the cells of a grid go, how large the page is and how much of a label fits.
 * grid_columns fixes the shape of the grid, and cell positions, width and height derive from it,
 * so they agree only for the same count and top. The label functions count UTF-8 code points, not
 * bytes.
 */
#include "tools/svg_grid_layout.h"

#include <algorithm>
#include <cmath>

#include "common/text_escaping.h"

namespace fdmatch {

int grid_columns(int count) {
    if (count <= 1) return 1;
    // Rounding the root up gives 3 columns for 5 cells, hence 2 rows.
    return static_cast<int>(std::ceil(std::sqrt(static_cast<double>(count))));
}

grid_cell grid_cell_at(int index, int count, double top) {
    const int columns = grid_columns(count);
    grid_cell cell;
    cell.x = (index % columns) * GRID_CELL_WIDTH;
    cell.y = top + (index / columns) * GRID_CELL_HEIGHT;
    cell.square_size = GRID_CELL_WIDTH - 2 * GRID_PADDING;
    cell.square_x = cell.x + GRID_PADDING;
    cell.square_y = cell.y + GRID_PADDING;
    cell.label_x = cell.x + GRID_CELL_WIDTH / 2;
    const double first = cell.square_y + cell.square_size + GRID_PADDING / 2 + GRID_FONT_SIZE;
    for (int line = 0; line < GRID_LABEL_LINES; ++line) cell.label_y[line] = first + line * (GRID_FONT_SIZE + 2);
    return cell;
}

double grid_width(int count) { return std::max(1, std::min(count, grid_columns(count))) * GRID_CELL_WIDTH; }

double grid_height(int count, double top) {
    const int columns = grid_columns(count);
    // Rounds up: 7 cells in 3 columns give (7 + 2) / 3 = 3 rows. An empty grid still gets one.
    const int rows = std::max(1, (count + columns - 1) / columns);
    return top + rows * GRID_CELL_HEIGHT;
}

std::size_t code_points(std::string_view text) {
    std::size_t n = 0;
    for (const char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    return n;
}

std::string fitted_label(std::string_view text, std::size_t characters) {
    const std::string valid = valid_utf8(text);
    if (code_points(valid) <= characters) return valid;
    if (characters == 0) return "";
    // Cut at a code point's first byte, leaving room for the ellipsis.
    std::size_t kept = 0;
    std::size_t end = 0;
    for (; end < valid.size(); ++end) {
        if ((static_cast<unsigned char>(valid[end]) & 0xC0) != 0x80) {
            // With a limit of 5, stops at the fifth code point's first byte with four kept; the
            // ellipsis is the fifth.
            if (kept + 1 == characters) break;
            ++kept;
        }
    }
    return valid.substr(0, end) + "\xE2\x80\xA6";
}

}  // namespace fdmatch
