// gasweep: runs gademo over a grid of settings, one job per setting in a folder of its
// own, through GNU parallel on this machine's cores or on other machines, or writes a
// Slurm array job; then reports the jobs that are not done.
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>

#include <CLI/CLI.hpp>

#include "gasweep/folder.hpp"
#include "gasweep/grid.hpp"
#include "gasweep/runner.hpp"
#include "gasweep/slurm_script.hpp"
#include "records/lookup.hpp"
#include "records/record.hpp"

namespace {

namespace fs = std::filesystem;
using namespace gasweep;

constexpr int kNotDone = 1;
constexpr int kTrouble = 2;

// Set once the first job may have started: a failure before is a failure to start (2).
bool jobs_may_run = false;

struct options {
    std::vector<std::string> parameters;
    std::string out = "sweep";
    std::optional<int> jobs;
    std::optional<std::string> sshloginfile;
    bool resume = false, slurm = false, dry_run = false, keep_logs = false, yes = false, collect = false;
    bool trajectories = false;
};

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
        if (any && build_grid(lists, true).settings() != stored)
            throw usage_error("these settings are not those of the sweep in " + shown(o.out) + " (" + shown(file) +
                              "); leave the parameters out to resume it as it is");
        return stored;
    }
    const grid g = build_grid(lists, o.yes);
    for (const std::string& w : g.warnings) std::cerr << "gasweep: warning: " << w << '\n';
    return g.settings();
}

// Whether the folder holds a sweep; refuses one that holds results of something else,
// or that another gasweep works on (unless this one holds the lock).
bool check_folder(const options& o, bool locked = false) {
    const fs::path dir = o.out;
    if (o.out.empty()) throw usage_error("the sweep folder (-o) is empty");
    std::error_code error;
    const fs::file_status st = fs::status(dir, error);
    if (!fs::exists(st)) {
        if (o.collect) throw usage_error(shown(dir) + " does not exist");
        return false;
    }
    if (!fs::is_directory(st)) throw usage_error(shown(dir) + " is not a folder");
    if (!locked) {
        const folder_lock probe(dir);  // throws, naming the folder, while another holds it
    }
    const bool holds_sweep = fs::exists(dir / kSettingsFile) || fs::exists(dir / kJobsFolder);
    if (holds_sweep && !fs::exists(dir / kSettingsFile))
        throw usage_error(shown(dir) + " holds a jobs folder but no " + kSettingsFile + "; choose another folder with -o");
    if (holds_sweep && !o.resume && !o.collect)
        throw usage_error(shown(dir) + " already holds a sweep: add --resume to finish it, or choose another folder with -o");
    if (!holds_sweep && o.collect) throw usage_error(shown(dir) + " holds no sweep (no " + kSettingsFile + ")");
    if (!holds_sweep && find_results_file(dir.c_str()))
        throw usage_error(shown(dir) + " holds a results file that is not a sweep's; choose another folder with -o");
    return holds_sweep;
}

fs::path job_folder(const options& o, unsigned long long job, std::size_t jobs) {
    return fs::path(o.out) / kJobsFolder / job_name(job, jobs);
}

// The jobs to run: all of a new sweep; with --resume those whose folder does not hold
// their I experiments.
std::vector<unsigned long long> jobs_to_run(const options& o, const std::vector<setting>& settings, bool holds_sweep) {
    std::vector<unsigned long long> jobs;
    for (unsigned long long j = 1; j <= settings.size(); ++j)
        if (!holds_sweep) {
            jobs.push_back(j);
        } else {
            const int experiments = experiments_of(settings[j - 1]);
            if (!is_done(read_job_results(job_folder(o, j, settings.size()), experiments), experiments)) jobs.push_back(j);
        }
    return jobs;
}

// A sweep resumed keeps trajectories when any of its jobs kept them (gademo makes the file
// as it starts).
bool keeps_trajectories(const options& o, std::size_t jobs) {
    for (unsigned long long j = 1; j <= jobs; ++j)
        if (fs::exists(job_folder(o, j, jobs) / kTrajectoriesFile)) return true;
    return false;
}

void print_dry_run(const options& o, const std::vector<setting>& settings, const std::vector<unsigned long long>& jobs) {
    for (const unsigned long long j : jobs) {
        std::cout << kJobsFolder << '/' << job_name(j, settings.size()) << ": gademo";
        for (const std::string& v : settings[j - 1]) std::cout << ' ' << printable(shell_word(v));
        std::cout << '\n';
    }
    std::cout << jobs.size() << " of " << settings.size() << " jobs would run in " << shown(o.out) << '\n';
}

// Creates the folder of a new sweep with its settings, or empties the folders of the
// jobs that start again.
void prepare_folder(const options& o, const std::vector<setting>& settings, const std::vector<unsigned long long>& jobs,
                    bool holds_sweep) {
    const fs::path dir = o.out;
    if (!holds_sweep) {
        fs::create_directories(dir / kJobsFolder);
        replace_file(dir / kSettingsFile, settings_text(settings));
    }
    for (const unsigned long long j : jobs) empty_folder(job_folder(o, j, settings.size()));
}

std::string how_it_ended(const job_end& e, const job_results& r, int experiments) {
    if (!e.started) return "did not run to its end";
    if (e.signal != 0) return "was killed by signal " + std::to_string(e.signal) + " (" + strsignal(e.signal) + ")";
    if (e.exit_status == 127) return "failed: exit status 127 (gademo not found there?)";
    if (e.exit_status != 0) return "failed: exit status " + std::to_string(e.exit_status);
    return "ended, but its results file holds " + std::to_string(r.experiments) + " of its " +
           std::to_string(experiments) + " experiments" + (r.clean ? "" : " and bytes that are not whole experiments");
}

