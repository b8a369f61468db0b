// Where the grid layout of the svg command puts each pair: cells of one
// size in rows, each with a square for the two outlines and three label
// lines beneath, and labels cut so they fit their cell.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace fdmatch {

constexpr double GRID_CELL_WIDTH = 220;    // pixels
constexpr double GRID_CELL_HEIGHT = 262;   // the square, then the labels
constexpr double GRID_PADDING = 10;        // between a cell's edge and its contents
constexpr double GRID_FONT_SIZE = 11;      // pixels
constexpr int GRID_LABEL_LINES = 3;        // map id, candidate id, score
// A sans-serif glyph averages about half an em; 0.6 em holds digits, most
// capitals and the ellipsis. Wider glyphs are held in by the cell's clip.
constexpr double GRID_GLYPH_WIDTH = 0.6 * GRID_FONT_SIZE;
// Characters a label line may have: as many as fit the cell's width
// inside its padding.
constexpr std::size_t GRID_LABEL_CHARACTERS =
    static_cast<std::size_t>((GRID_CELL_WIDTH - 2 * GRID_PADDING) / GRID_GLYPH_WIDTH);

struct grid_cell {
    double x, y;                 // top left corner of the cell on the page
    double square_x, square_y;   // top left corner of the square the outlines fill
    double square_size;
    double label_x;              // the centre of every label line
    double label_y[GRID_LABEL_LINES];  // baselines
};

// Columns of a grid of `count` cells: about as many as rows, at least 1.
int grid_columns(int count);

// Cell `index` (0-based, row by row) of a grid of `count` cells, below a
// title band of `top` pixels.
grid_cell grid_cell_at(int index, int count, double top);

// The page size of a grid of `count` cells.
double grid_width(int count);
double grid_height(int count, double top);

// `text` as valid UTF-8 of at most `characters` code points: a longer text
// keeps its first characters and ends in an ellipsis.
std::string fitted_label(std::string_view text, std::size_t characters = GRID_LABEL_CHARACTERS);

// The number of code points of valid UTF-8 `text`.
std::size_t code_points(std::string_view text);

}  // namespace fdmatch
