/*
 * Reads results files, feeds their experiments to the view that the options select, and turns what
 * went wrong into messages on standard error and an exit status. read_results finds the files and
 * drives one results_reading through them: start_file, then a callback per experiment or problem
 * from the scanner, then finish_file. State of the file being read is reset at each start, while
 * summaries, copies and report data build up over the whole run. Listings go out row by row during
 * reading; summaries, charts, comparisons and the HTML report wait until the last file is done.
 */
#include "garesult/results_mode.hpp"

#include <sys/stat.h>

#include <cmath>
#include <cstdint>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/compare.hpp"
#include "analysis/copies.hpp"
#include "analysis/settings.hpp"
#include "analysis/summary.hpp"
#include "garesult/chart_output.hpp"
#include "garesult/long_mode.hpp"
#include "garesult/provenance_of.hpp"
#include "garesult/race_mode.hpp"
#include "reading/results_file.hpp"
#include "reading/sweep_places.hpp"
#include "reading/trajectories.hpp"
#include "reading/trajectory_pairing.hpp"
#include "reading/visible.hpp"
#include "views/anytime_charts.hpp"
#include "views/compare_view.hpp"
#include "views/files.hpp"
#include "views/html_report.hpp"
#include "views/listing.hpp"
#include "views/messages.hpp"
#include "views/report_charts.hpp"
#include "views/summary_charts.hpp"
#include "views/summary_view.hpp"

namespace garesult {

namespace {

// Bounds the problems kept for the report. With 1500 of them, the first 1000 are stored and
// problem_count still says 1500.
constexpr std::size_t kListedProblems = 1000;

// The path goes through visible_text because a file name may hold control characters.
void say(const std::string& path, const std::string& message) {
    std::cerr << "garesult: " << reading::visible_text(path) << ": " << message << '\n';
}

// What reading the results files gives to each mode.
class results_reading : public reading::record_handler {
public:
    // Keeps a reference to the options, which must outlive this object. The unit is dereferenced
    // without a test, so o.unit must already name a known unit.
    results_reading(const options& o, std::ostream& out, long_listing* long_rows)
        : options_(o),
          writer_(out, o.csv ? views::format::csv : o.json ? views::format::json : views::format::table,
                  *analysis::unit_named(o.unit)),
          long_(long_rows) {}
    // True when no option asks for another view. It doesn't look at the long form, so callers test
    // for that first.
    bool listing() const {
        return !options_.summary && !options_.compare && !options_.check && !options_.ecdf &&
               options_.response.empty() && options_.report.empty();
    }
    // Must come before the scanner delivers anything from the file, since the callbacks use path_
    // and the per-file state set here. Only the address of the path is kept, so the string has to
    // stay in place until the file is finished; read_results passes elements of its file list.
    void start_file(std::size_t index, const std::string& path, const reading::trouble_reporter& report) {
        index_ = index;
        path_ = &path;
        places_.start_file(path, report);
        pairs_.clear();
        too_long_ = false;
        records_ = reading::beside_results{};
        trajectories_ = trajectories_beside(path);
        if (long_ != nullptr) long_->start_file(path);
    }
    // After a file: its experiments repeated in order, and its trajectories' fingerprints.
    void finish_file(const reading::trouble_reporter& notice) {
        // A file that grew too long has no fingerprints left to compare, so the test is skipped,
        // not run on a part of it.
        if (!too_long_)
            if (const std::optional<analysis::repeated_sequence> r = analysis::repeated_experiments(pairs_))
                notice(*path_, "its " + std::to_string(pairs_.size()) + " experiments are " +
                                   std::to_string(r->copies) + " copies of its first " + std::to_string(r->block) +
                                   ", in an order that independent runs would not repeat (copies?); the runs of "
                                   "all are counted");
        if (!trajectories_.empty()) add_trajectories();
        if (long_ != nullptr) long_->finish_file();
    }
    // The seed's place is worked out first because the copy finder needs it. Copies are noted
    // before the return for a check, so a check reports them too. After that an experiment goes to
    // exactly one consumer: long rows, the listing or the summaries. The last gets index_, the
    // file's position in the list later given to finish.
    void on_experiment(const reading::experiment& e) override {
        const reading::sweep_place place =
            places_.next(e, [](const std::string& path, const std::string& message) { say(path, message); });
        copies_.add(reading::settings_text(e.parameter_text), place.seed);
        note_for_copies(e);
        if (options_.check) return;
        if (long_ != nullptr) long_->add(e, *path_, place);
        else if (listing()) writer_.add(e, *path_, place);
        else summaries_.add(e, index_);
    }
    // The count goes on after the list is full, because the exit status of a check and the
    // report's total depend on it.
    void on_problem(const reading::problem& p) override {
        say(*path_, "byte " + std::to_string(p.offset) + ": " + p.message);
        ++report_.problem_count;
        if (report_.problems.size() < kListedProblems) report_.problems.push_back({*path_, p});
    }
    views::experiment_writer& writer() { return writer_; }
    analysis::summary_builder& summaries() { return summaries_; }
    views::report_input& report() { return report_; }
    analysis::copy_finder& copies() { return copies_; }

private:
    // Files longer than this many experiments are not checked for a repeated sequence.
    static constexpr std::size_t kLongestRepeatCheck = std::size_t{1} << 16;

