#pragma once
// Convergence plots from a captured console log: the progress lines of each experiment,
// as the distance to the goal per generation on a log scale.
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "reading/console_log.hpp"
#include "views/gnuplot.hpp"

namespace views {

// The value a log scale can show: the size of the percentage, when it is finite and above 0.
std::optional<double> plotted_value(const reading::progress_point& p);

// Why nothing can be plotted, or empty when something can.
std::string nothing_to_plot(const std::vector<reading::convergence_curve>& curves);

// A text chart of every curve, one mark per experiment, for a terminal.
void draw_text_chart(std::ostream& out, const std::vector<reading::convergence_curve>& curves, int width = 64,
                     int height = 16);

// The gnuplot program that draws the curves on its standard output.
std::string gnuplot_script(const std::vector<reading::convergence_curve>& curves, image_kind kind = image_kind::png);

// Draws the image through gnuplot and writes it to `path` (see write_file_safely).
void write_image(const std::vector<reading::convergence_curve>& curves, const std::string& path, image_kind kind);

}  // namespace views
