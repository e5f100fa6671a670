#pragma once
// The reader's anytime commands: --targets and --budget over the trajectories files of
// the inputs, and --trajectories-from, which makes such a file from a console log.
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "analysis/anytime.hpp"
#include "views/gnuplot.hpp"
#include "views/table.hpp"

namespace garesult {

struct anytime_request {
    std::vector<std::string> arguments;  // the command line after the program's name
    std::vector<std::string> inputs;
    bool targets = false, budget = false, ert = false;
    analysis::anytime_options options;
    views::format output = views::format::table;
    std::string image;  // empty: text
    views::image_kind kind = views::image_kind::png;
};

// A list "100,10,1" of positive numbers (per cent, or a budget); empty when it is not one.
std::vector<double> positive_list(const std::string& text);

// Turns "--targets=LIST" and "--budget=LIST", and "--targets LIST" where LIST is a list
// of positive numbers that names no file or directory, into the bare option and the list
// (which the caller checks). The bare options stay flags, so "--targets DIR" reads DIR.
std::vector<std::string> take_anytime_lists(const std::vector<std::string>& arguments, std::string& targets,
                                            std::string& budgets);

// The fixed-budget view when `budget` (its targets those of the list, if any), else the
// fixed-target one. Returns the exit status: 0, 1 when an input could not be read or held malformed lines,
// 2 when nothing could be read.
int run_anytime(const anytime_request& request, std::ostream& out);

// The views for the report of these inputs (results files and directories): the
// trajectories.tsv files in the directories and beside the files; empty when there are
// none. Malformed lines and lines not counted are said on standard error; `uncovered`
// receives the settings of the results that no trajectory tells of.
std::vector<analysis::anytime_setting> anytime_views(const std::vector<std::string>& inputs,
                                                    const analysis::anytime_options& options,
                                                    std::vector<analysis::uncovered_setting>& uncovered);

// Writes the trajectories of a console log ('-': standard input) to `output` ('-' or
// empty: standard output; a file is written whole or not at all). Returns the status.
int trajectories_from_log(const std::string& log, const std::string& output, std::ostream& out);

}  // namespace garesult
