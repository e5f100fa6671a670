// garesult: reads back the results files of gademo, summarises and compares settings,
// and plots the convergence shown in a captured console log. It only reads: each results
// file under a shared lock.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <csignal>
#include <cstring>
#include <strings.h>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>

#include <CLI/CLI.hpp>

#include "garesult/anytime_command.hpp"
#include "garesult/charts.hpp"
#include "garesult/compare.hpp"
#include "garesult/html_report.hpp"
#include "garesult/output.hpp"
#include "garesult/plot.hpp"
#include "garesult/report.hpp"
#include "garesult/results_reader.hpp"
#include "garesult/seeds.hpp"

namespace {

constexpr int kPartly = 1;   // malformed with --check, an input not read, nothing to plot
constexpr int kTrouble = 2;  // bad options, nothing read at all, a failed write
constexpr std::size_t kListedProblems = 1000;

struct options {
    std::vector<std::string> inputs;
    bool csv = false, json = false, summary = false, check = false, ecdf = false, compare = false, wide = false;
    std::string response, plot_log, png, svg, report;
    std::string unit = "evaluations";
    bool targets = false, budget = false, ert = false;
    std::string targets_list, budget_list, trajectories_from, output_file;
};

void say(const std::string& path, const std::string& message) {
    std::cerr << "garesult: " << garesult::visible_text(path) << ": " << message << '\n';
}

// What reading the results files gives to each mode.
class reading : public garesult::record_handler {
public:
    reading(const options& o, std::ostream& out)
        : options_(o), writer_(out, o.csv ? garesult::format::csv : o.json ? garesult::format::json
                                                                            : garesult::format::table) {}
    bool listing() const {
        return !options_.summary && !options_.compare && !options_.check && !options_.ecdf &&
               options_.response.empty() && options_.report.empty();
    }
    void start_file(std::size_t index, const std::string& path, const garesult::trouble_reporter& report) {
        index_ = index;
        path_ = &path;
        places_.start_file(path, report);
    }
    void on_experiment(const garesult::experiment& e) override {
        const garesult::sweep_place place = places_.next();
        copies_.add(garesult::settings_text(e.parameter_text), place.seed);
        if (options_.check) return;
        if (listing()) writer_.add(e, *path_, place);
        else summaries_.add(e, index_);
    }
    void on_problem(const garesult::problem& p) override {
        say(*path_, "byte " + std::to_string(p.offset) + ": " + p.message);
        ++report_.problem_count;
        if (report_.problems.size() < kListedProblems) report_.problems.push_back({*path_, p});
    }
    garesult::experiment_writer& writer() { return writer_; }
    garesult::summary_builder& summaries() { return summaries_; }
    garesult::report_input& report() { return report_; }
    garesult::copy_finder& copies() { return copies_; }

private:
    const options& options_;
    garesult::experiment_writer writer_;
    garesult::summary_builder summaries_;
    garesult::report_input report_;
    std::size_t index_ = 0;
    const std::string* path_ = nullptr;
    garesult::sweep_places places_;
    garesult::copy_finder copies_;
};

garesult::format output_format(const options& o) {
    return o.csv ? garesult::format::csv : o.json ? garesult::format::json : garesult::format::table;
}

// The columns a table may take: the terminal's width when standard output is one (and
// --wide was not given), else no limit.
std::size_t table_width(const options& o) {
    if (o.wide || o.csv || o.json || ::isatty(STDOUT_FILENO) != 1) return 0;
    struct winsize size {};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    if (const char* columns = std::getenv("COLUMNS")) {
        char* end = nullptr;
        const unsigned long n = std::strtoul(columns, &end, 10);
        if (end != columns && *end == '\0' && n > 0 && n < 100000) return n;
    }
    return 0;
}

garesult::image_kind image_kind_of(const options& o) { return o.svg.empty() ? garesult::image_kind::png : garesult::image_kind::svg; }
const std::string& image_path(const options& o) { return o.svg.empty() ? o.png : o.svg; }

// Draws through gnuplot when an image was asked for and gnuplot is there; else the text chart.
template <typename Script, typename Text>
void chart(const options& o, std::ostream& out, Script script, Text text) {
    if (!image_path(o).empty()) {
        if (garesult::gnuplot_available()) {
            garesult::write_file_safely(image_path(o), garesult::run_gnuplot(script(image_kind_of(o)), image_kind_of(o)));
            return;
        }
        std::cerr << "garesult: gnuplot is not installed; drawing a text chart instead of "
                  << garesult::visible_text(image_path(o)) << '\n';
    }
    text(out);
}

void write_report(const options& o, garesult::report_input& input, const garesult::message_capture* capture) {
    std::vector<garesult::report_plot> plots;
    const bool gnuplot = garesult::gnuplot_available();
    if (!gnuplot) std::cerr << "garesult: gnuplot is not installed; the report shows text charts instead of images\n";
    auto add = [&](const std::string& title, const std::string& script, auto text) {
        garesult::report_plot p{title, "", ""};
        if (gnuplot) {
            try {
                p.svg = garesult::run_gnuplot(script, garesult::image_kind::svg);
            } catch (const std::runtime_error& e) {  // one chart lost is no reason to lose the report
                std::cerr << "garesult: " << e.what() << " on the chart \"" << title
                          << "\"; the report shows its text chart\n";
            }
        }
        if (p.svg.empty()) {
            std::ostringstream chart;
            text(chart);
            p.text = chart.str();
        }
        plots.push_back(std::move(p));
    };
    const auto& s = input.summaries;
    if (!s.empty()) {
        add("Runtime distribution (ECDF) of each setting", garesult::ecdf_script(s, garesult::image_kind::svg),
            [&](std::ostream& out) { garesult::draw_ecdf_text(out, s); });
        for (std::size_t p = 0; p < 6; ++p)
            if (garesult::parameter_varies(s, p))
                add(std::string("Response of the ert and the success rate to ") + garesult::parameter_letter(p),
                    garesult::response_script(s, p, garesult::image_kind::svg),
                    [&](std::ostream& out) { garesult::draw_response_text(out, s, p); });
    }
    if (!s.empty()) {
        // The comparison's section, and its verdicts as marks in the summary table.
        input.sections.push_back(garesult::compare_section_html(s));
        std::map<const garesult::setting_summary*, garesult::standing> standing;
        for (const garesult::task_comparison& task : garesult::compare_settings(s))
            for (const garesult::comparison& c : task.rows)
                standing[c.setting] = !task.has_best      ? garesult::standing::unknown
                                      : c.best            ? garesult::standing::best
                                      : c.distinguishable ? garesult::standing::worse
                                                          : garesult::standing::tied;
        for (const garesult::setting_summary& x : s) input.standings.push_back(standing[&x]);
    }
    const garesult::cost_unit unit = *garesult::unit_named(o.unit);
    if (std::string views = garesult::anytime_section_html(garesult::anytime_views(o.inputs, {{}, {}, unit}), unit, gnuplot);
        !views.empty())
        input.sections.push_back(std::move(views));
    if (capture != nullptr) {
        input.warnings = capture->lines();
        input.warning_count = capture->count();
    }
    garesult::write_file_safely(o.report, garesult::html_report(input, plots, GADEMO_VERSION));
}

int read_results(const options& o, std::ostream& out, garesult::checked_output& output) {
    // The report shows every message the run gives on standard error.
    std::optional<garesult::message_capture> capture;
    if (!o.report.empty()) capture.emplace(std::cerr);
    reading r(o, out);
    std::size_t troubles = 0;
    const garesult::trouble_reporter report = [&](const std::string& path, const std::string& message) {
        say(path, message);
        ++troubles;
        r.report().troubles.push_back({path, {0, message}});
    };
    // Told, and shown in the report, but no fault of the reading: the exit status stays.
    const garesult::trouble_reporter notice = [&](const std::string& path, const std::string& message) {
        say(path, message);
        r.report().notices.push_back({path, {0, message}});
    };
    const std::vector<std::string> files = garesult::find_inputs(o.inputs, report, notice);
    std::size_t read = 0;
    std::map<garesult::content_digest, std::string> contents;  // the first file of each
    for (std::size_t i = 0; i < files.size() && output.error() == 0; ++i) {
        // A seeds.tsv that cannot be used only leaves the seeds unknown.
        r.start_file(i, files[i], [](const std::string& path, const std::string& message) { say(path, message); });
        garesult::record_scanner scanner(r);
        garesult::content_digest digest;
        if (garesult::read_results_file(files[i], scanner, report, std::cerr, [&] { return output.error() == 0; },
                                        &digest)) {
            ++read;
            r.report().files.push_back(files[i]);
            if (digest.size == 0) continue;
            const auto [first, added] = contents.try_emplace(digest, files[i]);
            if (!added)
                say(files[i], "the same contents as " + garesult::visible_text(first->second) +
                                  " (a copy?); the runs of both are counted");
        }
    }
    if (read == 0) return kTrouble;
    r.copies().report(std::cerr);
    if (!o.check) {
        if (r.listing()) {
            r.writer().finish();
        } else {
            std::vector<garesult::setting_summary> summaries = r.summaries().finish(files, *garesult::unit_named(o.unit));
            if (!o.report.empty()) {
                r.report().summaries = std::move(summaries);
                write_report(o, r.report(), capture ? &*capture : nullptr);
            } else if (o.ecdf) {
                chart(o, out, [&](garesult::image_kind k) { return garesult::ecdf_script(summaries, k); },
                      [&](std::ostream& os) { garesult::draw_ecdf_text(os, summaries); });
            } else if (!o.response.empty()) {
                const std::size_t p = *garesult::parameter_index(o.response);
                chart(o, out, [&](garesult::image_kind k) { return garesult::response_script(summaries, p, k); },
                      [&](std::ostream& os) { garesult::draw_response_text(os, summaries, p); });
            } else if (o.compare) {
                garesult::print_comparisons(out, garesult::compare_settings(summaries), output_format(o),
                                            table_width(o));
            } else {
                garesult::print_summaries(out, summaries, output_format(o), table_width(o));
            }
        }
    }
    if (troubles > 0) return kPartly;
    if (o.check && r.report().problem_count > 0) return kPartly;
    return 0;
}

// The log: a regular file, or standard input for "-", read in pieces.
int plot(const options& o, std::ostream& out) {
    int fd = STDIN_FILENO;
    if (o.plot_log != "-") {
        struct stat st {};
        if (::stat(o.plot_log.c_str(), &st) != 0) {
            say(o.plot_log, std::string("cannot open: ") + std::strerror(errno));
            return kTrouble;
        }
        if (!S_ISREG(st.st_mode)) {
            say(o.plot_log, "is not a regular file");
            return kTrouble;
        }
        fd = ::open(o.plot_log.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            say(o.plot_log, fd < 0 ? std::string("cannot open: ") + std::strerror(errno) : "is not a regular file");
            if (fd >= 0) ::close(fd);
            return kTrouble;
        }
    }
    garesult::log_reader reader;
    std::vector<char> buffer(1 << 16);
    for (;;) {
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            say(o.plot_log, std::string("cannot read: ") + std::strerror(errno));
            if (fd != STDIN_FILENO) ::close(fd);
            return kTrouble;
        }
        reader.feed(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
    }
    if (fd != STDIN_FILENO) ::close(fd);
    const std::vector<garesult::convergence_curve> curves = reader.finish();
    if (const std::string why = garesult::nothing_to_plot(curves); !why.empty()) {
        say(o.plot_log, why);
        return kPartly;
    }
    chart(o, out, [&](garesult::image_kind k) { return garesult::gnuplot_script(curves, k); },
          [&](std::ostream& os) { garesult::draw_text_chart(os, curves); });
    return 0;
}

// An image or report never takes the place of a results file.
bool names_a_results_file(const std::string& path) {
    const std::string name = path.substr(path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/') + 1);
    return ::strcasecmp(name.c_str(), "garesult.dat") == 0;
}

}  // namespace

int main(int argc, char** argv) {
    // A file size limit makes a write fail (EFBIG), reported like any other, instead of
    // ending the program between a temporary image and its rename.
    std::signal(SIGXFSZ, SIG_IGN);
    const bool stdout_closed = garesult::reserve_standard_descriptors();
    garesult::checked_output output(STDOUT_FILENO);
    if (stdout_closed) output.fail_with(EBADF);
    std::ostream out(&output);

    CLI::App app{
        "Reads the results files of gademo (garesult.dat found ignoring case in the current directory, or the files "
        "and directories given, searched recursively) and prints one line per experiment, a summary per setting, "
        "charts of the settings or an HTML report; or the anytime views of trajectories files (trajectories.tsv "
        "found recursively, or the files given); or plots the convergence of the experiments in a captured console log.",
        "garesult"};
    app.footer(
        "Malformed records are reported on standard error with their byte offsets; reading goes on.\n"
        "Exit status: 0 done; 1 something is malformed (with --check), an input could not be read while others\n"
        "were, or no progress line to plot; 2 bad options, nothing could be read, or a write failed.");
    options o;
    app.add_option("FILE", o.inputs, "Results files and directories (default: the current directory's file)")
        ->type_name("FILE");
    CLI::Option* csv = app.add_flag("--csv", o.csv, "Print CSV (RFC 4180) with a header row");
    CLI::Option* json = app.add_flag("--json", o.json, "Print JSON Lines, one object per line");
    csv->excludes(json);
    CLI::Option* summary =
        app.add_flag("--summary", o.summary, "Summarise each setting: success rate, ert, quartiles, intervals");
    CLI::Option* compare = app.add_flag(
        "--compare", o.compare,
        "Compare the settings of each task (same goal and E) with its best: Fisher's exact and log-rank tests, "
        "ert ratios");
    CLI::Option* wide = app.add_flag("--wide", o.wide, "Print every column of a table, however wide the terminal");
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
    CLI::Option* png = app.add_option("--png", o.png, "Draw the chart as a PNG FILE through gnuplot")->type_name("FILE");
    CLI::Option* svg = app.add_option("--svg", o.svg, "Draw the chart as an SVG FILE through gnuplot")->type_name("FILE");
    png->excludes(svg);
    for (CLI::Option* image : {png, svg}) image->excludes(csv)->excludes(json);
    ecdf->excludes(response);
    for (CLI::Option* other : {csv, json, summary, check, ecdf, response, report, unit, compare, wide})
        plot_log->excludes(other);
    for (CLI::Option* other : {csv, json, summary, ecdf, response, report, unit, compare, wide}) check->excludes(other);
    compare->excludes(summary);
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
    CLI::Option* output_file =
        app.add_option("-o,--output", o.output_file, "With --trajectories-from: the file to write (default: standard output)")
            ->type_name("FILE");
    ert->needs(targets);
    output_file->needs(from);
    for (CLI::Option* view : {targets, budget, from})
        for (CLI::Option* other : {summary, check, ecdf, response, report, plot_log}) view->excludes(other);
    for (CLI::Option* other : {targets, budget, csv, json, unit, png, svg}) from->excludes(other);
    app.set_version_flag("--version", "garesult " GADEMO_VERSION);

    int status = 0;
    try {
        std::vector<std::string> words(argv + 1, argv + argc);
        words = garesult::take_anytime_lists(words, o.targets_list, o.budget_list);
        std::reverse(words.begin(), words.end());
        app.parse(words);
        if (!o.png.empty() || !o.svg.empty()) {
            if (o.plot_log.empty() && !o.ecdf && o.response.empty() && !o.targets && !o.budget) {
                std::cerr << "garesult: --png and --svg need --plot, --ecdf, --response, --targets or --budget\n";
                return kTrouble;
            }
        }
        for (const std::string* target : {&o.png, &o.svg, &o.report, &o.output_file})
            if (!target->empty() && names_a_results_file(*target)) {
                std::cerr << "garesult: " << garesult::visible_text(*target)
                          << " is named like a results file; not written\n";
                return kTrouble;
            }
        if (!o.plot_log.empty() && !o.inputs.empty()) {
            std::cerr << "garesult: --plot takes a log, not a results file\n";
            return kTrouble;
        }
        garesult::anytime_request anytime;
        if (o.targets || o.budget) {
            anytime.options.targets = garesult::positive_list(o.targets_list);
            anytime.options.budgets = garesult::positive_list(o.budget_list);
            for (const auto& [list, name] : {std::pair{&o.targets_list, "--targets"}, {&o.budget_list, "--budget"}})
                if (!list->empty() && garesult::positive_list(*list).empty()) {
                    std::cerr << "garesult: " << name << ": \"" << garesult::visible_text(*list)
                              << "\" is not a list of numbers above 0 separated by commas\n";
                    return kTrouble;
                }
            anytime.inputs = o.inputs;
            anytime.targets = o.targets;
            anytime.budget = o.budget;
            anytime.ert = o.ert;
            anytime.options.unit = *garesult::unit_named(o.unit);
            anytime.output = o.csv ? garesult::format::csv : o.json ? garesult::format::json : garesult::format::table;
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
        try {
            if (!o.trajectories_from.empty())
                status = garesult::trajectories_from_log(o.trajectories_from, o.output_file, out);
            else if (o.targets || o.budget)
                status = garesult::run_anytime(anytime, out);
            else
                status = o.plot_log.empty() ? read_results(o, out, output) : plot(o, out);
        } catch (const std::exception& e) {
            std::cerr << "garesult: " << e.what() << '\n';
            status = kTrouble;
        }
    } catch (const CLI::ParseError& e) {
        status = app.exit(e, out, std::cerr) == 0 ? 0 : kTrouble;
    } catch (const std::bad_alloc&) {
        std::cerr << "garesult: out of memory\n";
        return kTrouble;
    }
    out.flush();
    if (output.error() != 0) {
        std::cerr << "garesult: write error: " << std::strerror(output.error()) << '\n';
        return kTrouble;
    }
    return status;
}
