#pragma once
// The comparison report: one self-contained HTML page (no network, no external script,
// style or font) with where it came from (provenance.hpp), the parameters that every
// setting shares (said once, and left out of the tables and labels), the number of inputs
// read (their list folded away), the summary table (sorted by a click on a column header,
// the best setting of each task and the others that may be the best marked; fitted to
// the window by leaving out the columns least needed, which a button shows again), the
// sections of other views, the ECDF and a response chart for every parameter that varies
// (report_charts.hpp), and every warning of the run.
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
    std::string date;                               // when the page was made (provenance.hpp)
    std::string provenance;                         // where the page came from, as HTML (provenance_html)
    // Whole HTML sections added by other views, after the summary; a chart among them
    // drawn with svg_chart.hpp gets its keys and its hovering from the page's script.
    std::vector<std::string> sections;
    std::vector<std::string> figures;               // the summary's charts (report_charts.hpp), last
};

std::string html_report(const report_input& input, const std::string& version);

}  // namespace views