// What each job's folder holds of its results, and how many jobs are done.
std::size_t read_results(const options& o, const std::vector<setting>& settings, std::vector<job_results>& results) {
    std::size_t done = 0;
    results.clear();
    for (unsigned long long j = 1; j <= settings.size(); ++j) {
        const int experiments = experiments_of(settings[j - 1]);
        results.push_back(read_job_results(job_folder(o, j, settings.size()), experiments));
        if (is_done(results.back(), experiments)) ++done;
    }
    return done;
}

// Reports the jobs of this run that are not done and gives the exit status. Without an
// outcome (--status, --slurm with nothing to run) every job not done is reported.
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
        const std::string job = "gasweep: job " + job_name(j, settings.size()) + " (" + describe(settings[j - 1]) + ") ";
        if (!outcome) {
            std::cerr << job << "is not done: its results file holds " << r.experiments << " of its " << experiments
                      << " experiments" << (r.clean ? "" : " and bytes that are not whole experiments") << '\n';
            continue;
        }
        const auto at = std::find(ran.begin(), ran.end(), j);
        if (at == ran.end()) continue;
        const job_end& e = outcome->ends[static_cast<std::size_t>(at - ran.begin())];
        if (e.started) std::cerr << job << how_it_ended(e, r, experiments) << '\n';
        else ++unfinished;
    }
    if (unfinished > 0)
        std::cerr << "gasweep: " << unfinished << (unfinished == 1 ? " job" : " jobs") << " did not run to the end\n";

    std::cout << done << " of " << settings.size() << " jobs done; their results are in "
              << shown(fs::path(o.out) / kJobsFolder) << "; see them with: garesult --summary "
              << printable(shell_word(o.out)) << '\n';
    if (done < settings.size())
        std::cerr << "gasweep: run again with --resume -o " << printable(shell_word(o.out))
                  << " to run the jobs that are not done\n";
    if (outcome && outcome->interrupted_by != 0) return 128 + outcome->interrupted_by;
    return done == settings.size() ? 0 : kNotDone;
}

int run(const options& o) {
    const bool holds_sweep = check_folder(o);
    const std::vector<setting> settings = settings_to_use(o, holds_sweep);
    if (o.dry_run) {
        print_dry_run(o, settings, jobs_to_run(o, settings, holds_sweep));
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
    fs::create_directories(o.out);
    const folder_lock lock(o.out);
    // Another gasweep may have made or finished a sweep here since the first look.
    if (check_folder(o, true) != holds_sweep) throw usage_error(shown(o.out) + " changed while gasweep started; run it again");
    request.parallel = o.slurm || o.collect ? fs::path() : gnu_parallel();
    if (o.collect) return finish(o, settings, {}, nullptr);
    const std::vector<unsigned long long> jobs = jobs_to_run(o, settings, holds_sweep);
    const bool trajectories = o.trajectories || (holds_sweep && keeps_trajectories(o, settings.size()));
    prepare_folder(o, settings, jobs, holds_sweep);

    if (o.slurm) {
        const fs::path script = fs::path(o.out) / kSlurmScript;
        if (jobs.empty()) {
            std::cerr << "gasweep: every job of " << shown(o.out) << " is done; nothing to submit\n";
            return finish(o, settings, {}, nullptr);
        }
        replace_file(script, slurm_script(jobs, settings.size(), o.jobs, o.keep_logs, trajectories));
        std::cout << "sbatch --chdir=" << printable(shell_word(o.out)) << ' '
                  << printable(shell_word(script.string())) << '\n';
        std::cerr << "gasweep: wrote " << shown(script) << " (" << jobs.size()
                  << " array tasks); once they have ended, check them with: gasweep --status -o "
                  << printable(shell_word(o.out)) << '\n';
        return 0;
    }

    request.folder = o.out;
    request.jobs = jobs;
    request.settings = settings;
    request.slots = o.jobs;
    if (o.sshloginfile) request.sshloginfile = fs::path(*o.sshloginfile);
    request.keep_logs = o.keep_logs;
    request.trajectories = trajectories;
    request.progress_bar = ::isatty(2) == 1;
    jobs_may_run = true;
    const run_outcome outcome = jobs.empty() ? run_outcome{} : run_jobs(request);
    return finish(o, settings, jobs, &outcome);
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
                           ->check(CLI::ExistingFile);
    app.add_flag("--resume", o.resume, "Finish the sweep in DIR: run only the jobs that are not done");
    CLI::Option* slurm = app.add_flag("--slurm", o.slurm, "Write DIR/sweep.sbatch, a Slurm array job, and print how to submit it");
    CLI::Option* dry = app.add_flag("--dry-run", o.dry_run, "Print the jobs that would run, and stop");
    app.add_flag("--keep-logs", o.keep_logs, "Keep each job's console output in jobs/NNNN/console.log");
    app.add_flag("--trajectories", o.trajectories,
                 "Keep each experiment's trajectory (the generations where its best distance improved) in "
                 "jobs/NNNN/trajectories.tsv");
    app.add_flag("--yes", o.yes, "Run a sweep of more than 1000 jobs");
    CLI::Option* collect = app.add_flag(
        "--status", o.collect, "Only check the job folders (after a Slurm array): report the jobs not done");
    slurm->excludes(slf);
    collect->excludes(slurm)->excludes(slf)->excludes(dry);
    app.set_version_flag("--version", "gasweep " GADEMO_VERSION);

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return app.exit(e) == 0 ? 0 : kTrouble;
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
        return jobs_may_run ? kNotDone : kTrouble;
    }
}
