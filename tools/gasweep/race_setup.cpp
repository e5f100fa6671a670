/*
 * Builds the description of a race, from the command line or from its folder, and answers what its
 * progress and closing words need. Both ways of building fill the settings and rules first and end
 * in complete, which derives the parameter texts, the job grid and the stream layout. Replaying
 * race.tsv then takes the texts and rules, and reading the runs takes the grid and layout.
 * Settings are known by their index in the grid's order, so a race, its progress and its index
 * lists must belong together. What the user or the folder gets wrong is thrown as usage_error.
 */
#include "gasweep/race_setup.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <map>

#include "gasweep/plan.hpp"
#include "reading/count_text.hpp"
#include "sweep/folder.hpp"

namespace gasweep {

namespace fs = std::filesystem;
using namespace sweep;

namespace {

// The parameter text of each setting; refuses a setting that gademo cannot run and two
// that the records cannot tell apart (gademo writes both the same).
std::vector<std::string> texts_of(const std::vector<setting>& settings) {
    std::vector<std::string> texts;
    // Maps each text to the index of the setting that had it first, so that a refusal can name
    // both settings.
    std::map<std::string, std::size_t> seen;
    for (std::size_t i = 0; i < settings.size(); ++i) {
        std::string name;
        for (std::size_t p = 0; p < kExperimentsIndex; ++p)
            name += (p ? " " : "") + std::string(1, kParameterNames[p]) + "=" + printable(settings[i][p]);
        const std::optional<std::string> text = expected_settings_text(settings[i]);
        if (!text) throw usage_error("gademo cannot run " + name + " (a value beyond what it can store)");
        // On a duplicate try_emplace leaves the entry as it was, so at->second is the earlier
        // setting and i the later one.
        const auto [at, added] = seen.try_emplace(*text, i);
        if (!added) {
            std::string other;
            for (std::size_t p = 0; p < kExperimentsIndex; ++p)
                other += (p ? " " : "") + std::string(1, kParameterNames[p]) + "=" + printable(settings[at->second][p]);
            throw usage_error(other + " and " + name + " are the same setting in the results files (both \"" +
                              *text + "\"); a race cannot tell their runs apart");
        }
        // One text per setting, in the same order: texts[i] belongs to settings[i].
        texts.push_back(*text);
    }
    return texts;
}

// The values K to T of each setting, for comparing grids whatever their I.
std::vector<std::array<std::string, kExperimentsIndex>> values_of(const std::vector<setting>& settings) {
    std::vector<std::array<std::string, kExperimentsIndex>> values;
    for (const setting& s : settings) {
        std::array<std::string, kExperimentsIndex> v;
        std::copy(s.begin(), s.begin() + kExperimentsIndex, v.begin());
        values.push_back(v);
    }
    return values;
}

std::string setting_name(const setting& s) {
    std::string name;
    for (std::size_t p = 0; p < kExperimentsIndex; ++p)
        name += (p ? " " : "") + std::string(1, kParameterNames[p]) + "=" + printable(s[p]);
    return name;
}

// The settings of the command line's grid (I refused: the race gives each its runs).
std::vector<setting> settings_of_command_line(const options& o) {
    const auto lists = parse_parameter_arguments(o.parameters);
    if (lists[kExperimentsIndex])
        throw usage_error("a race gives each setting its runs: leave I out (--max-runs bounds them)");
    const grid g = build_grid(lists, o.yes);
    for (const std::string& w : g.warnings) std::cerr << "gasweep: warning: " << w << '\n';
    return g.settings();
}

// The most runs of a race over the settings: --max-runs, each setting's streams holding
// that many apart, or by default as many as the closest of them holds.
std::uint64_t most_runs(const options& o, const std::vector<setting>& settings) {
    // Every setting gets the same bound, so the tightest one decides. With limits of 500 and 300
    // (both below kMostRuns) the default is 300, and --max-runs 400 is refused at the second
    // setting.
    std::uint64_t fewest = kMostRuns;
    for (const setting& s : settings) {
        const std::uint64_t limit = stream_limit(s);
        if (o.max_runs && *o.max_runs > limit)
            throw usage_error("--max-runs " + std::to_string(*o.max_runs) + " is more than the random source's cycle " +
                              "holds apart for " + setting_name(s) + ": one of its runs can make up to " +
                              reading::thousands(most_draws(gademo_integer(s[0]).value_or(1), gademo_integer(s[2]).value_or(1))) +
                              " draws, so at most " + reading::thousands(limit) + " of its runs share no draw");
        fewest = std::min(fewest, limit);
    }
    return o.max_runs ? *o.max_runs : fewest;
}

// An absent option gives no ratio; a text that is there but does not parse throws. The rules read
// from a folder pass through here too.
std::optional<double> within_of(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    const std::optional<double> v = reading::parse_within(*text);
    if (!v)
        throw usage_error("--within '" + printable(*text) +
                          "' is not a ratio above 1 (a decimal number such as 1.05, no sign or exponent)");
    return v;
}

// Needs settings and every rule filled in: the grid is made from both, and the layout from the
// grid. The texts come first, so settings that cannot race are refused before a grid is made.
void complete(race_setup& r) {
    r.texts = texts_of(r.settings);
    r.grid = race_grid(r.settings, r.rules);
    r.layout = layout_of(r.grid);
}

}  // namespace

bool holds_race(const options& o) {
    // With an error code the check does not throw on a file system error, and symlink_status does
    // not follow links, so a dangling link of that name still counts.
    std::error_code error;
    return fs::exists(fs::symlink_status(fs::path(o.out) / reading::kRaceRulesName, error));
}

race_setup race_of_command_line(const options& o) {
    race_setup r;
    r.settings = settings_of_command_line(o);
    if (r.settings.size() < 2) throw usage_error("a race needs at least two settings; this grid has one");
    r.within = within_of(o.within);
    r.rules.max_runs = most_runs(o, r.settings);
    r.rules.round_runs = kRaceRoundRuns;
    r.rules.least_runs = kRaceLeastRuns;
    r.rules.job_runs = kRaceJobRuns;
    // The text is kept as typed beside the parsed number, because the messages and the closing
    // line print it back.
    r.rules.within = o.within;
    // Rounds up, so that a last job only partly needed still counts. With jobs of 10 runs, say, 25
    // runs take (25 + 9) / 10 = 3 jobs for each setting, and 4 settings take 12.
    const std::uint64_t jobs = (r.rules.max_runs + kRaceJobRuns - 1) / kRaceJobRuns * r.settings.size();
    if (jobs > kMaximumJobs)
        throw usage_error("a race of " + std::to_string(r.settings.size()) + " settings at up to " +
                          std::to_string(r.rules.max_runs) + " runs each takes " + std::to_string(jobs) +
                          " jobs, more than a sweep may have (" + std::to_string(kMaximumJobs) +
                          "); give fewer settings or a lower --max-runs");
    complete(r);
    return r;
}

race_setup race_of_folder(const options& o) {
    race_setup r;
    const fs::path rules_file = fs::path(o.out) / reading::kRaceRulesName;
    std::string why;
    // No text and an empty why means that the file is not there; otherwise why holds what is wrong
    // with it, from the reading or the parsing.
    const std::optional<std::string> text = reading::read_race_file(o.out, reading::kRaceRulesName, why, 1 << 16);
    std::optional<reading::race_rules> rules = text ? reading::parse_race_rules(*text, why) : std::nullopt;
    if (!rules)
        throw usage_error(shown(rules_file) + " " + (why.empty() ? "is missing" : why) +
                          "; this race cannot be resumed, start it again in another folder");
    r.rules = *rules;
    const fs::path settings_file = fs::path(o.out) / kSettingsFile;
    try {
        // The rules must be read before this: race_settings needs them to get the race's settings
        // from those of the file. Its errors are caught to name both files, since the two have to
        // agree.
        r.settings = race_settings(parse_settings(read_whole(settings_file)), r.rules);
    } catch (const usage_error& e) {
        throw usage_error(shown(settings_file) + ": " + e.what() + ", as " + shown(rules_file) + " says");
    }
    r.within = within_of(r.rules.within);
    const auto lists = parse_parameter_arguments(o.parameters);
    // Naming no parameter takes the race as the folder has it. Naming even one means that the
    // whole grid is built from the command line and compared.
    if (std::any_of(lists.begin(), lists.end(), [](const auto& l) { return l.has_value(); })) {
        if (o.collect) throw usage_error("--status takes the race from " + shown(settings_file) + ": name no parameter");
        // Vectors are compared, so the settings must match in number and order as well as in
        // value.
        if (values_of(settings_of_command_line(o)) != values_of(r.settings))
            throw usage_error("these settings are not those of the race in " + shown(o.out) + " (" +
                              shown(settings_file) + "); leave the parameters out to resume it as it is");
    }
    if (o.max_runs && *o.max_runs != r.rules.max_runs)
        throw usage_error("the race in " + shown(o.out) + " runs each setting at most " +
                          std::to_string(r.rules.max_runs) + " times, not " + std::to_string(*o.max_runs));
    // Compares the parsed numbers, so 1.05 and 1.050 agree. The test of r.within comes first
    // because a race without a ratio has nothing to dereference.
    if (o.within && (!r.within || *within_of(o.within) != *r.within))
        throw usage_error("the race in " + shown(o.out) + " " +
                          (r.within ? "ends within " + *r.rules.within : std::string("has no --within")) +
                          ", not " + printable(*o.within));
    complete(r);
    return r;
}

sweep::race_progress race_so_far(const options& o, const race_setup& race) {
    const fs::path file = fs::path(o.out) / reading::kRaceTableName;
    std::string why;
    const std::optional<std::string> text = reading::read_race_file(o.out, reading::kRaceTableName, why);
    // A missing file leaves why empty and is no error: the race then stands before its first
    // round. A file that is there but cannot be read is refused.
    if (!text && !why.empty())
        throw usage_error(shown(file) + " " + why + "; remove it to make it again from the jobs' results");
    std::vector<reading::race_row> rows;
    if (text) {
        std::optional<std::vector<reading::race_row>> parsed = reading::parse_race_table(*text, why);
        if (!parsed) throw usage_error(shown(file) + ": " + why + "; remove it to make it again from the jobs' results");
        rows = std::move(*parsed);
    }
    try {
        // Called even with no rows, so a new race gets its starting state from the same code as a
        // resumed one.
        return replay_race(rows, race.texts, race.rules);
    } catch (const usage_error& e) {
        throw usage_error(shown(file) + " does not follow the race's plan: " + e.what() +
                          "; remove it to make it again from the jobs' results");
    }
}

std::vector<std::size_t> settings_in(const sweep::race_progress& p) {
    std::vector<std::size_t> in;
    // Goes up by index, so the result is in grid order; callers take its front as the one that
    // stands for all the settings left.
    for (std::size_t s = 0; s < p.states.size(); ++s)
        if (p.states[s] != reading::race_state::out) in.push_back(s);
    return in;
}

std::vector<sweep::race_runs> runs_of(const options& o, const race_setup& race, const std::vector<std::size_t>& in,
                                      std::uint64_t runs) {
    std::vector<sweep::race_runs> found;
    // One entry per index, so found[i] holds the runs of in[i]. jobs_for_runs turns the number of
    // runs into the jobs to read.
    for (const std::size_t s : in) found.push_back(read_race_runs(o.out, race.grid, jobs_for_runs(race.layout, s, runs, race.rules)));
    return found;
}

std::string short_name(const race_setup& race, std::size_t index) {
    std::string name;
    for (std::size_t p = 0; p < kExperimentsIndex; ++p) {
        // Comparing with the first setting is enough: if no setting differs from it, all are
        // equal. For K=300 M=0.5 and K=500 M=0.5 the names are "K=300" and "K=500".
        const bool varies = std::any_of(race.settings.begin(), race.settings.end(),
                                        [&](const setting& s) { return s[p] != race.settings[0][p]; });
        if (varies) name += (name.empty() ? "" : " ") + std::string(1, kParameterNames[p]) + "=" + printable(race.settings[index][p]);
    }
    return name;
}

std::vector<std::size_t> settings_of_last_round(const sweep::race_progress& p) {
    std::vector<std::size_t> in = settings_in(p), last;
    if (in.empty()) return last;
    // The settings still in have run equally often, and one dropped in an earlier round has fewer
    // runs. With runs of 60, 40 and 60, the first still in and the others out, the result is
    // settings 0 and 2.
    for (std::size_t s = 0; s < p.runs.size(); ++s)
        if (p.runs[s] == p.runs[in.front()]) last.push_back(s);
    return last;
}

std::string closing_line(const race_setup& race, const sweep::race_progress& p, const statistics::round_verdict& final,
                         const std::vector<std::size_t>& last) {
    const std::vector<std::size_t> left = settings_in(p);
    // The settings left share one number of runs, so the first speaks for them all.
    const std::uint64_t each = left.empty() ? 0 : p.runs[left.front()];
    std::string line = "race over after " + std::to_string(p.rounds) + (p.rounds == 1 ? " round: " : " rounds: ");
    if (left.size() == 1) {
        line += short_name(race, left.front()) + " is the best";
    } else {
        line += std::to_string(left.size()) + " settings left";
        // The ratio is dereferenced unchecked: final.within may be true only for a race whose
        // rules hold one.
        line += final.within ? " within " + *race.rules.within + " of the best" : ", each at its most runs";
        // The best first when the verdict knows one, then by ert.
        bool first = true;
        // j.index is a position in last, not in the race's settings, so last must be the very
        // list, in the same order, that the verdict was made on. Its rows can include settings
        // that the round dropped, which are skipped.
        for (const statistics::judged_setting& j : final.verdict.rows) {
            if (p.states[last[j.index]] == reading::race_state::out) continue;
            line += (first ? ": " : ", ") + short_name(race, last[j.index]);
            if (first && final.verdict.has_best) line += " (best)";
            first = false;
        }
    }
    // Compares what was spent with giving every setting the runs that the last ones reached: 10
    // settings in a race that ended at 200 runs each would take 10 * 200 = 2000.
    line += "; " + reading::thousands(p.spent()) + " runs spent, where the full grid of the " +
            std::to_string(race.settings.size()) + " settings at the " + reading::thousands(each) +
            " runs each that the race ended with takes " + reading::thousands(each * race.settings.size());
    return line;
}

}  // namespace gasweep
