#pragma once
// Convergence plots from a captured console log: the progress lines of each experiment,
// as the distance to the goal per generation on a log scale.
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace garesult {

struct progress_point {
    long generation = 0;
    double percent = 0.0;  // distance to the goal as a percentage of the goal, as printed
};

// The progress lines of one experiment, in log order.
struct convergence_curve {
    std::vector<progress_point> points;
};

// A "Maximum # of generations" line starts an experiment (it may follow prompts on the
// same line); each "Within ...% of goal condition in generation N" line adds a point.
// Progress lines before the first such line form an experiment of their own. Any other
// line (records, traces, errors) is ignored.
std::vector<convergence_curve> extract_curves(std::string_view log);

// The value a log scale can show: the size of the percentage, when it is above 0.
std::optional<double> plotted_value(const progress_point& p);

// A text chart of every curve, one mark per experiment, for a terminal.
void draw_text_chart(std::ostream& out, const std::vector<convergence_curve>& curves, int width = 64,
                     int height = 16);

// The gnuplot program that draws the curves as a PNG on its standard output.
std::string gnuplot_script(const std::vector<convergence_curve>& curves);

// Whether gnuplot can be run (found on PATH).
bool gnuplot_available();

// Writes the PNG through gnuplot; the file appears only complete. Throws
// std::runtime_error on failure.
void write_png(const std::vector<convergence_curve>& curves, const std::string& path);

}  // namespace garesult
