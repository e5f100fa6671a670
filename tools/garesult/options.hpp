#pragma once
// garesult's command line: what it asks for, read and checked.
#include <ostream>
#include <string>
#include <vector>

#include "garesult/anytime_mode.hpp"
#include "views/gnuplot.hpp"
#include "views/table.hpp"

namespace garesult {

// Exit statuses.
inline constexpr int kPartly = 1;   // malformed with --check, an input not read, nothing to plot
inline constexpr int kTrouble = 2;  // bad options, nothing read at all, a failed write

struct options {
    std::vector<std::string> arguments;  // the command line after the program's name
    std::vector<std::string> inputs;
    bool csv = false, json = false, summary = false, check = false, ecdf = false, compare = false, wide = false;
    bool long_form = false;  // --long
    std::string response, plot_log, png, svg, report;
    std::string unit = "evaluations";
    bool targets = false, budget = false, ert = false;
    std::string targets_list, budget_list, trajectories_from, output_file;
    anytime_request anytime;  // with --targets or --budget
};

// Reads the command line into `o`. Returns -1 when the program is to go on, else the exit
// status: 0 after --help or --version (printed to `out`), kTrouble after a refusal (said
// on standard error).
int parse_command_line(int argc, char** argv, std::ostream& out, options& o);

views::format output_format(const options& o);
// The chart's image file, when one is asked for (empty: a text chart), and its kind.
const std::string& image_path(const options& o);
views::image_kind image_kind_of(const options& o);
// The columns a table may take: the terminal's width when standard output is one (and
// --wide was not given), else no limit.
std::size_t table_width(const options& o);

}  // namespace garesult
