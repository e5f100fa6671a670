#pragma once
// The summary per setting as a table, CSV or JSON Lines.
#include <cstddef>
#include <ostream>
#include <vector>

#include "analysis/summary.hpp"
#include "views/table.hpp"

namespace views {

// `terminal_width` > 0: the table fits that many columns (table_fit).
void print_summaries(std::ostream& out, const std::vector<analysis::setting_summary>& summaries, format f,
                     std::size_t terminal_width = 0);

}  // namespace views
