/*
 * Turns the command line into an options object and answers small questions about it: output
 * format, table width, image path and kind. parse_command_line declares the options and which of
 * them exclude or need each other, lets CLI11 parse the words, then checks by hand what those
 * rules do not cover. For the anytime views it also fills the nested request, which is all that
 * run_anytime receives. A negative result tells main to go on; any other is the exit status.
 */
#include "garesult/options.hpp"

#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <strings.h>
#include <utility>

#include <CLI/CLI.hpp>

#include "analysis/cost.hpp"
#include "reading/visible.hpp"

namespace garesult {

namespace {

// An image or report never takes the place of a results file.
bool names_a_results_file(const std::string& path) {
    // Compares the part after the last slash, ignoring case: out/GAResult.DAT counts as a results
    // file, out/garesult.dat.png does not.
    const std::string name = path.substr(path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/') + 1);
    return ::strcasecmp(name.c_str(), "garesult.dat") == 0;
}

}  // namespace

// CSV would win over JSON if both were set, but the parser refuses that pair.
views::format output_format(const options& o) {
    return o.csv ? views::format::csv : o.json ? views::format::json : views::format::table;
}

// Gives the terminal's columns, or 0 when the output is not a table, --wide is set, standard
// output is not a terminal or no width can be found.
std::size_t table_width(const options& o) {
    if (o.wide || o.csv || o.json || ::isatty(STDOUT_FILENO) != 1) return 0;
    struct winsize size {};
    // The call can succeed and still report 0 columns, so that case falls through to COLUMNS.
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    if (const char* columns = std::getenv("COLUMNS")) {
        char* end = nullptr;
        const unsigned long n = std::strtoul(columns, &end, 10);
        // The whole text has to be a number: an empty value or "120x" is refused. The upper bound
        // also refuses "-5", which strtoul wraps to a huge value, and the maximum it returns on
        // overflow.
        if (end != columns && *end == '\0' && n > 0 && n < 100000) return n;
    }
    return 0;
}

// Also says png when no image was asked for, so the answer has a meaning only while image_path is
// not empty.
views::image_kind image_kind_of(const options& o) {
    return o.svg.empty() ? views::image_kind::png : views::image_kind::svg;
}
// Returns a reference into o, which must outlive its use; the path is empty when neither image
// option was given.
const std::string& image_path(const options& o) { return o.svg.empty() ? o.png : o.svg; }

// Returns -1 when the options are good and the program should run, 0 after help or version text,
// and kTrouble after an error, which has then been reported.
int parse_command_line(int argc, char** argv, std::ostream& out, options& o) {
    CLI::App app{
        "Reads the results files of gademo (garesult.dat found ignoring case in the current directory, or the files "
        "and directories given, searched recursively) and prints one line per experiment, a summary per setting, "
        "charts of the settings or an HTML report; or the anytime views of trajectories files (trajectories.tsv "
        "found recursively, or the files given); or plots the convergence of the experiments in a captured console "
        "log.",
        "garesult"};
    app.footer(
        "Malformed records are reported on standard error with their byte offsets; reading goes on.\n"
        "Exit status: 0 done; 1 something is malformed (with --check), an input could not be read while others\n"
        "were, or no progress line to plot; 2 bad options, nothing could be read, or a write failed.");
    // A name without dashes makes this a positional argument, so the words that belong to no
    // option are collected here.
    app.add_option("FILE", o.inputs, "Results files and directories (default: the current directory's file)")
        ->type_name("FILE");
    CLI::Option* csv = app.add_flag("--csv", o.csv, "Print CSV (RFC 4180) with a header row");
    CLI::Option* json = app.add_flag("--json", o.json, "Print JSON Lines, one object per line");
    csv->excludes(json);
    CLI::Option* summary =
        app.add_flag("--summary", o.summary, "Summarise each setting: success rate, ert, quartiles, intervals");
    CLI::Option* compare = app.add_flag(
        "--compare", o.compare,
        "Compare the settings of each task (same goal and E) with its best by their ert ratios: the set that "
        "may be the best, the runs needed to tell them apart, Fisher's exact and log-rank tests");
    CLI::Option* wide = app.add_flag("--wide", o.wide, "Print every column of a table, however wide the terminal");
    CLI::Option* long_form = app.add_flag(
        "--long", o.long_form,
        "One row per run and improvement of its trajectory (trajectories.tsv beside the results file), as CSV "
        "(with --json, JSON Lines)");
    // The check limits a given unit to these two names, which the unit_named dereference further
    // down relies on.
    CLI::Option* unit = app.add_option("--unit", o.unit,
                                       "Count costs in evaluations (K x generations, the default) or in generations")
                            ->type_name("UNIT")
                            ->check(CLI::IsMember({"evaluations", "generations"}));
    CLI::Option* check =
        app.add_flag("--check", o.check, "Only check the files: exit with 1 when anything is malformed");
    CLI::Option* ecdf = app.add_flag("--ecdf", o.ecdf, "Chart the runtime distribution of each setting");
    CLI::Option* response =
        app.add_option("--response", o.response, "Chart the ert and the success rate against PARAM")
            ->type_name("PARAM")
            ->check(CLI::IsMember({"K", "G", "E", "M", "C", "T"}));
    CLI::Option* report =
        app.add_option("--report", o.report, "Write a self-contained HTML report")->type_name("FILE.html");
    CLI::Option* plot_log =
        app.add_option("--plot", o.plot_log, "Plot the distance to the goal per generation from a captured log ('-': "
                                             "standard input)")
            ->type_name("LOG");
    CLI::Option* png =
        app.add_option("--png", o.png, "Draw the chart as a PNG FILE through gnuplot")->type_name("FILE");
    CLI::Option* svg =
        app.add_option("--svg", o.svg, "Draw the chart as an SVG FILE through gnuplot")->type_name("FILE");
    // An exclusion in CLI11 works in both directions, so a pair needs to be stated once, whichever
    // option comes first.
    png->excludes(svg);
    for (CLI::Option* image : {png, svg}) image->excludes(csv)->excludes(json);
    ecdf->excludes(response);
    // --png and --svg are absent from this list because a plotted log can be drawn as an image.
    for (CLI::Option* other : {csv, json, summary, check, ecdf, response, report, unit, compare, wide})
        plot_log->excludes(other);
    for (CLI::Option* other : {csv, json, summary, ecdf, response, report, unit, compare, wide}) check->excludes(other);
    compare->excludes(summary);
    // The report holds its own table and plots, so the options that choose another output are
    // refused beside it.
    for (CLI::Option* other : {csv, json, summary, ecdf, response, png, svg, compare}) report->excludes(other);
    for (CLI::Option* other : {csv, json, summary, compare}) {
        ecdf->excludes(other);
        response->excludes(other);
    }
    CLI::Option* targets = app.add_flag("--targets", o.targets,
                                        "Fixed-target view of the trajectories: the fraction of (run, target) pairs "
                                        "reached by each budget (--targets=LIST: the targets, per cent of the goal)");
    CLI::Option* ert = app.add_flag("--ert", o.ert, "With --targets: the ert per target instead");
    CLI::Option* budget = app.add_flag("--budget", o.budget,
                                       "Fixed-budget view: the median best distance so far by each budget "
                                       "(--budget=LIST: a table at those budgets)");
    CLI::Option* from = app.add_option("--trajectories-from", o.trajectories_from,
                                       "Make a trajectories file from a console log ('-': standard input)")
                            ->type_name("LOG");
    CLI::Option* output_file = app.add_option("-o,--output", o.output_file,
                                              "With --trajectories-from: the file to write (default: standard output)")
                                   ->type_name("FILE");
    // --ert and -o modify another option and are refused without it.
    ert->needs(targets);
    output_file->needs(from);
    for (CLI::Option* view : {targets, budget, from})
        for (CLI::Option* other : {summary, check, ecdf, response, report, plot_log}) view->excludes(other);
    // Leaves --csv, --json and --unit usable with --long, as they shape its rows.
    for (CLI::Option* other : {summary, compare, wide, check, ecdf, response, report, plot_log, png, svg, targets, budget,
                               from})
        long_form->excludes(other);
    for (CLI::Option* other : {targets, budget, csv, json, unit, png, svg}) from->excludes(other);
    // The text is joined by literal concatenation, so GADEMO_VERSION has to be defined as a string
    // literal.
    app.set_version_flag("--version", "garesult " GADEMO_VERSION);

    // Keeps the words as typed, before the lists are taken out and the order is reversed for the
    // parser.
    o.arguments.assign(argv + 1, argv + argc);
    try {
        std::vector<std::string> words(argv + 1, argv + argc);
        // Has to run before the parse: --targets and --budget are declared as plain flags, so
        // their lists are collected separately.
        words = take_anytime_lists(words, o.targets_list, o.budget_list);
        // CLI11 takes words from the back of the vector, so they must be handed over in reverse.
        std::reverse(words.begin(), words.end());
        app.parse(words);
    } catch (const CLI::ParseError& e) {
        // Help and version requests arrive here as exceptions too; exit prints them to out and
        // returns 0. The library's own error codes are all turned into kTrouble.
        return app.exit(e, out, std::cerr) == 0 ? 0 : kTrouble;
    }
    if (!o.png.empty() || !o.svg.empty()) {
        // An image needs a chart to draw. This also stops --check --png, a pair that no exclusion
        // above covers.
        if (o.plot_log.empty() && !o.ecdf && o.response.empty() && !o.targets && !o.budget) {
            std::cerr << "garesult: --png and --svg need --plot, --ecdf, --response, --targets or --budget\n";
            return kTrouble;
        }
    }
    // Covers the four options that name a file to write, before anything is opened.
    for (const std::string* target : {&o.png, &o.svg, &o.report, &o.output_file})
        if (!target->empty() && names_a_results_file(*target)) {
            std::cerr << "garesult: " << reading::visible_text(*target)
                      << " is named like a results file; not written\n";
            return kTrouble;
        }
    // The positional inputs have no exclusion rule, so this clash is caught by hand.
    if (!o.plot_log.empty() && !o.inputs.empty()) {
        std::cerr << "garesult: --plot takes a log, not a results file\n";
        return kTrouble;
    }
    anytime_request& anytime = o.anytime;
    if (o.targets || o.budget) {
        anytime.options.targets = positive_list(o.targets_list);
        anytime.options.budgets = positive_list(o.budget_list);
        // An empty list passes, as with a bare --targets; a text that yields no number at all is
        // an error.
        for (const auto& [list, name] : {std::pair{&o.targets_list, "--targets"}, {&o.budget_list, "--budget"}})
            if (!list->empty() && positive_list(*list).empty()) {
                std::cerr << "garesult: " << name << ": \"" << reading::visible_text(*list)
                          << "\" is not a list of numbers above 0 separated by commas\n";
                return kTrouble;
            }
        // Copies what the view needs, since it does not see the outer options.
        anytime.inputs = o.inputs;
        anytime.arguments = o.arguments;
        anytime.targets = o.targets;
        anytime.budget = o.budget;
        anytime.ert = o.ert;
        anytime.options.unit = *analysis::unit_named(o.unit);
        anytime.output = o.csv ? views::format::csv : o.json ? views::format::json : views::format::table;
        anytime.image = image_path(o);
        anytime.kind = image_kind_of(o);
    } else if (!o.targets_list.empty() || !o.budget_list.empty()) {
        std::cerr << "garesult: a list needs --targets or --budget\n";
        return kTrouble;
    }
    if (!o.trajectories_from.empty() && !o.inputs.empty()) {
        std::cerr << "garesult: --trajectories-from takes a log, not a results file\n";
        return kTrouble;
    }
    // Negative, so that it cannot be mistaken for an exit status.
    return -1;
}

}  // namespace garesult
