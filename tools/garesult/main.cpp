// garesult: reads back the results file of gademo, and plots the convergence shown in a
// captured console log. It only reads: the results file under a shared lock.
#include <algorithm>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include <CLI/CLI.hpp>

#include "garesult/experiments.hpp"
#include "garesult/plot.hpp"
#include "garesult/report.hpp"
#include "garesult/results_reader.hpp"

namespace {

constexpr int kMalformed = 1;
constexpr int kTrouble = 2;

struct options {
    std::string file;
    bool csv = false, json = false, summary = false, check = false;
    std::string plot_log, png;
};

void report_problems(const std::string& path, std::vector<garesult::problem> problems) {
    std::stable_sort(problems.begin(), problems.end(),
                     [](const auto& a, const auto& b) { return a.offset < b.offset; });
    for (const garesult::problem& p : problems)
        std::cerr << "garesult: " << path << ": byte " << p.offset << ": " << p.message << '\n';
}

int read_results(const options& o) {
    const std::string path = garesult::resolve_results_path(o.file);
    const garesult::record_scan scan = garesult::scan_records(garesult::read_locked(path));
    std::vector<garesult::problem> problems = scan.problems;
    const std::vector<garesult::experiment> experiments = garesult::pair_records(scan.records, problems);
    report_problems(path, problems);
    if (o.check) return problems.empty() ? 0 : kMalformed;

    using garesult::format;
    const format f = o.csv ? format::csv : o.json ? format::json : format::table;
    if (o.summary) garesult::print_summaries(std::cout, garesult::summarise(experiments), f);
    else garesult::print_experiments(std::cout, experiments, f);
    return 0;
}

int plot(const options& o) {
    std::ifstream in(o.plot_log, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + o.plot_log);
    std::ostringstream text;
    text << in.rdbuf();
    const std::vector<garesult::convergence_curve> curves = garesult::extract_curves(text.str());
    bool any = false;
    for (const auto& c : curves)
        for (const auto& p : c.points) any = any || garesult::plotted_value(p).has_value();
    if (!any) {
        std::cerr << "garesult: " << o.plot_log << ": no progress line to plot\n";
        return kMalformed;
    }
    if (!o.png.empty()) {
        if (garesult::gnuplot_available()) {
            garesult::write_png(curves, o.png);
            return 0;
        }
        std::cerr << "garesult: gnuplot is not installed; drawing a text chart instead of " << o.png << '\n';
    }
    garesult::draw_text_chart(std::cout, curves);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{
        "Reads the results file of gademo (garesult.dat in the current directory, found ignoring case) and prints "
        "one line per experiment; or plots the convergence of the experiments in a captured console log.",
        "garesult"};
    app.footer(
        "Malformed records are reported on standard error with their byte offsets; reading goes on.\n"
        "Exit status: 0 done; 1 something is malformed (with --check), or no progress line to plot;\n"
        "2 bad options, or the file cannot be found or read.");
    options o;
    app.add_option("FILE", o.file, "Results file, or a directory to look in (default: the current directory)")
        ->type_name("FILE");
    CLI::Option* csv = app.add_flag("--csv", o.csv, "Print CSV (RFC 4180) with a header row");
    CLI::Option* json = app.add_flag("--json", o.json, "Print JSON Lines, one object per line");
    csv->excludes(json);
    CLI::Option* summary =
        app.add_flag("--summary", o.summary, "Summarise the experiments of each setting of the parameters");
    CLI::Option* check =
        app.add_flag("--check", o.check, "Only check the file: exit with 1 when anything is malformed");
    CLI::Option* plot_log =
        app.add_option("--plot", o.plot_log, "Plot the distance to the goal per generation from a captured log")
            ->type_name("LOG");
    app.add_option("--png", o.png, "With --plot: draw a PNG FILE through gnuplot (text chart without gnuplot)")
        ->type_name("FILE")
        ->needs(plot_log);
    plot_log->excludes(csv)->excludes(json)->excludes(summary)->excludes(check);
    check->excludes(csv)->excludes(json)->excludes(summary);
    app.set_version_flag("--version", "garesult " GADEMO_VERSION);

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return app.exit(e) == 0 ? 0 : kTrouble;
    }
    if (!o.plot_log.empty() && !o.file.empty()) {
        std::cerr << "garesult: --plot takes a log, not a results file\n";
        return kTrouble;
    }
    try {
        return o.plot_log.empty() ? read_results(o) : plot(o);
    } catch (const std::exception& e) {
        std::cerr << "garesult: " << e.what() << '\n';
        return kTrouble;
    }
}
