/*
 * Places curve marks in a character grid and prints it with its labels and axis. The scores are
 * first ranked into precedences; these decide which mark a shared cell of the mark_grid keeps, and
 * the note under the chart lists the marks in the same order. The plain put_mark has no ranking
 * and shows an overlap mark instead.
 */
#include "views/text_chart.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "views/styles.hpp"

namespace views {

namespace {

constexpr std::size_t kEmpty = std::numeric_limits<std::size_t>::max();

}  // namespace

void put_mark(std::vector<std::string>& grid, long column, long row, char mark) {
    // The row is tested before front() is called, so an empty grid returns here.
    if (row < 0 || column < 0 || row >= static_cast<long>(grid.size()) ||
        column >= static_cast<long>(grid.front().size()))
        return;
    char& cell = grid[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
    // An overlap mark differs from the curves' own marks, so later ones leave it in place.
    cell = (cell == ' ' || cell == mark) ? mark : kOverlapMark;
}

mark_grid::mark_grid(std::size_t rows, std::size_t columns)
    : rows_(rows, std::string(columns, ' ')), owner_(rows * columns, kEmpty) {}

void mark_grid::put(long column, long row, std::size_t curve, std::size_t precedence) {
    if (row < 0 || column < 0 || rows_.empty() || row >= static_cast<long>(rows_.size()) ||
        column >= static_cast<long>(rows_.front().size()))
        return;
    const auto r = static_cast<std::size_t>(row), c = static_cast<std::size_t>(column);
    std::size_t& owner = owner_[r * rows_.front().size() + c];
    // The lower precedence wins whatever the drawing order; on equal values the earlier mark
    // stays.
    if (owner != kEmpty && owner <= precedence) return;
    owner = precedence;
    rows_[r][c] = curve_mark(curve);
}

std::vector<std::size_t> precedence_by(const std::vector<double>& scores, bool larger_first) {
    std::vector<std::size_t> order(scores.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const double x = scores[a], y = scores[b];
        // NaN compares false with everything, which would break the ordering the sort requires, so
        // it is ranked last explicitly.
        if (std::isnan(x) || std::isnan(y)) return !std::isnan(x) && std::isnan(y);
        return larger_first ? x > y : x < y;
    });
    std::vector<std::size_t> precedence(scores.size());
    // Inverts the order: scores 5, 9, 7 with the largest first sort as 1, 2, 0 and give
    // precedences 2, 0, 1.
    for (std::size_t i = 0; i < order.size(); ++i) precedence[order[i]] = i;
    return precedence;
}

void print_meeting_note(std::ostream& out, const std::vector<std::size_t>& precedence, const std::string& why) {
    if (precedence.size() < 2) return;
    std::vector<std::size_t> order(precedence.size());
    // The values must be a permutation of 0 to size - 1, as precedence_by returns, since each is
    // used as an index.
    for (std::size_t c = 0; c < precedence.size(); ++c) order[precedence[c]] = c;
    out << "  where curves meet, the first of";
    for (const std::size_t c : order) out << ' ' << curve_mark(c);
    out << " shows (" << why << ")\n";
}

void print_grid(std::ostream& out, const std::vector<std::string>& grid, const std::vector<std::string>& row_labels,
                std::size_t label_width, const std::string& left, const std::string& right,
                const std::string& x_title) {
    for (std::size_t r = 0; r < grid.size(); ++r)
        out << std::string(label_width - std::min(label_width, row_labels[r].size()), ' ') << row_labels[r] << " |"
            << grid[r] << '\n';
    // The grid needs at least one row, and row_labels one entry for each.
    const std::size_t width = grid.front().size();
    out << std::string(label_width + 1, ' ') << '+' << std::string(width, '-') << '\n';
    std::string axis = left;
    // The min keeps the unsigned subtraction from wrapping when the labels are wider than the
    // grid; they then touch.
    if (right != left) axis += std::string(width - std::min(width, left.size() + right.size()), ' ') + right;
    out << std::string(label_width + 2, ' ') << axis << "  " << x_title << '\n';
}

}  // namespace views
