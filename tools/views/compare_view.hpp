#pragma once
// The comparison of settings per task as a table, CSV or JSON Lines, and as a section of
// the HTML report.
#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "analysis/compare.hpp"
#include "views/table.hpp"

namespace views {

void print_comparisons(std::ostream& out, const std::vector<analysis::task_comparison>& tasks, format f,
                       std::size_t terminal_width = 0);

// A heading, a sentence on the method, and a table per task marking the best setting and
// those not told apart from it.
std::string compare_section_html(const std::vector<analysis::setting_summary>& summaries,
                                 const std::vector<analysis::task_comparison>& tasks);

}  // namespace views