    // Looks in the directory of the results file: "runs/a/x" gives the prefix "runs/a/", and "x"
    // without a slash gives none, hence the current directory. An empty result means there is no
    // such file. As lstat doesn't follow links, a symbolic link doesn't count as a regular file.
    static std::string trajectories_beside(const std::string& results) {
        const std::size_t slash = results.find_last_of('/');
        const std::string path =
            (slash == std::string::npos ? std::string() : results.substr(0, slash + 1)) + reading::kTrajectoriesName;
        struct stat st {};
        return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? path : std::string();
    }

    void note_for_copies(const reading::experiment& e) {
        // The test comes before the push, so a file of exactly 65536 experiments is still checked
        // and the next one ends it.
        if (!too_long_ && pairs_.size() == kLongestRepeatCheck) {
            too_long_ = true;  // the reading's memory stays the same whatever the file's size
            // Swapping with an empty vector gives the memory back at once; clear() would keep the
            // capacity.
            std::vector<std::uint64_t>().swap(pairs_);
        }
        if (!too_long_) {
            reading::content_hasher h;
            h.feed(e.parameter_text);
            // The line feed marks where the parameters end and the outcome begins, so text moved
            // across that border gives another input to the hash.
            h.feed("\n");
            h.feed(e.outcome_text);
            pairs_.push_back(h.digest().hash);
        }
        // The records serve only to pair trajectories, so they are not kept when the file has none
        // beside it.
        if (!trajectories_.empty()) records_.add(e);
    }

    // The counted trajectories of the file that print at least two distances.
    void add_trajectories() {
        // Works in two passes over one pairer: the first handler only counts the trajectories of
        // each experiment, the second judges them with those counts and hands on the ones that are
        // counted. It needs records_ complete, which is why finish_file calls it after the last
        // experiment.
        reading::trajectory_pairer pairer(&records_);
        struct each : reading::trajectory_handler {
            reading::trajectory_pairer* pairer = nullptr;
            analysis::copy_finder* copies = nullptr;
            bool counting = true;
            void on_trajectory(const reading::trajectory& t) override {
                if (counting) {
                    pairer->count(t.experiment);
                    return;
                }
                std::size_t distances = 0;
                // Infinite and NaN percentages are not distances. Percentages of inf, 4.0 and 2.5
                // make two, enough to go on; inf and 4.0 make one, and the trajectory is passed
                // over.
                for (const reading::improvement& i : t.improvements) distances += std::isfinite(i.percent) ? 1 : 0;
                if (distances >= 2 && pairer->judge(t) == reading::pairing::counted)
                    copies->add_trajectory(reading::trajectory_key(t.settings), reading::trajectory_fingerprint(t));
            }
            void on_problem(long long, const std::string&) override {}  // the anytime views report them
        } first, second;
        first.pairer = second.pairer = &pairer;
        first.copies = second.copies = &copies_;
        second.counting = false;
        reading::trajectory_scanner a(first), b(second);
        std::ostringstream waiting;
        // Messages of this reading are dropped, by the empty reporter and by the local stream that
        // takes the place of standard error.
        reading::read_trajectories_twice(trajectories_, a, b, [](const std::string&, const std::string&) {}, waiting);
    }

