#pragma once
// The anytime views as gnuplot scripts, and as a section of the HTML report.
#include <string>
#include <vector>

#include "analysis/anytime.hpp"
#include "views/gnuplot.hpp"

namespace views {

std::string target_script(const std::vector<analysis::anytime_setting>& by_setting, analysis::cost_unit unit,
                          image_kind kind);
std::string ert_script(const std::vector<analysis::anytime_setting>& by_setting, analysis::cost_unit unit,
                       image_kind kind);
std::string budget_script(const std::vector<analysis::anytime_setting>& by_setting, analysis::cost_unit unit,
                          image_kind kind);

// The report's section with both views, as the reader's own SVG figures
// (anytime_figures.hpp). It says how many of the results' runs the trajectories cover,
// `uncovered` the settings of the results that none tells of.
std::string anytime_section_html(const std::vector<analysis::anytime_setting>& by_setting,
                                 const std::vector<analysis::uncovered_setting>& uncovered, analysis::cost_unit unit);

}  // namespace views
