// gasweep: runs gademo over a grid of settings, one job per setting in a folder of its
// own, through GNU parallel on this machine's cores or on other machines, or writes a
// Slurm array job; then reports the jobs that are not done.
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>

#include <CLI/CLI.hpp>

#include "reading/sweep_places.hpp"
#include "sweep/folder.hpp"
#include "sweep/grid.hpp"
#include "sweep/progress.hpp"
#include "sweep/runner.hpp"
#include "sweep/seeds.hpp"
#include "sweep/slurm_script.hpp"
#include "records/lookup.hpp"
#include "records/record.hpp"

namespace {

namespace fs = std::filesystem;
using namespace sweep;

constexpr int kNotDone = 1;
constexpr int kTrouble = 2;

// Set once the first job may have started: a failure before is a failure to start (2).
bool jobs_may_run = false;

struct options {
    std::vector<std::string> parameters;
    std::string out = "sweep";
    std::optional<int> jobs;
    std::optional<std::string> sshloginfile;
    std::optional<std::string> seed;
    std::optional<unsigned long long> runs;
    bool resume = false, slurm = false, dry_run = false, keep_logs = false, yes = false, collect = false;
    bool trajectories = false;
    bool local = false;  // --local: resume a Slurm sweep on this machine
};

// Set once settings.tsv of the sweep exists: a start that fails after it leaves a folder
// that --resume completes.
bool resumable = false;

std::string shown(const fs::path& p) { return printable(p.string()); }

std::string describe(const setting& s) {
    std::string text;
    for (std::size_t p = 0; p < 7; ++p) text += (p ? " " : "") + std::string(1, kParameterNames[p]) + "=" + printable(s[p]);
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
bool check_folder(const options& o, bool locked = false) {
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
        throw usage_error(shown(dir) + " holds a jobs folder but no " + kSettingsFile + "; choose another folder with -o");
    if (holds_sweep && !o.resume && !o.collect)
        throw usage_error(shown(dir) + " already holds a sweep: add --resume to finish it, or choose another folder with -o");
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

// A job of this run: its number (from 1) and the experiments its folder keeps.
struct job_to_run {
    unsigned long long job = 0;
    int kept = 0;
};

// The jobs to run: all of a new sweep; with --resume those whose folder does not hold
// their I experiments, each keeping the whole experiments it holds.
std::vector<job_to_run> jobs_to_run(const options& o, const std::vector<setting>& settings, bool holds_sweep) {
    std::vector<job_to_run> jobs;
    for (unsigned long long j = 1; j <= settings.size(); ++j)
        if (!holds_sweep) {
            jobs.push_back({j, 0});
        } else {
            const int experiments = experiments_of(settings[j - 1]);
            const job_results r = read_job_results(o.out, job_name(j, settings.size()), settings[j - 1]);
            if (!is_done(r, experiments)) jobs.push_back({j, r.experiments});
        }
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
std::string seed_list(const std::optional<sweep_record>& record, const std::vector<std::uint64_t>& first,
                      unsigned long long job, int from) {
    if (!record) return "";
    std::string list;
    const std::uint64_t start = first[job - 1] + static_cast<std::uint64_t>(from);
    for (const std::uint32_t seed : seeds_of(*record, start, first[job] - start))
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
        if (!seed) throw usage_error("--seed '" + printable(*o.seed) + "' is not a seed (a whole number 0..4294967295)");
    }
    if (!holds_sweep) return sweep_record{seed ? *seed : clock_base(), first_experiments(settings).back()};
    const fs::path file = fs::path(o.out) / kSweepFile;
    std::error_code error;
    if (!fs::exists(fs::symlink_status(file, error))) {
        if (seed) throw usage_error(shown(o.out) + " holds a sweep without recorded seeds (no " + kSweepFile + "): leave --seed out");
        return std::nullopt;
    }
    sweep_record r;
    try {
        r = parse_sweep(read_whole(file), read_whole(fs::path(o.out) / kSettingsFile));
    } catch (const usage_error& e) {
        throw usage_error(shown(file) + ": " + e.what() + "; this folder cannot be resumed, start the sweep again in another folder");
    }
    if (r.experiments != first_experiments(settings).back())
        throw usage_error(shown(file) + " does not count the experiments of " + shown(fs::path(o.out) / kSettingsFile));
    if (seed && *seed != r.base)
        throw usage_error("the sweep in " + shown(o.out) + " has the seed " + std::to_string(r.base) + ", not " + *o.seed);
    return r;
}

void print_dry_run(const options& o, const std::vector<setting>& settings, const std::vector<job_to_run>& jobs,
                   const std::optional<sweep_record>& record, bool trajectories) {
    const std::vector<std::uint64_t> first = first_experiments(settings);
    for (const job_to_run& j : jobs) {
        std::cout << kJobsFolder << '/' << job_name(j.job, settings.size()) << ": ";
        if (record) std::cout << "GADEMO_SEEDS=" << seed_list(record, first, j.job, j.kept) << ' ';
        if (trajectories) std::cout << "GADEMO_TRAJECTORIES=" << kTrajectoriesFile << ' ';
        std::cout << "gademo";
        setting s = settings[j.job - 1];
        s[kExperimentsIndex] = std::to_string(experiments_of(s) - j.kept);
        for (const std::string& v : s) std::cout << ' ' << shell_word(v);
        std::cout << '\n';
    }
    std::cout << jobs.size() << " of " << settings.size() << " jobs would run in " << shown(o.out);
    if (record) std::cout << " (seed " << record->base << ")";
    std::cout << '\n';
}

std::string job_seeds_text(const sweep_record& record, const std::vector<std::uint64_t>& first, unsigned long long job) {
    return seeds_text(seeds_of(record, first[job - 1], first[job] - first[job - 1]));
}

// A done job whose seeds.tsv is missing or not its own gets it again, so that the
// reader names every run's seed. (Done jobs are real folders: the done rule says so.)
void restore_seeds_of_done_jobs(const options& o, const std::vector<setting>& settings,
                                const std::vector<job_to_run>& to_run, const sweep_record& record) {
    const std::vector<std::uint64_t> first = first_experiments(settings);
    std::size_t next = 0;
    for (unsigned long long j = 1; j <= settings.size(); ++j) {
        if (next < to_run.size() && to_run[next].job == j) {
            ++next;
            continue;
        }
        const fs::path file = job_folder(o, j, settings.size()) / kSeedsFile;
        const std::string wanted = job_seeds_text(record, first, j);
        std::string why;
        if (reading::read_seeds_file(file.string(), why) == wanted) continue;
        try {
            replace_file(file, wanted);
        } catch (const std::system_error& e) {
            std::cerr << "gasweep: warning: " << e.what() << "; the reader will not know the seeds of job "
                      << job_name(j, settings.size()) << '\n';
        }
    }
}

// Creates the folder of a new sweep with its settings and seeds, or makes the folders
// of the jobs that start again hold only the experiments they keep; each job to run
// gets its seeds.tsv.
// sweep.tsv and then settings.tsv come first, whole or not at all: without settings.tsv
// the folder holds nothing (and a folder made for the sweep is removed again), with it
// --resume completes it. A stop signal ends the start between two job folders (status
// 128 + its number).
struct stopped_while_starting {
    int signal;
};

void prepare_folder(const options& o, const std::vector<setting>& settings, std::vector<job_to_run>& jobs,
                    bool holds_sweep, bool made_folder, const std::optional<sweep_record>& record) {
    const fs::path dir = o.out;
    if (!holds_sweep) {
        try {
            if (const int s = stop_requested()) throw stopped_while_starting{s};
            const std::string text = settings_text(settings);
            replace_file(dir / kSweepFile, sweep_text(*record, text));
            replace_file(dir / kSettingsFile, text);
        } catch (...) {
            ::unlink((dir / kSweepFile).c_str());
            if (made_folder) {
                ::unlink((dir / kJobLog).c_str());
                ::rmdir(dir.c_str());
            }
            throw;
        }
        resumable = true;
        make_folder(dir / kJobsFolder);
    }
    resumable = true;
    std::size_t made = 0;
    const std::vector<std::uint64_t> first = first_experiments(settings);
    for (job_to_run& j : jobs) {
        if (++made % 64 == 0)
            if (const int s = stop_requested()) throw stopped_while_starting{s};
        const fs::path folder = job_folder(o, j.job, settings.size());
        const job_results r = j.kept > 0 ? read_job_results(dir, job_name(j.job, settings.size()), settings[j.job - 1], true)
                                         : job_results{};
        j.kept = r.experiments;
        keep_experiments(folder, r.kept);
        if (record) write_new_file(folder / kSeedsFile, job_seeds_text(*record, first, j.job));
    }
    if (const int s = stop_requested()) throw stopped_while_starting{s};
    if (holds_sweep && record) restore_seeds_of_done_jobs(o, settings, jobs, *record);
}

// Why a job is not done.
std::string not_done_text(const job_results& r, int experiments) {
    std::string text = "its results file holds " + std::to_string(r.experiments) + " of its " + std::to_string(experiments) +
                       " experiments";
    if (!r.trouble.empty()) text += " (" + r.trouble + ")";
    return text;
}

std::string how_it_ended(const job_end& e, const job_results& r, int experiments) {
    if (!e.started) return "did not run to its end";
    if (e.signal != 0) return "was killed by signal " + std::to_string(e.signal) + " (" + strsignal(e.signal) + ")";
    if (e.exit_status == 127) return "failed: exit status 127 (gademo not found there?)";
    if (e.exit_status != 0) return "failed: exit status " + std::to_string(e.exit_status);
    return "ended, but " + not_done_text(r, experiments);
}

// What each job's folder holds of its results, and how many jobs are done.
std::size_t read_results(const options& o, const std::vector<setting>& settings, std::vector<job_results>& results) {
    std::size_t done = 0;
    results.clear();
    for (unsigned long long j = 1; j <= settings.size(); ++j) {
        const int experiments = experiments_of(settings[j - 1]);
        results.push_back(read_job_results(o.out, job_name(j, settings.size()), settings[j - 1]));
        if (is_done(results.back(), experiments)) ++done;
    }
    return done;
}

// Reports the jobs of this run that are not done and gives the exit status. Without an
// outcome (--status, --slurm with nothing to run) every job not done is reported.
constexpr std::size_t kListedJobs = 10;

// The command that finishes the sweep: a sweep written for Slurm gets its script again.
std::string resume_hint(const options& o) {
    std::error_code error;
    if (fs::exists(fs::symlink_status(fs::path(o.out) / kSlurmScript, error)))
        return "write the Slurm array for the jobs that are not done with: gasweep --slurm --resume -o " +
               shell_path(o.out);
    return "run again with --resume -o " + shell_path(o.out) + " to run the jobs that are not done";
}

// --status: at most ten jobs that are not done, then the counts of jobs and experiments.
void print_status(const std::vector<setting>& settings, const std::vector<job_results>& results) {
    std::size_t done = 0, partial = 0, missing = 0, listed = 0;
    std::uint64_t experiments_done = 0, experiments = 0;
    for (unsigned long long j = 1; j <= settings.size(); ++j) {
        const int wanted = experiments_of(settings[j - 1]);
        const job_results& r = results[j - 1];
        experiments += static_cast<std::uint64_t>(wanted);
        experiments_done += static_cast<std::uint64_t>(r.experiments);
        if (is_done(r, wanted)) {
            ++done;
            continue;
        }
        ++(r.experiments > 0 ? partial : missing);
        if (++listed <= kListedJobs)
            std::cerr << "gasweep: job " << job_name(j, settings.size()) << " (" << describe(settings[j - 1])
                      << ") is not done: " << not_done_text(r, wanted) << '\n';
    }
    if (listed > kListedJobs) std::cerr << "gasweep: and " << listed - kListedJobs << " more jobs not done\n";
    std::cerr << "gasweep: jobs: " << done << " done, " << partial << " partial, " << missing << " missing; experiments: "
              << experiments_done << " of " << experiments << " done\n";
}

int finish(const options& o, const std::vector<setting>& settings, const std::vector<unsigned long long>& ran,
           const run_outcome* outcome) {
    const bool none_started = outcome && std::none_of(outcome->ends.begin(), outcome->ends.end(),
                                                      [](const job_end& e) { return e.started; });
    if (none_started && !ran.empty() && outcome->interrupted_by == 0 && outcome->parallel_status != 0) {
        const fs::path parallel = gnu_parallel();
        if (!is_gnu_parallel(parallel))
            throw usage_error(shown(parallel) + " is not GNU parallel, which gasweep needs: install the Debian package "
                              "parallel (no job ran)");
    }
    std::vector<job_results> results;
    const std::size_t done = read_results(o, settings, results);
    std::size_t unfinished = 0;
    for (unsigned long long j = 1; j <= settings.size(); ++j) {
        const int experiments = experiments_of(settings[j - 1]);
        const job_results& r = results[j - 1];
        if (is_done(r, experiments)) continue;
        if (!outcome) continue;
        const std::string job = "gasweep: job " + job_name(j, settings.size()) + " (" + describe(settings[j - 1]) + ") ";
        const auto at = std::find(ran.begin(), ran.end(), j);
        if (at == ran.end()) continue;
        const job_end& e = outcome->ends[static_cast<std::size_t>(at - ran.begin())];
        if (e.started) std::cerr << job << how_it_ended(e, r, experiments) << '\n';
        else ++unfinished;
    }
    if (unfinished > 0)
        std::cerr << "gasweep: " << unfinished << (unfinished == 1 ? " job" : " jobs") << " did not run to the end\n";
    if (!outcome && done < settings.size()) print_status(settings, results);

    std::cout << done << " of " << settings.size() << " jobs done; their results are in "
              << shell_path((fs::path(o.out) / kJobsFolder).string()) << "; see them with: garesult --summary "
              << shell_path(o.out) << '\n';
    if (done < settings.size()) std::cerr << "gasweep: " << resume_hint(o) << '\n';
    if (outcome && outcome->interrupted_by != 0) return 128 + outcome->interrupted_by;
    return done == settings.size() ? 0 : kNotDone;
}

int run(const options& o) {
    hold_stop_signals();
    const bool holds_sweep = check_folder(o);
    const std::vector<setting> settings = settings_to_use(o, holds_sweep);
    const std::optional<sweep_record> record = seeds_to_use(o, settings, holds_sweep);
    check_value_lengths(settings);
    if (o.dry_run) {
        const std::vector<job_to_run> jobs = jobs_to_run(o, settings, holds_sweep);
        const bool trajectories = wants_trajectories(o, holds_sweep, settings.size());
        if (o.slurm) std::cout << slurm_script(numbers_of(jobs), settings.size(), o.jobs, o.keep_logs, trajectories);
        else print_dry_run(o, settings, jobs, record, trajectories);
        return 0;
    }
    run_request request;
    if (!o.slurm && !o.collect) {
        gnu_parallel();
        try {
            request.gademo = local_gademo();
        } catch (const usage_error&) {
            if (!o.sshloginfile) throw;
            request.gademo = "gademo";  // only a ':' line of the login file would need it
        }
    }
    const bool made_folder = !fs::exists(fs::symlink_status(o.out));
    make_folder(o.out);
    const folder_lock lock(o.out);
    // Another gasweep may have made or finished a sweep here since the first look.
    if (check_folder(o, true) != holds_sweep) throw usage_error(shown(o.out) + " changed while gasweep started; run it again");
    request.parallel = o.slurm || o.collect ? fs::path() : gnu_parallel();
    if (o.collect) return finish(o, settings, {}, nullptr);
    std::vector<job_to_run> jobs = jobs_to_run(o, settings, holds_sweep);
    const bool trajectories = wants_trajectories(o, holds_sweep, settings.size());
    if (!o.slurm && !jobs.empty()) prepare_job_log(o.out);
    try {
        prepare_folder(o, settings, jobs, holds_sweep, made_folder, record);
    } catch (const stopped_while_starting& stop) {
        std::cerr << "gasweep: stopped by signal " << stop.signal << " (" << strsignal(stop.signal)
                  << ") before any job started";
        if (resumable) std::cerr << "; run again with --resume -o " << shell_path(o.out) << " to run the sweep";
        std::cerr << '\n';
        return 128 + stop.signal;
    }

    if (o.slurm) {
        const fs::path script = fs::path(o.out) / kSlurmScript;
        if (jobs.empty()) {
            std::cerr << "gasweep: every job of " << shown(o.out) << " is done; nothing to submit\n";
            return finish(o, settings, {}, nullptr);
        }
        replace_file(script, slurm_script(numbers_of(jobs), settings.size(), o.jobs, o.keep_logs, trajectories));
        std::cout << "sbatch --chdir=" << shell_path(o.out) << ' '
                  << shell_path(script.string()) << '\n';
        std::cerr << "gasweep: wrote " << shown(script) << " (" << jobs.size()
                  << " array tasks); once they have ended, check them with: gasweep --status -o "
                  << shell_path(o.out) << '\n';
        return 0;
    }

    request.folder = o.out;
    request.jobs = numbers_of(jobs);
    request.settings = settings;
    request.slots = o.jobs;
    if (o.sshloginfile) request.sshloginfile = fs::path(*o.sshloginfile);
    request.keep_logs = o.keep_logs;
    request.trajectories = trajectories;
    const std::vector<std::uint64_t> first = first_experiments(settings);
    std::vector<progress_job> shown_jobs;
    std::uint64_t to_run = 0;
    for (const job_to_run& j : jobs) {
        const int remaining = experiments_of(settings[j.job - 1]) - j.kept;
        request.remaining.push_back(remaining);
        request.seeds.push_back(seed_list(record, first, j.job, j.kept));
        shown_jobs.push_back({job_name(j.job, settings.size()), j.kept, remaining});
        to_run += static_cast<std::uint64_t>(remaining);
    }
    std::optional<progress_line> progress;
    if (::isatty(STDERR_FILENO) == 1) {
        const long cores = ::sysconf(_SC_NPROCESSORS_ONLN);
        progress.emplace(o.out, std::move(shown_jobs), first.back() - to_run, first.back(),
                         static_cast<std::size_t>(o.jobs ? *o.jobs : std::max(1L, cores)));
        request.on_tick = [&] { progress->update(); };
    }
    jobs_may_run = true;
    const run_outcome outcome = jobs.empty() ? run_outcome{} : run_jobs(request);
    if (progress) progress->clear();
    return finish(o, settings, request.jobs, &outcome);
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{
        "Runs gademo once per setting of a grid of parameters, each job in a folder of its own, through GNU "
        "parallel on the cores of this machine or on other machines, or writes a Slurm array job for them. "
        "LIST is comma-separated values (K=10,100,1000) or ranges FROM:TO:STEP (M=0.5:0.95:0.05). A parameter "
        "left out takes the value K=100 G=3.14159 E=100 M=0.9 C=0.5 T=0.95 I=10.",
        "gasweep"};
    app.footer(
        "Local jobs run $GASWEEP_GADEMO, else the gademo beside gasweep, else gademo on PATH; other machines and\n"
        "Slurm nodes run gademo from their PATH.\n"
        "Exit status: 0 every job done; 1 a job failed or did not run; 2 bad command line or folder, nothing run.");
    options o;
    app.add_option("PARAMETERS", o.parameters, "K=LIST G=LIST E=LIST M=LIST C=LIST T=LIST I=N")
        ->type_name("NAME=LIST");
    app.add_option("-o,--out", o.out, "Sweep folder (default: sweep)")->type_name("DIR");
    app.add_option("-j,--jobs", o.jobs, "Jobs at once (default: one per core); with --slurm, array tasks at once")
        ->type_name("N")
        ->check(CLI::Range(1, 100000));
    CLI::Option* slf = app.add_option("--sshloginfile", o.sshloginfile, "Run on the machines listed in FILE (GNU parallel's format)")
                           ->type_name("FILE")
                           ->check(CLI::Validator(
                               [](const std::string& file) {
                                   // parallel reads it more than once: a pipe or a device would not do.
                                   struct stat st {};
                                   if (::stat(file.c_str(), &st) != 0) return file + " does not exist";
                                   return S_ISREG(st.st_mode) ? std::string() : file + " is not a regular file";
                               },
                               "FILE"));
    app.add_flag("--resume", o.resume, "Finish the sweep in DIR: run only the experiments that are not done");
    app.add_option("--seed", o.seed, "Base of the experiments' seeds (0..4294967295; default: from the clock)")
        ->type_name("S");
    app.add_option("--runs", o.runs, "N experiments of each setting (1..100000), in jobs of at most 100; excludes I")
        ->type_name("N");
    CLI::Option* local = app.add_flag(
        "--local", o.local, "With --resume: run the jobs of a sweep written for Slurm here, once its array has ended");
    CLI::Option* slurm = app.add_flag("--slurm", o.slurm, "Write DIR/sweep.sbatch, a Slurm array job, and print how to submit it");
    CLI::Option* dry = app.add_flag("--dry-run", o.dry_run, "Print the jobs that would run (with --slurm the script), and stop");
    app.add_flag("--keep-logs", o.keep_logs, "Keep each job's console output in jobs/NNNN/console.log");
    app.add_flag("--trajectories", o.trajectories,
                 "Keep each experiment's trajectory (the generations where its best distance improved) in "
                 "jobs/NNNN/trajectories.tsv");
    app.add_flag("--yes", o.yes, "Run a sweep of more than 1000 jobs");
    CLI::Option* collect = app.add_flag(
        "--status", o.collect, "Only check the job folders (after a Slurm array): report the jobs not done");
    slurm->excludes(slf);
    local->excludes(slurm);
    collect->excludes(slurm)->excludes(slf)->excludes(dry);
    app.set_version_flag("--version", "gasweep " GADEMO_VERSION);

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        const int status = app.exit(e) == 0 ? 0 : kTrouble;
        std::cout.flush();
        if (!std::cout) {
            std::cerr << "gasweep: write error on standard output\n";
            return kTrouble;
        }
        return status;
    }
    try {
        const int status = run(o);
        std::cout.flush();
        if (!std::cout) {
            std::cerr << "gasweep: write error on standard output\n";
            return std::max(status, kNotDone);
        }
        return status;
    } catch (const usage_error& e) {
        std::cerr << "gasweep: " << e.what() << '\n';
        return kTrouble;
    } catch (const std::exception& e) {
        std::cerr << "gasweep: " << e.what() << '\n';
        if (resumable && !jobs_may_run)
            std::cerr << "gasweep: no job started; once the cause is gone, run again with --resume -o "
                      << shell_path(o.out) << '\n';
        return jobs_may_run ? kNotDone : kTrouble;
    }
}
