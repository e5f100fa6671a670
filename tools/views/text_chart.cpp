#include "views/text_chart.hpp"

#include <algorithm>

#include "views/styles.hpp"

namespace views {

void put_mark(std::vector<std::string>& grid, long column, long row, char mark) {
    if (row < 0 || column < 0 || row >= static_cast<long>(grid.size()) ||
        column >= static_cast<long>(grid.front().size()))
        return;
    char& cell = grid[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
    cell = (cell == ' ' || cell == mark) ? mark : kOverlapMark;
}

void print_grid(std::ostream& out, const std::vector<std::string>& grid, const std::vector<std::string>& row_labels,
                std::size_t label_width, const std::string& left, const std::string& right,
                const std::string& x_title) {
    for (std::size_t r = 0; r < grid.size(); ++r)
        out << std::string(label_width - std::min(label_width, row_labels[r].size()), ' ') << row_labels[r] << " |"
            << grid[r] << '\n';
    const std::size_t width = grid.front().size();
    out << std::string(label_width + 1, ' ') << '+' << std::string(width, '-') << '\n';
    std::string axis = left;
    if (right != left) axis += std::string(width - std::min(width, left.size() + right.size()), ' ') + right;
    out << std::string(label_width + 2, ' ') << axis << "  " << x_title << '\n';
}

}  // namespace views
