#pragma once
// The anytime views in a terminal and for other programs. Fixed target: the runtime
// distribution over (run, target) pairs (text chart, CSV, JSON Lines) and the ert per
// target (table, CSV, JSON Lines). Fixed budget: the median best distance so far with its
// quartiles (text chart, CSV, JSON Lines), and the table at chosen budgets.
#include <ostream>
#include <string>
#include <vector>

#include "analysis/anytime.hpp"
#include "views/table.hpp"

namespace views {

void draw_target_text(std::ostream& out, const std::vector<analysis::anytime_setting>& by_setting,
                      analysis::cost_unit unit);
void print_target_distribution(std::ostream& out, const std::vector<analysis::anytime_setting>& by_setting,
                               analysis::cost_unit unit, format f);
void print_ert_per_target(std::ostream& out, const std::vector<analysis::anytime_setting>& by_setting,
                          analysis::cost_unit unit, format f);
void draw_budget_text(std::ostream& out, const std::vector<analysis::anytime_setting>& by_setting,
                      analysis::cost_unit unit);
void print_budget_curve(std::ostream& out, const std::vector<analysis::anytime_setting>& by_setting,
                        analysis::cost_unit unit, format f);
void print_budget_table(std::ostream& out, const std::vector<analysis::anytime_setting>& by_setting,
                        analysis::cost_unit unit, format f);

// The name of each setting in a legend or a table: the parameters that differ between
// them, and " (from N of M runs)" for a setting whose trajectories cover fewer runs than
// the results do.
std::vector<std::string> anytime_labels(const std::vector<analysis::anytime_setting>& by_setting);

// The title of a budget axis: "budget (evaluations, log scale)".
std::string budget_axis_title(analysis::cost_unit unit);

}  // namespace views
