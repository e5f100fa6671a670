#pragma once
// The curves of the summary's charts as data: the runtime distribution (ECDF) of each
// setting, and the response of the ert and the success rate to one parameter.
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "analysis/summary.hpp"

namespace analysis {

// One ECDF curve: the fraction of all runs of the settings that reached the goal by
// each cost (in the summaries' unit); settings whose curves coincide share one curve.
struct ecdf_curve {
    std::string label;                                // the settings it stands for
    std::vector<std::pair<double, double>> steps;     // cost, fraction from there on
    double budget = 0.0;                              // where the curve ends: what a miss spends
    bool never = false;                               // no run reached the goal
    // Empty steps and not `never`: the costs are unknown (in evaluations when the
    // records lost K).
};
std::vector<ecdf_curve> ecdf_curves(const std::vector<setting_summary>& summaries);

// One response curve: the settings that agree in every other parameter, by the value of
// the chosen one.
struct response_point {
    double x;
    const setting_summary* summary;
};
struct response_curve {
    std::string label;
    std::vector<response_point> points;
};
std::vector<response_curve> response_curves(const std::vector<setting_summary>& summaries, std::size_t index);

// Whether some run of the setting reached the goal at a known cost (a finite, positive ert).
bool reached(const setting_summary& s);

// The least and the most figure an ert panel of these curves shows (each finite, positive
// ert, its interval's lower end, and its upper end where the goal was reached), widened to
// a factor of at least 1.5; 1..10 when there is none.
std::pair<double, double> ert_span(const std::vector<response_curve>& curves);

// The mean value of a step curve (x ascending, each value holding from its x on, the last
// one to the end) over x from `low` to `high` on a log scale, `before` where x lies
// before its first step: how high a curve lies on the whole, to rank curves that cross.
// NaN when low..high is no range of positive figures; an infinite value gives an infinite
// mean.
double log_axis_mean(const std::vector<std::pair<double, double>>& steps, double low, double high, double before);

}  // namespace analysis
