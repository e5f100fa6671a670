#pragma once
// Convergence plots from a captured console log: the progress lines of each experiment,
// as the distance to the goal per generation on a log scale.
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "garesult/gnuplot.hpp"

namespace garesult {

struct progress_point {
    std::int64_t generation = 0;
    double percent = 0.0;  // distance to the goal as a percentage of the goal, as printed
};

// The progress lines of one experiment, in log order. An experiment that repeats an
// earlier one (they started in the same hundredth of a second) keeps no points of its
// own: `same_as` names the first one (kOwn for the others).
struct convergence_curve {
    std::vector<progress_point> points;
    static constexpr std::size_t kOwn = static_cast<std::size_t>(-1);
    std::size_t same_as = kOwn;
};

// Reads a log line by line, in pieces of any size: a "Maximum # of generations" line
// starts an experiment (it may follow prompts on the same line); each "Within ...% of
// goal condition in generation N" line adds a point. Progress lines before the first
// such line form an experiment of their own. Any other line is ignored; a line longer
// than 64 KiB is read by its first 64 KiB only.
class log_reader {
public:
    void feed(std::string_view bytes);
    std::vector<convergence_curve> finish();

private:
    void take_line(std::string_view line);
    void close_curve();
    std::string line_;
    bool line_overlong_ = false;
    std::vector<convergence_curve> curves_;
    bool open_ = false;
    std::unordered_map<std::uint64_t, std::vector<std::size_t>> by_hash_;
};

std::vector<convergence_curve> extract_curves(std::string_view log);

// The value a log scale can show: the size of the percentage, when it is finite and above 0.
std::optional<double> plotted_value(const progress_point& p);

// Why nothing can be plotted, or empty when something can.
std::string nothing_to_plot(const std::vector<convergence_curve>& curves);

// A text chart of every curve, one mark per experiment, for a terminal.
void draw_text_chart(std::ostream& out, const std::vector<convergence_curve>& curves, int width = 64,
                     int height = 16);

// The gnuplot program that draws the curves on its standard output.
std::string gnuplot_script(const std::vector<convergence_curve>& curves, image_kind kind = image_kind::png);

// Draws the image through gnuplot and writes it to `path` (see write_file_safely).
void write_image(const std::vector<convergence_curve>& curves, const std::string& path, image_kind kind);

}  // namespace garesult
