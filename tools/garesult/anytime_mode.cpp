/*
 * Reads trajectories files into a builder, checks each line against the results file lying beside
 * it, and shows the resulting views as a table, JSON, text chart or gnuplot image. run_anytime
 * serves the command line and anytime_views the report; both go through read_all, then
 * builder.finish, then state_coverage, which compares the trajectories with the runs of the
 * results files. A result_runs object gathers those runs by setting key while the files are read,
 * so it has to be filled before state_coverage looks at it. trajectories_from_log stands apart: it
 * turns a console log into the text of a trajectories file.
 */
#include "garesult/anytime_mode.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <set>
#include <sstream>
#include <unordered_map>

#include "reading/sweep_places.hpp"
#include "garesult/provenance_of.hpp"
#include "reading/trajectories.hpp"
#include "reading/trajectory_pairing.hpp"
#include "reading/visible.hpp"
#include "views/anytime_charts.hpp"
#include "views/anytime_view.hpp"
#include "views/files.hpp"
#include "views/gnuplot.hpp"

namespace garesult {

namespace {

using analysis::anytime_builder;
using analysis::anytime_setting;
using analysis::cost_unit;
using reading::trajectory;
using reading::trajectory_handler;
using reading::visible_text;
using views::image_kind;

// Both the path and any setting text printed here pass through visible_text first, since they come
// from outside the program and go to a terminal.
void say(const std::string& path, const std::string& message) {
    std::cerr << "garesult: " << visible_text(path) << ": " << message << '\n';
}

// Hands the counted lines of a file to the builder, the others to standard error: the
// first pass only counts each line's number.
class collecting : public trajectory_handler {
public:
    // Only references and pointers are kept, so the builder, path, pairer and results must outlive
    // the pass. `results` is null when no results file could be read beside the trajectories.
    collecting(anytime_builder& builder, const std::string& path, const reading::trajectory_pairer& pairer,
               const reading::beside_results* results)
        : builder_(builder), path_(path), pairer_(pairer), results_(results) {}
    // The pairer decides line by line. Only a counted line reaches the builder and the tally; a
    // refused one is explained on standard error and raises `problems`, which later turns the exit
    // status into 1.
    void on_trajectory(const trajectory& t) override {
        const reading::pairing p = pairer_.judge(t);
        if (p == reading::pairing::counted) {
            builder_.add(t);
            ++counted[reading::trajectory_key(t.settings)];
            return;
        }
        say(path_, reading::pairing_message(p, t, results_));
        ++problems;
    }
    void on_problem(long long line, const std::string& message) override {
        say(path_, "line " + std::to_string(line) + ": " + message);
        ++problems;
    }
    std::size_t problems = 0;
    std::unordered_map<std::string, std::uint64_t> counted;  // per setting key

private:
    anytime_builder& builder_;
    const std::string& path_;
    const reading::trajectory_pairer& pairer_;
    const reading::beside_results* results_;
};

// Runs ahead of `collecting` on the same file, so that the pairer knows the experiment numbers of
// the whole file before it judges the first line. Malformed lines are dropped silently here
// because the second pass reports them; otherwise each would be said twice.
class numbering : public trajectory_handler {
public:
    explicit numbering(reading::trajectory_pairer& pairer) : pairer_(pairer) {}
    void on_trajectory(const trajectory& t) override { pairer_.count(t.experiment); }
    void on_problem(long long, const std::string&) override {}

private:
    reading::trajectory_pairer& pairer_;
};

// The runs per setting key of the results files read, each file once.
class result_runs {
public:
    // Whether a results file is not counted yet; from then on it is.
    bool first_time(const std::string& path) {
        // A path that cannot be examined has no identity to remember, so it passes as new every
        // time it is asked about.
        struct stat st {};
        return ::stat(path.c_str(), &st) != 0 || seen_.insert({st.st_dev, st.st_ino}).second;
    }
    // Counts a results file's runs, once.
    void add(const std::string& path, const std::unordered_map<std::string, std::uint64_t>& runs) {
        if (!first_time(path)) return;
        for (const auto& [key, n] : runs) by_key[key] += n;
    }
    // Public because read_all also adds runs directly: those of trajectories without a results
    // file, and those of files it has already passed through first_time.
    std::unordered_map<std::string, std::uint64_t> by_key;

private:
    // Device and inode identify a file, so one results file reached through two spellings of its
    // path, or through a link, is counted once.
    std::set<std::pair<dev_t, ino_t>> seen_;
};

// Reads every trajectories file of the inputs into the builder, each line checked
// against the results file beside it; the runs of those results files and of the
// results files in the directories given go to `runs`. Gives the files read.
std::size_t read_all(const std::vector<std::string>& inputs, anytime_builder& builder, std::size_t& troubles,
                     bool quiet_search, result_runs& runs) {
    // Every message sent through this reporter also raises `troubles`, and with it the exit status
    // of run_anytime. It holds references to this function's locals and must not be kept after the
    // return.
    const reading::trouble_reporter report = [&](const std::string& path, const std::string& message) {
        say(path, message);
        ++troubles;
    };
    const reading::trouble_reporter quiet = [](const std::string&, const std::string&) {};
    // Only the search for files can be silenced; reading the files found still uses `report`.
    const reading::trouble_reporter search_report = quiet_search ? quiet : report;
    std::size_t read = 0;
    for (const std::string& path : reading::find_trajectory_files(inputs, search_report)) {
        reading::beside_results results;
        const std::string results_path = reading::results_beside(path);
        const bool beside =
            !results_path.empty() && reading::read_paired_results(results_path, results, report, std::cerr);
        // The results, the pairer and both handlers are made anew for each file, so the experiment
        // numbers of one file never mix with those of another.
        reading::trajectory_pairer pairer(beside ? &results : nullptr);
        numbering first_pass(pairer);
        // `c` and `pairer` point into `results` and at `path`, which live as long as this turn of
        // the loop.
        collecting c(builder, path, pairer, beside ? &results : nullptr);
        reading::trajectory_scanner first(first_pass), second(c);
        if (reading::read_trajectories_twice(path, first, second, report, std::cerr)) ++read;
        troubles += c.problems;
        // Lines beside no results file are runs of their own.
        if (beside) runs.add(results.path, results.runs);
        else
            for (const auto& [key, n] : c.counted) runs.by_key[key] += n;
    }
    // The results files of the directories given, with or without trajectories.
    for (const std::string& input : inputs) {
        // A results file that already gave its runs beside its trajectories is skipped by
        // first_time. For example, a directory holding a results file of 30 runs and its
        // trajectories yields 30 runs, not 60. Reports go to `quiet`, so a file that fails here
        // does not change the exit status.
        struct stat st {};
        if (::stat(input.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
        for (const std::string& file : reading::find_inputs({input}, quiet)) {
            if (!runs.first_time(file)) continue;
            reading::beside_results results;
            if (reading::read_paired_results(file, results, quiet, std::cerr))
                for (const auto& [key, n] : results.runs) runs.by_key[key] += n;
        }
    }
    return read;
}

// The views' runs of the results, a warning for each setting whose trajectories cover
// fewer of them, and the settings that none covers.
std::vector<analysis::uncovered_setting> state_coverage(std::vector<anytime_setting>& views,
                                                       const result_runs& runs) {
    std::unordered_map<std::string, bool> covered;
    for (anytime_setting& v : views) {
        const std::string key = reading::trajectory_key(v.setting.settings);
        covered[key] = true;
        const auto found = runs.by_key.find(key);
        // The larger figure wins, so a count already in the view is never lowered. With 30 runs in
        // the results and trajectories of 25, result_runs becomes 30 and the warning says 25 of
        // 30.
        if (found != runs.by_key.end()) v.result_runs = std::max(v.result_runs, found->second);
        if (v.result_runs > v.runs)
            std::cerr << "garesult: warning: the trajectories cover " << v.runs << " of the " << v.result_runs
                      << " runs of " << visible_text(v.setting.settings)
                      << " in the results files: its anytime views are from " << v.runs << " of " << v.result_runs
                      << " runs\n";
    }
    std::vector<analysis::uncovered_setting> uncovered;
    // What is left are keys known from results files alone. The entry carries the key made by
    // trajectory_key as its settings text.
    for (const auto& [key, n] : runs.by_key)
        if (!covered.count(key) && n > 0) uncovered.push_back({key, n});
    // The map has no fixed order, so sorting keeps the warnings and the returned list the same
    // from one run to the next.
    std::sort(uncovered.begin(), uncovered.end(),
              [](const auto& a, const auto& b) { return a.settings < b.settings; });
    for (const analysis::uncovered_setting& u : uncovered)
        std::cerr << "garesult: warning: no trajectory of the " << u.runs << (u.runs == 1 ? " run of " : " runs of ")
                  << visible_text(u.settings) << " in the results files; the anytime views leave it out\n";
    return uncovered;
}

// Draws through gnuplot when an image was asked for and gnuplot is there; else the text form.
template <typename Script, typename Text>
void show(const anytime_request& r, std::ostream& out, Script script, Text text) {
    // An image replaces the text form entirely. `script` is called only when gnuplot is there, and
    // a missing gnuplot is a fallback with a notice, not an error.
    if (!r.image.empty()) {
        if (views::gnuplot_available()) {
            views::write_file_safely(r.image, views::run_gnuplot(script(r.kind), r.kind));
            return;
        }
        std::cerr << "garesult: gnuplot is not installed; drawing a text chart instead of " << visible_text(r.image)
                  << '\n';
    }
    text(out);
}

bool is_path(const std::string& word) {
    struct stat st {};
    return ::stat(word.c_str(), &st) == 0;
}

}  // namespace

// One bad item empties the whole list: "100,10,1" gives three values, while "100,0" stores 100,
// then finds 0 not above zero and returns nothing. Callers can therefore take an empty result as
// "not a list".
std::vector<double> positive_list(const std::string& text) {
    std::vector<double> values;
    std::string_view rest = text;
    while (true) {
        const std::size_t comma = rest.find(',');
        // Without a further comma `comma` is npos, and substr then takes all that remains as the
        // last item.
        const std::string item(rest.substr(0, comma));
        const std::optional<double> v = reading::record_number(item);
        // Written as a negated comparison so that a NaN is refused too, which `*v <= 0` would let
        // through.
        if (!v || !(*v > 0)) return {};
        values.push_back(*v);
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    return values;
}

// An option without a list leaves its string untouched, and all other arguments are passed on in
// their order. For example, "--targets 100,10 runs" gives "--targets runs" and sets `targets` to
// "100,10". If an option is repeated, the later list replaces the earlier.
std::vector<std::string> take_anytime_lists(const std::vector<std::string>& arguments, std::string& targets,
                                            std::string& budgets) {
    std::vector<std::string> kept;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& a = arguments[i];
        std::string* list = nullptr;
        std::string option;
        for (const auto& [name, into] :
             {std::pair{std::string("--targets"), &targets}, {std::string("--budget"), &budgets}}) {
            if (a == name) {
                list = into;
                option = name;
                // An existing path wins over a list: with a directory called "10", "--targets 10"
                // reads that directory. The "=" form below has no such doubt and takes its text
                // unchecked.
                if (i + 1 < arguments.size() && !positive_list(arguments[i + 1]).empty() && !is_path(arguments[i + 1]))
                    *into = arguments[++i];
            } else if (a.rfind(name + "=", 0) == 0) {
                list = into;
                option = name;
                *into = a.substr(name.size() + 1);
                // The comma keeps "--targets=" apart from a plain "--targets", for which the
                // string is not written at all.
                if (into->empty()) *into = ",";  // an empty list: refused by the check
            }
        }
        kept.push_back(list ? option : a);
    }
    return kept;
}

int run_anytime(const anytime_request& r, std::ostream& out) {
    anytime_builder builder(r.options);
    std::size_t troubles = 0;
    result_runs runs;
    // Status 2 is kept for the case that not one trajectories file was read. Files that were read
    // but gave no views end in status 1 below.
    if (read_all(r.inputs, builder, troubles, false, runs) == 0) return 2;
    std::vector<anytime_setting> views = builder.finish();
    const cost_unit unit = r.options.unit;
    if (views.empty()) {
        std::cerr << "garesult: no trajectory in the files read\n";
        return 1;
    }
    // The returned settings are not needed here; the call matters for its warnings and for setting
    // result_runs in the views before they are printed.
    state_coverage(views, runs);
    if (r.output == views::format::json) {
        // The files are searched for again only to list them in the provenance. Search problems
        // were already reported by read_all, so they are discarded this time.
        const reading::trouble_reporter quiet = [](const std::string&, const std::string&) {};
        out << views::provenance_json(
            provenance_of(r.arguments, r.inputs, reading::find_trajectory_files(r.inputs, quiet), "trajectories files"));
    }
    if (r.budget) {
        // With a list of budgets the main output is a table, so an image is an addition to it: the
        // chart is drawn first and the table follows in either case. Without a list, the curve
        // itself is the output and an image takes its place.
        if (!r.options.budgets.empty() && !r.image.empty())
            show(r, out, [&](image_kind k) { return views::budget_script(views, unit, k); },
                 [&](std::ostream& o) { views::draw_budget_text(o, views, unit); });
        if (!r.options.budgets.empty()) views::print_budget_table(out, views, unit, r.output);
        else
            show(r, out, [&](image_kind k) { return views::budget_script(views, unit, k); },
                 [&](std::ostream& o) { views::print_budget_curve(o, views, unit, r.output); });
    } else if (r.ert) {
        show(r, out, [&](image_kind k) { return views::ert_script(views, unit, k); },
             [&](std::ostream& o) { views::print_ert_per_target(o, views, unit, r.output); });
    } else {
        show(r, out, [&](image_kind k) { return views::target_script(views, unit, k); },
             [&](std::ostream& o) { views::print_target_distribution(o, views, unit, r.output); });
    }
    // The views are shown even when some lines or files were refused; the status alone tells a
    // script that something was left out.
    return troubles > 0 ? 1 : 0;
}

// `uncovered` is written only when there are views; on an empty result it keeps what the caller
// had in it.
std::vector<anytime_setting> anytime_views(const std::vector<std::string>& inputs,
                                          const analysis::anytime_options& options,
                                          std::vector<analysis::uncovered_setting>& uncovered) {
    // The report's inputs are results files and directories: a file stands for the
    // trajectories beside it.
    std::vector<std::string> beside;
    // No inputs means the results file GARESULT.DAT in the current directory.
    for (const std::string& input : inputs.empty() ? std::vector<std::string>{"GARESULT.DAT"} : inputs) {
        struct stat st {};
        if (::stat(input.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            // A sweep keeps its trajectories whether or not it was asked to show them.
            if (!reading::sweep_hides_views(input)) beside.push_back(input);
            continue;
        }
        // The directory part keeps its slash, so "runs/a.dat" leads to kTrajectoriesName under
        // "runs/", and a bare "a.dat" to that name in the current directory.
        const std::size_t slash = input.find_last_of('/');
        const std::string candidate =
            (slash == std::string::npos ? "" : input.substr(0, slash + 1)) + reading::kTrajectoriesName;
        if (is_path(candidate)) beside.push_back(candidate);
    }
    anytime_builder builder(options);
    if (beside.empty()) return {};
    // The count is only there because read_all asks for it; the report has no exit status to
    // derive from it.
    std::size_t troubles = 0;
    result_runs runs;
    read_all(beside, builder, troubles, true, runs);
    std::vector<anytime_setting> views = builder.finish();
    if (!views.empty()) uncovered = state_coverage(views, runs);
    return views;
}

// Returns 2 when the log cannot be opened or read, 1 when it holds no trajectory or some lines
// were bad, else 0. The text is gathered in memory and written at the end, so a failed read leaves
// no partial output.
int trajectories_from_log(const std::string& log, const std::string& output, std::ostream& out) {
    int fd = STDIN_FILENO;
    if (log != "-") {
        // O_NONBLOCK keeps the open from waiting for a writer when the name is a FIFO, which is
        // then refused as not regular. O_NOCTTY keeps a terminal device from becoming the
        // controlling terminal.
        fd = ::open(log.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        struct stat st {};
        if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            // When open fails, the condition above stops before fstat, so errno still belongs to
            // open.
            say(log, fd < 0 ? std::string("cannot open: ") + std::strerror(errno) : "is not a regular file");
            if (fd >= 0) ::close(fd);
            return 2;
        }
    }
    struct writing : trajectory_handler {
        std::string text = reading::trajectory_header();
        std::size_t count = 0, problems = 0;
        // A local class cannot use the parameters of the function around it, so the log's name is
        // handed in by pointer. It must be set before the first piece is fed, as on_problem
        // dereferences it.
        const std::string* log = nullptr;
        void on_trajectory(const trajectory& t) override {
            text += reading::trajectory_line(t);
            ++count;
        }
        void on_problem(long long line, const std::string& message) override {
            say(*log, "line " + std::to_string(line) + ": " + message);
            ++problems;
        }
    } w;
    w.log = &log;
    reading::log_trajectories converter(w);
    const bool read = reading::read_pieces(fd, [&](std::string_view piece) { converter.feed(piece); });
    // close may overwrite errno, so the read error is saved before the descriptor is released.
    // Standard input was not opened here and is left open.
    const int error = errno;
    if (fd != STDIN_FILENO) ::close(fd);
    if (!read) {
        say(log, std::string("cannot read: ") + std::strerror(error));
        return 2;
    }
    // Comes after the last piece and before the count is tested, so that anything the converter
    // hands over at the end of the log is included.
    converter.finish();
    if (w.count == 0) {
        say(log, "no complete experiment (a limit line, progress lines, both records) in it");
        return 1;
    }
    // Bad lines do not hold back the good ones: the trajectories are written and the status below
    // is then 1.
    if (output.empty() || output == "-") out << w.text;
    else views::write_file_safely(output, w.text);
    return w.problems > 0 ? 1 : 0;
}

}  // namespace garesult
