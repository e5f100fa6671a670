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

// A grid for charts of many curves, each marked by curve_mark: where curves meet, a cell
// keeps the mark of the curve that comes first in their precedence (0 first), so that
// every mark on the chart stands for one curve, whatever their number.
class mark_grid {
public:
    mark_grid(std::size_t rows, std::size_t columns);
    // Puts the mark of `curve` in a cell (row 0 on top); a cell outside the grid is left alone.
    void put(long column, long row, std::size_t curve, std::size_t precedence);
    const std::vector<std::string>& rows() const { return rows_; }

private:
    std::vector<std::string> rows_;
    std::vector<std::size_t> owner_;  // per cell, the precedence of its mark's curve
};

// The precedence of each curve by its score, the best first: the largest scores when
// `larger_first`, else the smallest; a NaN score after every other, ties by index.
std::vector<std::size_t> precedence_by(const std::vector<double>& scores, bool larger_first);

// The legend's line on meeting curves: "  where curves meet, the first of 3 1 2 shows
// (WHY)", the marks in their precedence; nothing for a single curve.
void print_meeting_note(std::ostream& out, const std::vector<std::size_t>& precedence, const std::string& why);

// The grid's rows, each after its label right-aligned in `label_width` columns and " |";
// then the frame's bottom line, and the axis: `left` under the first column, `right`
// (unless the same text) ending under the last, then the axis title.
void print_grid(std::ostream& out, const std::vector<std::string>& grid, const std::vector<std::string>& row_labels,
                std::size_t label_width, const std::string& left, const std::string& right,
                const std::string& x_title);

}  // namespace views
