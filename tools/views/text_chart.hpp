#pragma once
// The pieces of a chart drawn in text for a terminal: a grid of characters, one mark per
// curve, with labelled rows and the ends of the x axis below.
#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

namespace views {

// Puts a curve's mark in a cell of the grid (row 0 on top); a cell that holds another
// curve's mark becomes kOverlapMark; a cell outside the grid is left alone.
void put_mark(std::vector<std::string>& grid, long column, long row, char mark);

// The grid's rows, each after its label right-aligned in `label_width` columns and " |";
// then the frame's bottom line, and the axis: `left` under the first column, `right`
// (unless the same text) ending under the last, then the axis title.
void print_grid(std::ostream& out, const std::vector<std::string>& grid, const std::vector<std::string>& row_labels,
                std::size_t label_width, const std::string& left, const std::string& right,
                const std::string& x_title);

}  // namespace views
