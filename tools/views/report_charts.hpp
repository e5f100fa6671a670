#pragma once
// The summary's charts in the report, as SVG figures of the reader's own (svg_chart.hpp):
// the runtime distribution (ECDF) of each setting, and the response of the ert and the
// success rate to one parameter, with their 95% intervals. Each curve can be hidden by a
// click on its key, and each point tells its figures on hover.
#include <cstddef>
#include <string>
#include <vector>

#include "analysis/summary.hpp"

namespace views {

std::string ecdf_figure(const std::vector<analysis::setting_summary>& summaries);
std::string response_figure(const std::vector<analysis::setting_summary>& summaries, std::size_t index);

// The points of a curve that tell their figures on hover: all of them up to `most`, else
// `most` of them evenly spread, the first and the last among them (their indices).
std::vector<std::size_t> hover_points(std::size_t count, std::size_t most = 60);

// The place of a figure moved along an axis by `units` of the SVG (curves set apart at one value).
double shifted(double v, double units, double width, bool log, double low, double high);

}  // namespace views
