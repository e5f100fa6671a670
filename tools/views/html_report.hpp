#pragma once
// The comparison report: one self-contained HTML page (no network, no external script,
// style or font) with the number of inputs read (their list folded away), the summary
// table (sorted by a click on a column header, scrolled inside its box when wider than the
// window, the best setting of each task and the others that may be the best marked),
// the ECDF and a response plot for every parameter that varies, inline as SVG images that
// scale with the window, and every warning of the run.
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

#include "reading/results_file.hpp"
#include "reading/visible.hpp"
#include "analysis/summary.hpp"

namespace views {

struct located_problem {
    std::string path;
    reading::problem where;
};

// Where a setting stands against the best of its task (from the comparison of settings).
enum class standing { unknown, best, may_be_best, worse };  // may_be_best: not told apart from the best

struct report_input {
    std::vector<std::string> files;                 // read
    std::vector<located_problem> troubles;          // inputs that could not be read (offset unused)
    std::vector<located_problem> notices;           // inputs read, with something to tell (copies, spellings)
    std::vector<located_problem> problems;          // malformed records (the first ones)
    std::size_t problem_count = 0;                  // all of them
    std::vector<analysis::setting_summary> summaries;
    std::vector<standing> standings;                // one per summary, or none without a comparison
    std::vector<std::string> warnings;              // every message of the run, as on standard error
    std::size_t warning_count = 0;                  // also those beyond the ones kept
    std::vector<std::string> sections;              // whole HTML sections added by other views
};

// A plot for the page: the SVG image through gnuplot, or the text chart when gnuplot is
// not there (`svg` empty).
struct report_plot {
    std::string title, svg, text;
};

std::string html_report(const report_input& input, const std::vector<report_plot>& plots, const std::string& version);

}  // namespace views
