#pragma once
// The comparison report: one self-contained HTML page (no network, no external script,
// style or font) with the inputs read, the summary table (sorted by a click on a column
// header), the ECDF and a response plot for every parameter that varies, inline as SVG
// images, and the malformed records found.
#include <string>
#include <vector>

#include "garesult/results_reader.hpp"
#include "garesult/summary.hpp"

namespace garesult {

struct located_problem {
    std::string path;
    problem where;
};

struct report_input {
    std::vector<std::string> files;                 // read
    std::vector<located_problem> troubles;          // inputs that could not be read (offset unused)
    std::vector<located_problem> problems;          // malformed records (the first ones)
    std::size_t problem_count = 0;                  // all of them
    std::vector<setting_summary> summaries;
    std::string anytime_html;  // the anytime views' section, empty without trajectories
};

// A plot for the page: the SVG image through gnuplot, or the text chart when gnuplot is
// not there (`svg` empty).
struct report_plot {
    std::string title, svg, text;
};

std::string html_escape(const std::string& text);
std::string html_report(const report_input& input, const std::vector<report_plot>& plots, const std::string& version);

}  // namespace garesult
