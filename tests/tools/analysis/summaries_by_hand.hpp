#pragma once
// Summaries of runs written by hand, for the tests of the analysis and the views.
#include <string>
#include <vector>

#include "analysis/anytime.hpp"
#include "analysis/summary.hpp"

namespace tools_test {

// The runs of a setting (a settings text): each a generation reached, or a miss (0).
struct runs_of {
    std::string settings;
    std::vector<int> generations;
};

std::vector<analysis::setting_summary> summaries_of(
    const std::vector<runs_of>& settings, analysis::cost_unit unit = analysis::cost_unit::generations);

// Two tasks of 20 runs each: at E=100, K=10 reaches the goal quickly, K=20 never, and
// K=10 with M=0.8 in half its runs; at E=50 one setting alone.
std::vector<analysis::setting_summary> two_tasks();

// Two runs of K=10 E=10 (tolerance 10 %, limit 256) in a trajectories file: one reaches
// the goal in generation 5, one misses.
std::string two_trajectories();

// The anytime views of a trajectories file's bytes.
std::vector<analysis::anytime_setting> anytime_of(const std::string& bytes, analysis::anytime_options options);

}  // namespace tools_test
