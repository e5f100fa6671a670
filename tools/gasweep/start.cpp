/*
 * Lists what a run would do, or makes the sweep folder ready for it and notes the run there. Both
 * paths walk the planned jobs, whose `kept`, `rewrite` and `remake` say how much of a job's
 * earlier results counts. print_dry_run only prints. prepare_folder reads those results again, has
 * missing trajectories remade, cuts the jobs that run again down to what they keep and shrinks the
 * caller's list to the jobs left to run. That shrunken list then tells which jobs to pass over
 * when seeds.tsv files are restored.
 */
#include "gasweep/start.hpp"

#include <unistd.h>

#include <ctime>
#include <iostream>
#include <system_error>

#include "reading/sweep_places.hpp"
#include "sweep/folder.hpp"
#include "sweep/remake.hpp"
#include "sweep/runner.hpp"

namespace gasweep {

namespace fs = std::filesystem;
using namespace sweep;

namespace {

// A done job whose seeds.tsv is missing or not its own gets it again, so that the
// reader names every run's seed. (Done jobs are real folders: the done rule says so.)
void restore_seeds_of_done_jobs(const options& o, const std::vector<setting>& settings,
                                const std::vector<job_to_run>& to_run, const sweep_record& record) {
    const stream_layout layout = layout_of(settings);
    // `next` walks to_run in step with j, so the list has to be in ascending job order: with jobs
    // 2 and 5 to run, j = 2 moves it on to 5, and jobs 1, 3 and 4 are looked at.
    std::size_t next = 0;
    for (unsigned long long j = 1; j <= settings.size(); ++j) {
        if (next < to_run.size() && to_run[next].job == j) {
            ++next;
            continue;
        }
        // A job that never started (a race's later rounds) has no folder and nothing to restore.
        std::error_code error;
        // symlink_status does not follow links, so a symbolic link to a folder is passed over too;
        // with `error` given, a failed lookup means a skip and not an exception.
        if (!fs::is_directory(fs::symlink_status(job_folder(o, j, settings.size()), error))) continue;
        const fs::path file = job_folder(o, j, settings.size()) / kSeedsFile;
        const std::string wanted = job_seeds_text(record, layout, j);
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

// Makes the trajectories of the experiments `j` keeps again (sweep/remake.hpp) and
// writes its trajectories file; false after saying why (after `job`) when it cannot.
bool make_trajectories_again(const options& o, const std::vector<setting>& settings, const job_to_run& j,
                             const job_results& r, const sweep_record& record, const stream_layout& layout,
                             const fs::path& gademo, const std::string& job) {
    const std::string name = job_name(j.job, settings.size());
    const job_trajectories now = reading::read_job_trajectories(o.out, name, r);
    remake_request request;
    request.gademo = gademo;
    request.values = settings[j.job - 1];
    request.experiments = now.missing;
    // Experiment numbers count from 1, the seed lookup from 0: for job 3 and missing experiment 5
    // it is asked for job index 2, experiment index 4. Each number is looked up by itself, as the
    // missing ones need not be adjacent.
    for (const int n : now.missing)
        request.seeds.push_back(job_seeds(record, layout, j.job - 1, static_cast<std::uint64_t>(n - 1), 1).at(0));
    request.stored = r.kept;
    request.now = &now;
    const remake_outcome made = remake_trajectories(request);
    if (made.stopped_by != 0) throw stopped_while_starting{made.stopped_by};
    if (!made.made) {
        std::cerr << job << made.why << '\n';
        return false;
    }
    // Reached only after a successful remake, so a stop or a failure leaves the old file in place.
    replace_file(job_folder(o, j.job, settings.size()) / kTrajectoriesFile, made.text);
    return true;
}

}  // namespace

void print_job_command(const std::vector<setting>& settings, const job_to_run& j,
                       const std::optional<sweep_record>& record, const stream_layout& layout, bool trajectories) {
    std::cout << kJobsFolder << '/' << job_name(j.job, settings.size()) << ": ";
    if (record) std::cout << "GADEMO_SEEDS=" << seed_list(record, layout, j.job, j.kept) << ' ';
    if (trajectories) std::cout << "GADEMO_TRAJECTORIES=" << kTrajectoriesFile << ' ';
    std::cout << "gademo";
    setting s = settings[j.job - 1];
    // Only what is left is asked for: with 10 experiments and 4 kept, the count printed is 6. `s`
    // is a copy, so the sweep's settings keep the 10.
    s[kExperimentsIndex] = std::to_string(experiments_of(s) - j.kept);
    for (const std::string& v : s) std::cout << ' ' << shell_word(v);
    std::cout << '\n';
}

void print_dry_run(const options& o, const std::vector<setting>& settings, const std::vector<job_to_run>& jobs,
                   const std::optional<sweep_record>& record, bool trajectories) {
    const stream_layout layout = layout_of(settings);
    std::size_t running = 0, remade = 0;
    for (const job_to_run& j : jobs) {
        // A job can get both lines: with 4 of 10 experiments kept and a rewrite due, it counts in
        // `remade` here and in `running` below.
        if (j.rewrite && j.kept > 0 && record) {
            ++remade;
            std::cout << kJobsFolder << '/' << job_name(j.job, settings.size()) << ": ";
            if (j.remake.empty()) {
                std::cout << "its " << kTrajectoriesFile << " written again without the lines that do not count\n";
            } else {
                std::string seeds;
                for (const int n : j.remake)
                    seeds += (seeds.empty() ? "" : ",") +
                             std::to_string(job_seeds(*record, layout, j.job - 1, static_cast<std::uint64_t>(n - 1), 1)[0]);
                std::cout << "trajectories made again: GADEMO_SEEDS=" << seeds << " GADEMO_TRAJECTORIES=" << kTrajectoriesFile
                          << " gademo";
                // The stored experiment count is left out and the number of experiments to remake
                // takes its place: for remake = {2, 5} that is 2, matching the two seeds.
                for (std::size_t p = 0; p < kExperimentsIndex; ++p) std::cout << ' ' << shell_word(settings[j.job - 1][p]);
                std::cout << ' ' << j.remake.size() << " (in a scratch folder, each pair checked against the stored one)\n";
            }
        }
        if (j.kept >= experiments_of(settings[j.job - 1])) continue;
        ++running;
        print_job_command(settings, j, record, layout, trajectories);
    }
    std::cout << running << " of " << settings.size() << " jobs would run in " << shown(o.out);
    if (record) std::cout << " (seed " << record->base << ")";
    if (remade > 0) std::cout << "; " << remade << (remade == 1 ? " job's" : " jobs'") << " trajectories made again";
    std::cout << '\n';
}

std::size_t prepare_folder(const options& o, const std::vector<setting>& settings, std::vector<job_to_run>& jobs,
                           bool holds_sweep, bool made_folder, const std::optional<sweep_record>& record,
                           bool& resumable, const fs::path* remake) {
    const fs::path dir = o.out;
    if (!holds_sweep) {
        try {
            if (const int s = stop_requested()) throw stopped_while_starting{s};
            const std::string text = settings_text(settings);
            replace_file(dir / kSweepFile, sweep_text(*record, text));
            replace_file(dir / kSettingsFile, text);
        } catch (...) {
            ::unlink((dir / kSweepFile).c_str());
            // rmdir removes only an empty folder, so the job log has to go first; a folder that
            // was there before the run stays.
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
    std::size_t made = 0, not_made = 0;
    const stream_layout layout = layout_of(settings);
    std::vector<job_to_run> to_run;
    for (job_to_run& j : jobs) {
        // Stop signals are looked for at every 64th job of the list; a shorter list relies on the
        // check after the loop.
        if (++made % 64 == 0)
            if (const int s = stop_requested()) throw stopped_while_starting{s};
        const fs::path folder = job_folder(o, j.job, settings.size());
        // The results are read again and j.kept is set to the number found, so the decisions below
        // rest on what the folder holds now and not on the plan.
        const job_results r = j.kept > 0
                                  ? read_job_results(dir, job_name(j.job, settings.size()), settings[j.job - 1], true)
                                  : job_results{};
        j.kept = r.experiments;
        const bool complete = j.kept == experiments_of(settings[j.job - 1]);
        if (j.rewrite && j.kept > 0 && record) {
            const std::string job = "gasweep: job " + job_name(j.job, settings.size()) + " (" +
                                    describe(settings[j.job - 1]) + ") ";
            if (remake == nullptr) {
                std::cerr << job << "needs its trajectories made again, which only a run on this machine does: "
                          << "once the array has ended, run gasweep --resume --local -o " << shell_path(o.out) << '\n';
                ++not_made;
                // Only a complete job is dropped here; one with experiments left still runs,
                // although it counts as not made.
                if (complete) continue;
            } else if (!make_trajectories_again(o, settings, j, r, *record, layout, *remake, job)) {
                // The whole job is passed over, its missing experiments included: with 4 of 10
                // kept, the other 6 do not start in this run.
                ++not_made;
                continue;  // left as it is
            }
        }
        if (complete) continue;  // nothing more to run: its results stay untouched
        keep_experiments(folder, r.kept);
        if (record) write_new_file(folder / kSeedsFile, job_seeds_text(*record, layout, j.job));
        to_run.push_back(j);
    }
    if (const int s = stop_requested()) throw stopped_while_starting{s};
    // Replaced only after the loop: an exception before this leaves the caller's list at full
    // length, though some `kept` counts may have changed.
    jobs = std::move(to_run);
    if (holds_sweep && record) restore_seeds_of_done_jobs(o, settings, jobs, *record);
    return not_made;
}

// A line that cannot be written costs the sweep nothing but the record: said, and the run
// goes on.
void record_run(const options& o, const std::string& started, const std::string& gademo) {
    std::string command = "gasweep";
    for (const std::string& a : o.arguments) command += " " + sweep::shell_word(a);
    try {
        sweep::record_command(o.out, {started, "gasweep " GADEMO_VERSION, gademo, command});
    } catch (const std::system_error& e) {
        std::cerr << "gasweep: warning: " << e.what() << "; the sweep goes on without the record of this run\n";
    }
}

}  // namespace gasweep
