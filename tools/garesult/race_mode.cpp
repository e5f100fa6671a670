/*
 * Builds the report's race sections. Each input folder with a rules file goes through
 * race_section, which reads the rules, then the table, then the runs in the job folders, and has
 * the analysis compare them. A rules file or table that cannot be used ends that race with a
 * message, while a mismatch between table and runs is only reported and the section still appears.
 * The other inputs are not affected by either.
 */
#include "garesult/race_mode.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <sstream>

#include "analysis/race.hpp"
#include "reading/job_results.hpp"
#include "reading/race_files.hpp"
#include "reading/results_file.hpp"
#include "reading/visible.hpp"
#include "records/lookup.hpp"
#include "views/race_view.hpp"

namespace garesult {

namespace fs = std::filesystem;

namespace {

void say(const std::string& path, const std::string& message) {
    std::cerr << "garesult: " << reading::visible_text(path) << ": " << message << '\n';
}

// The runs of the race's jobs, folder by folder in the order of their names (a race's
// job folders are named so that they sort in job order).
std::vector<analysis::race_setting_runs> runs_of_race(const std::string& folder) {
    // Receives the experiments of one results file after another, so the runs of all the jobs end
    // up in a single collector.
    struct collect : reading::record_handler {
        analysis::race_run_collector runs;
        void on_experiment(const reading::experiment& e) override { runs.add(e); }
        void on_problem(const reading::problem&) override {}  // the reading of the inputs says them
    } c;
    std::vector<std::string> jobs;
    std::error_code error;
    // With the error code, a jobs folder that cannot be opened gives an empty loop instead of an
    // exception, and the race then has no runs. Links to folders are passed over.
    for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(folder) / reading::kJobsFolder, error))
        if (entry.is_directory(error) && !entry.is_symlink(error)) jobs.push_back(entry.path().string());
    // Directory order is arbitrary, and the runs must be added in job order.
    std::sort(jobs.begin(), jobs.end());
    // Whatever the reading writes here is dropped: nothing prints this stream.
    std::ostringstream waiting;
    for (const std::string& job : jobs) {
        const std::optional<std::string> name = find_results_file(job.c_str());
        // A job folder in which no results file is found adds no runs and is no error here.
        if (!name) continue;
        reading::record_scanner scanner(c);
        reading::read_results_file(job + "/" + *name, scanner, [](const std::string&, const std::string&) {}, waiting,
                                   [] { return true; });
    }
    return c.runs.take();
}

// The section of one race, none after saying why.
std::optional<std::string> race_section(const std::string& folder) {
    // Shared by the reading and the parsing of both files. An empty text after a failure is
    // reported as a missing file.
    std::string why;
    const std::optional<std::string> rules_text = reading::read_race_file(folder, reading::kRaceRulesName, why, 1 << 16);
    const std::optional<reading::race_rules> rules =
        rules_text ? reading::parse_race_rules(*rules_text, why) : std::nullopt;
    const std::string rules_path = (fs::path(folder) / reading::kRaceRulesName).string();
    if (!rules) {
        say(rules_path, (why.empty() ? std::string("is missing") : why) + "; the report shows no race");
        return std::nullopt;
    }
    const std::string table_path = (fs::path(folder) / reading::kRaceTableName).string();
    const std::optional<std::string> table = reading::read_race_file(folder, reading::kRaceTableName, why);
    const std::optional<std::vector<reading::race_row>> rows =
        table ? reading::parse_race_table(*table, why) : std::nullopt;
    if (!rows) {
        say(table_path, (why.empty() ? std::string("is missing") : why) + "; the report shows no race");
        return std::nullopt;
    }
    // The job folders are read only now, when both files have proved usable, because that is the
    // larger part of the work.
    const analysis::race_summary race = analysis::summarise_race(*rows, *rules, runs_of_race(folder));
    for (const analysis::race_round& r : race.rounds) {
        // Completeness is tested first, so a round with missing runs is reported as such and not
        // also as a disagreement.
        if (!r.complete)
            say(table_path, "round " + std::to_string(r.round) + " gives its settings more runs than the folder holds");
        else if (!r.agrees)
            say(table_path, "the runs in the folder do not give the drops of round " + std::to_string(r.round));
    }
    return views::race_section_html(folder, race);
}

}  // namespace

std::vector<std::string> race_sections(const std::vector<std::string>& inputs) {
    std::vector<std::string> sections;
    for (const std::string& input : inputs) {
        struct stat st {};
        // Inputs that are not folders, or cannot be looked at, are passed over without a message,
        // as are folders without a rules file.
        if (::stat(input.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
        // lstat looks at the entry itself, so a rules file that is a link to nothing still counts
        // as present and goes on to race_section.
        if (::lstat((fs::path(input) / reading::kRaceRulesName).c_str(), &st) != 0) continue;
        if (std::optional<std::string> section = race_section(input)) sections.push_back(std::move(*section));
    }
    return sections;
}

}  // namespace garesult
