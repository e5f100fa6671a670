#pragma once
// The anytime views in the report, as SVG figures of the reader's own (svg_chart.hpp):
// the runtime distribution over the targets, the ert per target with its 95% interval,
// and the best distance so far by budget, where a run at the goal has a strip of its own
// below the distances. The intervals of the ert and the quartile bands are drawn for the
// best few settings only, where many would hide each other.
#include <string>
#include <vector>

#include "analysis/anytime.hpp"

namespace views {

// The settings whose intervals and quartile bands the charts show before any is hidden:
// the kBandedSettings best (by analysis::target_scores for the ert, by
// analysis::budget_scores for the best distance); with no more curves shown than that, the
// page's script shows those of every curve shown.
inline constexpr std::size_t kBandedSettings = 3;

std::string target_figure(const std::vector<analysis::anytime_setting>& by_setting, analysis::cost_unit unit);
std::string ert_figure(const std::vector<analysis::anytime_setting>& by_setting, analysis::cost_unit unit);
std::string budget_figure(const std::vector<analysis::anytime_setting>& by_setting, analysis::cost_unit unit);

}  // namespace views
