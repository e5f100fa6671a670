/*
 * Carries out one call of gasweep on a sweep, after handing races over to run_race. It first
 * checks the options, settings and seeds, and a dry run ends there with its output. Then it makes
 * and locks the folder, looks at it again and works out the jobs under the lock. Those jobs go
 * either into a Slurm script, for the user to submit, or to run_jobs here, after which finish
 * gives the status. The caller's state tells how far the call got, also when it ends by a throw.
 */
#include "gasweep/run.hpp"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <system_error>
#include <iostream>

#include "gasweep/outcome.hpp"
#include "gasweep/plan.hpp"
#include "gasweep/race.hpp"
#include "gasweep/race_setup.hpp"
#include "gasweep/start.hpp"
#include "sweep/folder.hpp"
#include "sweep/progress.hpp"
#include "sweep/runner.hpp"
#include "sweep/slurm_script.hpp"

namespace gasweep {

namespace fs = std::filesystem;
using namespace sweep;

int run(const options& o, run_state& state) {
    // A race's folder is a race's whatever the command line says: run as a plain sweep, it
    // would run every setting to its most runs.
    if (o.race || (holds_race(o) && fs::exists(fs::path(o.out) / kSettingsFile))) return run_race(o, state);
    if (o.within || o.max_runs) throw usage_error("--within and --max-runs are options of a race (--race)");
    // Taken before any work, so that the record of the run holds the start of the call and not
    // that of its first job.
    const std::string started = reading::date_now();
    hold_stop_signals();
    const bool holds_sweep = check_folder(o);
    const std::vector<setting> settings = settings_to_use(o, holds_sweep);
    std::optional<sweep_record> record = seeds_to_use(o, settings, holds_sweep);
    check_value_lengths(settings);
    if (record && !o.collect)
        for (const std::string& w : overlap_warnings(*record, settings)) std::cerr << "gasweep: warning: " << w << '\n';
    bool trajectories = false;
    done_rule rule = done_rule_of(o, holds_sweep, settings, record, trajectories);
    const bool checks_trajectories = rule.trajectories;
    if (o.dry_run) {
        const std::vector<job_to_run> jobs = jobs_to_run(o, settings, holds_sweep, rule);
        if (o.slurm) std::cout << slurm_script(numbers_of(jobs), settings.size(), o.jobs, o.keep_logs, trajectories);
        else print_dry_run(o, settings, jobs, record, trajectories);
        return 0;
    }
    run_request request;
    // The result is dropped here and asked for again under the lock; a throw at this point comes
    // before the folder is made.
    if (!o.slurm && !o.collect) {
        gnu_parallel();
        try {
            request.gademo = local_gademo();
        } catch (const usage_error&) {
            // Without a login file the jobs run on this machine, so a missing gademo ends the
            // call.
            if (!o.sshloginfile) throw;
            request.gademo = "gademo";  // only a ':' line of the login file would need it
        }
    }
    if (!o.slurm && !o.collect) rule.binary = request.gademo.string();
    // Must be asked before make_folder, after which the folder is there in any case.
    const bool made_folder = !fs::exists(fs::symlink_status(o.out));
    make_folder(o.out);
    // Held until the function returns, so it covers the jobs and finish as well.
    const folder_lock lock(o.out);
    // Another gasweep may have made or finished a sweep here since the first look.
    if (check_folder(o, true) != holds_sweep)
        throw usage_error(shown(o.out) + " changed while gasweep started; run it again");
    request.parallel = o.slurm || o.collect ? fs::path() : gnu_parallel();
    if (o.collect) return finish(o, settings, {}, nullptr, rule);
    // Worked out only now, under the lock, so that the list fits the folder as it stands.
    std::vector<job_to_run> jobs = jobs_to_run(o, settings, holds_sweep, rule);
    // From now on the sweep keeps them, however many of its files are lost; a resume with
    // --trajectories also asks the report to draw them.
    if (holds_sweep && checks_trajectories && (!record->trajectories || (o.trajectories && record->views == false))) {
        record->trajectories = true;
        // views has three states: a record without it is not equal to false, and it stays unset
        // here.
        if (o.trajectories && record->views.has_value()) record->views = true;
        replace_file(fs::path(o.out) / kSweepFile, sweep_text(*record, read_whole(fs::path(o.out) / kSettingsFile)));
    }
    if (!o.slurm && !jobs.empty()) prepare_job_log(o.out);
    std::size_t not_remade = 0;
    try {
        not_remade = prepare_folder(o, settings, jobs, holds_sweep, made_folder, record, state.resumable,
                                    o.slurm ? nullptr : &request.gademo);
    } catch (const stopped_while_starting& stop) {
        std::cerr << "gasweep: stopped by signal " << stop.signal << " (" << strsignal(stop.signal)
                  << ") before any job started";
        if (state.resumable) std::cerr << "; run again with --resume -o " << shell_path(o.out) << " to run the sweep";
        std::cerr << '\n';
        // The shell's convention for a death by signal: SIGINT, 2, gives 130.
        return 128 + stop.signal;
    }

    // The gademo that runs here; on other machines and Slurm nodes the trajectories name theirs.
    if (!jobs.empty()) record_run(o, started, o.slurm || o.sshloginfile ? std::string() : request.gademo.string());

    if (o.slurm) {
        const fs::path script = fs::path(o.out) / kSlurmScript;
        if (jobs.empty()) {
            if (not_remade == 0) std::cerr << "gasweep: every job of " << shown(o.out) << " is done; nothing to submit\n";
            return finish(o, settings, {}, nullptr, rule);
        }
        replace_file(script, slurm_script(numbers_of(jobs), settings.size(), o.jobs, o.keep_logs, trajectories));
        // Only the command goes to standard output; the advice goes to standard error, so a script
        // can capture the command alone.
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
    const stream_layout layout = layout_of(settings);
    std::vector<progress_job> shown_jobs;
    std::uint64_t to_run = 0;
    for (const job_to_run& j : jobs) {
        // Job numbers start at 1, hence the - 1. A job of 100 experiments with 40 kept has 60
        // remaining, and seed_list is given the same 40. The lists in request run parallel to
        // request.jobs, so they are filled in the order of jobs.
        const int remaining = experiments_of(settings[j.job - 1]) - j.kept;
        request.remaining.push_back(remaining);
        request.seeds.push_back(seed_list(record, layout, j.job, j.kept));
        shown_jobs.push_back({job_name(j.job, settings.size()), j.kept, remaining});
        to_run += static_cast<std::uint64_t>(remaining);
    }
    std::optional<progress_line> progress;
    if (::isatty(STDERR_FILENO) == 1) {
        // sysconf gives -1 when it cannot tell, which max turns into one slot.
        const long cores = ::sysconf(_SC_NPROCESSORS_ONLN);
        // What is not to run counts as done already: of 1000 experiments with 250 to run, the line
        // starts at 750.
        progress.emplace(o.out, std::move(shown_jobs), first.back() - to_run, first.back(),
                         static_cast<std::size_t>(o.jobs ? *o.jobs : std::max(1L, cores)));
        request.on_tick = [&] { progress->update(); };
    }
    // Set before run_jobs, so that the caller sees it even if that throws.
    state.jobs_may_run = true;
    const run_outcome outcome = jobs.empty() ? run_outcome{} : run_jobs(request);
    // Cleared before finish, so that what it prints does not land on the progress line.
    if (progress) progress->clear();
    const int status = finish(o, settings, request.jobs, &outcome, rule);
    // Files that could not be remade spoil only a success; a failure from finish keeps its own
    // status.
    return status == 0 && not_remade > 0 ? kNotDone : status;
}

}  // namespace gasweep