    const options& options_;
    views::experiment_writer writer_;
    analysis::summary_builder summaries_;
    views::report_input report_;
    std::size_t index_ = 0;
    // Not owned; null until the first start_file.
    const std::string* path_ = nullptr;
    reading::sweep_places places_;
    analysis::copy_finder copies_;
    std::vector<std::uint64_t> pairs_;   // of the file being read, by fingerprint
    bool too_long_ = false;              // more than kLongestRepeatCheck of them
    std::string trajectories_;           // the trajectories file beside it, if any
    reading::beside_results records_;    // its experiments, when it has one
    // Not owned; null when long rows are not wanted.
    long_listing* long_;                 // with --long
};

// Fills the rest of the report's input and writes the page. The summaries must already be in it.
// Without any, the figures and the comparison are left out, but the race and anytime sections are
// still tried.
void write_report(const options& o, views::report_input& input, const views::message_capture* capture) {
    const auto& s = input.summaries;
    if (!s.empty()) {
        input.figures.push_back(views::ecdf_figure(s));
        // A parameter with the same value everywhere has no response to draw.
        for (std::size_t p = 0; p < analysis::kParameters; ++p)
            if (analysis::parameter_varies(s, p)) input.figures.push_back(views::response_figure(s, p));
    }
    if (!s.empty()) {
        // The comparison's section, and its verdicts as marks in the summary table.
        const std::vector<analysis::task_comparison> tasks = analysis::compare_settings(s);
        input.sections.push_back(views::compare_section_html(s, tasks));
        // Keyed by the address of each summary, so the summaries must not be moved or resized
        // between the comparison and the lookup below.
        std::map<const analysis::setting_summary*, views::standing> standing;
        // The first condition that holds decides: a task without a best makes all its rows
        // unknown, and a row that may be best is marked so even if it is also distinguishable.
        for (const analysis::task_comparison& task : tasks)
            for (const analysis::comparison& c : task.rows)
                standing[c.setting] = !task.has_best  ? views::standing::unknown
                                      : c.best        ? views::standing::best
                                      : c.may_be_best ? views::standing::may_be_best
                                      : c.distinguishable ? views::standing::worse
                                                          : views::standing::unknown;
        // One entry per summary in the same order, so the two lists can be read side by side. A
        // setting that no task compared gets the enum's zero value.
        for (const analysis::setting_summary& x : s) input.standings.push_back(standing[&x]);
    }
    for (std::string& section : garesult::race_sections(o.inputs)) input.sections.push_back(std::move(section));
    const analysis::cost_unit unit = *analysis::unit_named(o.unit);
    std::vector<analysis::uncovered_setting> uncovered;
    const std::vector<analysis::anytime_setting> anytime = garesult::anytime_views(o.inputs, {{}, {}, unit}, uncovered);
    if (std::string section = views::anytime_section_html(anytime, uncovered, unit); !section.empty())
        input.sections.push_back(std::move(section));
    // Taken after the sections above are built, so that messages given while building them are
    // included.
    if (capture != nullptr) {
        input.warnings = capture->lines();
        input.warning_count = capture->count();
    }
    views::write_file_safely(o.report, views::html_report(input, GADEMO_VERSION));
}

}  // namespace

// Returns kTrouble when no file could be read, kPartly when some trouble was met, else 0.
int read_results(const options& o, std::ostream& out, views::checked_output& output) {
    // The report shows every message the run gives on standard error.
    std::optional<views::message_capture> capture;
    // Starts before the search for inputs, so that messages about missing inputs are captured as
    // well.
    if (!o.report.empty()) capture.emplace(std::cerr);
    std::size_t troubles = 0;
    std::optional<long_listing> long_rows;
    const reading::trouble_reporter trouble = [&](const std::string& path, const std::string& message) {
        say(path, message);
        ++troubles;
    };
    // Gets the plain trouble reporter, since the one that also fills the report needs r, and r in
    // turn needs the long rows.
    if (o.long_form)
        long_rows.emplace(out, o.json ? views::format::json : views::format::csv, *analysis::unit_named(o.unit), trouble);
    results_reading r(o, out, long_rows ? &*long_rows : nullptr);
    // Counts towards the exit status through trouble, and keeps the message for the report as
    // well.
    const reading::trouble_reporter report = [&](const std::string& path, const std::string& message) {
        trouble(path, message);
        r.report().troubles.push_back({path, {0, message}});
    };
    // Told, and shown in the report, but no fault of the reading: the exit status stays.
    const reading::trouble_reporter notice = [&](const std::string& path, const std::string& message) {
        say(path, message);
        r.report().notices.push_back({path, {0, message}});
    };
    const std::vector<std::string> files = reading::find_inputs(o.inputs, report, notice);
    // Where the output comes from: the first line of JSON Lines, a section of the report.
    if (o.json || !o.report.empty()) {
        const views::provenance origin = provenance_of(o.arguments, o.inputs, files, "results files");
        if (o.json) out << views::provenance_json(origin);
        r.report().date = origin.date;
        r.report().provenance = views::provenance_html(origin);
    }
    std::size_t read = 0;
    std::map<reading::content_digest, std::string> contents;  // the first file of each
    // Stops early once the output has failed, as nothing read after that could be shown.
    for (std::size_t i = 0; i < files.size() && output.error() == 0; ++i) {
        // A seeds.tsv that cannot be used only leaves the seeds unknown.
        r.start_file(i, files[i], [](const std::string& path, const std::string& message) { say(path, message); });
        reading::record_scanner scanner(r);
        reading::content_digest digest;
        // The callback lets a long file be abandoned midway when the output fails. A file that
        // returns false is not finished or listed in the report, though experiments already
        // delivered from it stay counted.
        if (reading::read_results_file(files[i], scanner, report, std::cerr, [&] { return output.error() == 0; },
                                        &digest)) {
            ++read;
            r.finish_file(notice);
            r.report().files.push_back(files[i]);
            // Empty files are all alike, which says nothing about copying.
            if (digest.size == 0) continue;
            // try_emplace keeps the first path, so a third copy is also reported against the first
            // file.
            const auto [first, added] = contents.try_emplace(digest, files[i]);
            if (!added)
                say(files[i], "the same contents as " + reading::visible_text(first->second) +
                                  " (a copy?); the runs of both are counted");
        }
    }
    // Leaves before any view is finished, so no empty table or chart is printed.
    if (read == 0) return kTrouble;
    for (const analysis::copied_setting& c : r.copies().copies()) {
        // With 2 repeated seeds and 2 repeated trajectories only this message appears; with 2 and
        // 5 both do.
        if (c.copies > 0)
            std::cerr << "garesult: setting \"" << reading::visible_text(c.settings) << "\": " << c.copies
                      << (c.copies == 1 ? " run repeats" : " runs repeat") << " the seed of another run (copies)\n";
        // Runs that repeat a seed repeat its trajectory too: this says more only when the
        // trajectories show copies that the seeds do not.
        if (c.trajectory_copies > c.copies)
            std::cerr << "garesult: setting \"" << reading::visible_text(c.settings) << "\": " << c.trajectory_copies
                      << (c.trajectory_copies == 1 ? " run repeats" : " runs repeat")
                      << " the trajectory of another run, distance for distance (copies)\n";
    }
    if (!o.check) {
        if (long_rows) {
            long_rows->finish();
        } else if (r.listing()) {
            r.writer().finish();
        } else {
            // Takes the whole list of files, including those that failed, because the experiments
            // were added under their index in it.
            std::vector<analysis::setting_summary> summaries =
                r.summaries().finish(files, *analysis::unit_named(o.unit));
            if (!o.report.empty()) {
                // The summaries move into the report's input, where write_report looks for them;
                // the local vector is not used after this.
                r.report().summaries = std::move(summaries);
                write_report(o, r.report(), capture ? &*capture : nullptr);
            } else if (o.ecdf) {
                show_chart(
                    image_path(o), image_kind_of(o), out,
                    [&](views::image_kind k) { return views::ecdf_script(summaries, k); },
                    [&](std::ostream& os) { views::draw_ecdf_text(os, summaries); });
            } else if (!o.response.empty()) {
                // Dereferenced without a test, so the response option must already name a known
                // parameter.
                const std::size_t p = *analysis::parameter_index(o.response);
                show_chart(
                    image_path(o), image_kind_of(o), out,
                    [&](views::image_kind k) { return views::response_script(summaries, p, k); },
                    [&](std::ostream& os) { views::draw_response_text(os, summaries, p); });
            } else if (o.compare) {
                views::print_comparisons(out, analysis::compare_settings(summaries), output_format(o),
                                            table_width(o));
            } else {
                views::print_summaries(out, summaries, output_format(o), table_width(o));
            }
        }
    }
    // Bad records alone change the status only in a check: with 3 of them and no other trouble, a
    // summary returns 0 and a check kPartly. Notices and copies never change it.
    if (troubles > 0) return kPartly;
    if (o.check && r.report().problem_count > 0) return kPartly;
    return 0;
}

}  // namespace garesult
