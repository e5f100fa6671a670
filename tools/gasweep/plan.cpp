#include "gasweep/plan.hpp"

#include <algorithm>
#include <fstream>
#include <iostream>
#include <sstream>

#include "records/lookup.hpp"
#include "sweep/folder.hpp"
#include "sweep/slurm_script.hpp"

namespace gasweep {

namespace fs = std::filesystem;
using namespace sweep;

std::string shown(const fs::path& p) { return printable(p.string()); }

std::string describe(const setting& s) {
    std::string text;
    for (std::size_t p = 0; p < 7; ++p)
        text += (p ? " " : "") + std::string(1, kParameterNames[p]) + "=" + printable(s[p]);
    return text;
}

int experiments_of(const setting& s) { return static_cast<int>(*gademo_integer(s[kExperimentsIndex])); }

std::string read_whole(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) throw usage_error("cannot read " + shown(p));
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The grid to work on: the command line's, or with --resume the one the folder holds
// (which the command line, when it names any parameter, must repeat).
std::vector<setting> settings_to_use(const options& o, bool holds_sweep) {
    const auto lists = parse_parameter_arguments(o.parameters);
    const bool any = std::any_of(lists.begin(), lists.end(), [](const auto& l) { return l.has_value(); });
    if (holds_sweep) {
        const fs::path file = fs::path(o.out) / kSettingsFile;
        std::vector<setting> stored;
        try {
            stored = parse_settings(read_whole(file));
        } catch (const usage_error& e) {
            throw usage_error(shown(file) + ": " + e.what());
        }
        if (o.collect && any) throw usage_error("--status takes the grid from " + shown(file) + ": name no parameter");
        if ((any || o.runs) && build_grid(lists, true, o.runs).settings() != stored)
            throw usage_error("these settings are not those of the sweep in " + shown(o.out) + " (" + shown(file) +
                              "); leave the parameters out to resume it as it is");
        return stored;
    }
    const grid g = build_grid(lists, o.yes, o.runs);
    for (const std::string& w : g.warnings) std::cerr << "gasweep: warning: " << w << '\n';
    return g.settings();
}

// Whether the folder holds a sweep; refuses one that holds results of something else,
// or that another gasweep works on (unless this one holds the lock).
bool check_folder(const options& o, bool locked) {
    const fs::path dir = o.out;
    if (o.out.empty()) throw usage_error("the sweep folder (-o) is empty");
    check_not_inside_sweep(dir);
    std::error_code error;
    const fs::file_status st = fs::status(dir, error);
    if (!fs::exists(st)) {
        if (o.collect) throw usage_error(shown(dir) + " does not exist");
        return false;
    }
    if (!fs::is_directory(st)) throw usage_error(shown(dir) + " is not a folder");
    check_writers(dir);
    check_writers(dir / kJobsFolder);
    if (!locked) {
        const folder_lock probe(dir);  // throws, naming the folder, while another holds it
    }
    // An empty jobs folder alone is what a start killed before settings.tsv left: no sweep.
    const fs::path jobs = dir / kJobsFolder;
    const bool left_by_a_start = !fs::exists(fs::symlink_status(dir / kSettingsFile, error)) &&
                                 fs::is_directory(fs::symlink_status(jobs, error)) && fs::is_empty(jobs, error);
    const bool holds_sweep = fs::exists(dir / kSettingsFile) || (fs::exists(jobs) && !left_by_a_start);
    if (holds_sweep && !fs::exists(dir / kSettingsFile))
        throw usage_error(shown(dir) + " holds a jobs folder but no " + kSettingsFile +
                          "; choose another folder with -o");
    if (holds_sweep && !o.resume && !o.collect)
        throw usage_error(shown(dir) +
                          " already holds a sweep: add --resume to finish it, or choose another folder with -o");
    if (!holds_sweep && o.collect) throw usage_error(shown(dir) + " holds no sweep (no " + kSettingsFile + ")");
    if (!holds_sweep && find_results_file(dir.c_str()))
        throw usage_error(shown(dir) + " holds a results file that is not a sweep's; choose another folder with -o");
    // Its array may still be running: a local resume would empty the folders of its tasks.
    if (holds_sweep && o.resume && !o.slurm && !o.local && !o.dry_run && fs::exists(dir / kSlurmScript))
        throw usage_error(shown(dir) + " holds a sweep written for Slurm: resume it with --resume --slurm -o " +
                          shell_path(o.out) + ", or, once its array job has ended, on this machine with "
                          "--resume --local -o " + shell_path(o.out));
    return holds_sweep;
}

fs::path job_folder(const options& o, unsigned long long job, std::size_t jobs) {
    return fs::path(o.out) / kJobsFolder / job_name(job, jobs);
}

bool job_done(const options& o, const std::vector<setting>& settings, unsigned long long job, const done_rule& rule,
              job_results* results, job_trajectories* lines, std::string* other_origin) {
    const std::string name = job_name(job, settings.size());
    job_results r = read_job_results(o.out, name, settings[job - 1], rule.trajectories);
    bool done = is_done(r, experiments_of(settings[job - 1]));
    if (rule.trajectories) {
        job_trajectories t = reading::read_job_trajectories(o.out, name, r);
        done = done && trajectories_done(t);
        if (rule.record) {
            const std::size_t j = job - 1;
            const std::uint64_t runs = static_cast<std::uint64_t>(experiments_of(settings[j]));
            const std::string other =
                reading::other_origin(t, job_seeds(*rule.record, rule.layout, j, 0, runs), rule.record->program);
            done = done && other.empty();
            if (other_origin) *other_origin = other;
        }
        if (lines) *lines = std::move(t);
    }
    if (results) *results = std::move(r);
    return done;
}

// The jobs to run: all of a new sweep; with --resume those whose folder does not hold
// their I experiments, each keeping the whole experiments it holds.
std::optional<job_to_run> job_to_resume(const options& o, const std::vector<setting>& settings, unsigned long long j,
                                        const done_rule& rule) {
    job_results r;
    job_trajectories t;
    std::string other;
    if (job_done(o, settings, j, rule, &r, &t, &other)) return std::nullopt;
    // Experiments of another origin are not the sweep's: the job starts again.
    if (!other.empty()) return job_to_run{j, 0, {}, false};
    job_to_run run{j, r.experiments, {}, false};
    // Lines beyond the experiments kept are cut with them; those of a job whose results
    // are whole go when its file is written again.
    if (rule.trajectories && r.experiments > 0) {
        run.remake = t.missing;
        run.rewrite =
            !t.missing.empty() || !t.file || (is_done(r, experiments_of(settings[j - 1])) && t.uncounted > 0);
    }
    return run;
}

std::vector<job_to_run> jobs_to_run(const options& o, const std::vector<setting>& settings, bool holds_sweep,
                                    const done_rule& rule) {
    std::vector<job_to_run> jobs;
    for (unsigned long long j = 1; j <= settings.size(); ++j)
        if (!holds_sweep) jobs.push_back({j, 0, {}, false});
        else if (std::optional<job_to_run> run = job_to_resume(o, settings, j, rule)) jobs.push_back(std::move(*run));
    return jobs;
}

// Trajectories are kept with --trajectories, and in a sweep resumed when any of its jobs
// kept them (gademo makes the file as it starts).
bool wants_trajectories(const options& o, bool holds_sweep, std::size_t jobs) {
    if (o.trajectories) return true;
    for (unsigned long long j = 1; holds_sweep && j <= jobs; ++j)
        if (fs::exists(job_folder(o, j, jobs) / kTrajectoriesFile)) return true;
    return false;
}

done_rule done_rule_of(const options& o, bool holds_sweep, const std::vector<setting>& grid,
                       const std::optional<sweep_record>& record, bool& trajectories) {
    // The record first: it spares a look into every job's folder.
    trajectories = (record && record->trajectories) || wants_trajectories(o, holds_sweep, grid.size());
    const bool checks = trajectories && record.has_value();
    return {checks, checks ? record : std::nullopt, layout_of(grid), ""};
}

std::vector<unsigned long long> numbers_of(const std::vector<job_to_run>& jobs) {
    std::vector<unsigned long long> numbers;
    for (const job_to_run& j : jobs) numbers.push_back(j.job);
    return numbers;
}

// The sweep-wide number (from 0) of each job's first experiment.
std::vector<std::uint64_t> first_experiments(const std::vector<setting>& settings) {
    std::vector<std::uint64_t> first;
    std::uint64_t x = 0;
    for (const setting& s : settings) {
        first.push_back(x);
        x += static_cast<std::uint64_t>(experiments_of(s));
    }
    first.push_back(x);
    return first;
}

// The seeds of a job's experiments from `from` (0: all of them), comma-separated.
std::string seed_list(const std::optional<sweep_record>& record, const stream_layout& layout, unsigned long long job,
                      int from) {
    if (!record) return "";
    const std::size_t j = job - 1;
    const std::uint64_t runs = (j + 1 < layout.first_in_sweep.size() ? layout.first_in_sweep[j + 1] : layout.experiments) -
                               layout.first_in_sweep[j];
    std::string list;
    const auto start = static_cast<std::uint64_t>(from);
    for (const std::uint32_t seed : job_seeds(*record, layout, j, start, runs - start))
        list += (list.empty() ? "" : ",") + std::to_string(seed);
    return list;
}

// The record of the seeds: the folder's, checked against its settings.tsv; for a new
// sweep the one --seed or the clock gives. A sweep made before seeds were recorded has
// none, and its jobs seed from the clock.
std::optional<sweep_record> seeds_to_use(const options& o, const std::vector<setting>& settings, bool holds_sweep) {
    std::optional<std::uint32_t> seed;
    if (o.seed) {
        seed = parse_seed(*o.seed);
        if (!seed)
            throw usage_error("--seed '" + printable(*o.seed) + "' is not a seed (a whole number 0..4294967295)");
    }
    // Every new sweep keeps its trajectories (--trajectories decides only whether the report
    // draws them), and expects each job, here or on a node, to be run by the gademo that came
    // with this gasweep, as that gademo names itself in every trajectory.
    if (!holds_sweep)
        return sweep_record{seed ? *seed : clock_base(), first_experiments(settings).back(), seed_scheme::per_setting,
                            true, o.trajectories, "gademo " GADEMO_VERSION};
    const fs::path file = fs::path(o.out) / kSweepFile;
    std::error_code error;
    if (!fs::exists(fs::symlink_status(file, error))) {
        if (seed)
            throw usage_error(shown(o.out) + " holds a sweep without recorded seeds (no " + kSweepFile +
                              "): leave --seed out");
        return std::nullopt;
    }
    sweep_record r;
    try {
        r = parse_sweep(read_whole(file), read_whole(fs::path(o.out) / kSettingsFile));
    } catch (const usage_error& e) {
        throw usage_error(shown(file) + ": " + e.what() +
                          "; this folder cannot be resumed, start the sweep again in another folder");
    }
    if (r.experiments != first_experiments(settings).back())
        throw usage_error(shown(file) + " does not count the experiments of " + shown(fs::path(o.out) / kSettingsFile));
    if (seed && *seed != r.base)
        throw usage_error("the sweep in " + shown(o.out) + " has the seed " + std::to_string(r.base) + ", not " +
                          *o.seed);
    return r;
}

std::string job_seeds_text(const sweep_record& record, const stream_layout& layout, unsigned long long job) {
    const std::size_t j = job - 1;
    const std::uint64_t runs = (j + 1 < layout.first_in_sweep.size() ? layout.first_in_sweep[j + 1] : layout.experiments) -
                               layout.first_in_sweep[j];
    return seeds_text(job_seeds(record, layout, j, 0, runs));
}

}  // namespace gasweep
