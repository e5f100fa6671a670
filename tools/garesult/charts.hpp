#pragma once
// Charts of the summaries: the runtime distribution (ECDF) of each setting, and the
// response of the ert and the success rate to one parameter; as a text chart or as a
// gnuplot script.
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "garesult/gnuplot.hpp"
#include "garesult/summary.hpp"

namespace garesult {

// How the curves of a chart are told apart: curve n (from 0) has a colour and a dash type
// that no other of the first kStyledCurves curves has in the same pair, and neighbours
// differ in both (ten colours, each solid, dashed and dotted); later curves repeat them.
constexpr std::size_t kStyledCurves = 30;
struct curve_style {
    const char* colour;  // "#rrggbb"
    const char* dash;    // a gnuplot dash type: "1" (solid) or a pattern "(8,5)"
    int point;           // a gnuplot point type
};
curve_style style_of(std::size_t curve);
// The style as gnuplot plot options: "linecolor rgb '#rrggbb' dashtype 1 pointtype 7";
// without the point type for lines and steps, which take none.
std::string gnuplot_style(std::size_t curve);
std::string gnuplot_line_style(std::size_t curve);

// The parameters by their letters K G E M C T; empty when the letter is none of them.
std::optional<std::size_t> parameter_index(const std::string& letter);
const char* parameter_letter(std::size_t index);
// Whether the summaries hold more than one value of the parameter.
bool parameter_varies(const std::vector<setting_summary>& summaries, std::size_t index);

// A legend label for each setting: the parameters that differ between the settings,
// as "K=10 E=50" (the whole settings text when none differs).
std::vector<std::string> setting_labels(const std::vector<setting_summary>& summaries);

// One ECDF curve: the fraction of all runs of the settings that reached the goal by
// each generation; settings whose curves coincide share one curve.
struct ecdf_curve {
    std::string label;                                // the settings it stands for
    std::vector<std::pair<double, double>> steps;     // generation, fraction from there on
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

void draw_ecdf_text(std::ostream& out, const std::vector<setting_summary>& summaries);
void draw_response_text(std::ostream& out, const std::vector<setting_summary>& summaries, std::size_t index);

std::string ecdf_script(const std::vector<setting_summary>& summaries, image_kind kind);
std::string response_script(const std::vector<setting_summary>& summaries, std::size_t index, image_kind kind);

}  // namespace garesult
