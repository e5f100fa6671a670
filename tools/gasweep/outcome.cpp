/*
 * Tells how a sweep stands, judged by what the job folders hold and not by exit statuses alone.
 * job_done fills a job_state for a job, and from it come the sentences on why the job is not done,
 * the counts and the exit status. finish is the closing report over all settings, with the outcome
 * of a run or without one; report_jobs_not_done tells only of the jobs just run. The line with the
 * totals goes to standard output, the rest to standard error.
 */
#include "gasweep/outcome.hpp"

#include <algorithm>
#include <cstring>
#include <iostream>

#include "gasweep/plan.hpp"
#include "sweep/folder.hpp"
#include "sweep/slurm_script.hpp"

namespace gasweep {

namespace fs = std::filesystem;
using namespace sweep;

namespace {

// What a job's folder holds.
struct job_state {
    job_results results;
    job_trajectories lines;
    std::string other_origin;
    bool done = false;
};

// Why a job is not done.
std::string not_done_text(const job_state& s, int experiments, const done_rule& rule) {
    const bool trajectories = rule.trajectories;
    const job_results& r = s.results;
    // Trajectories of another origin are reason enough by themselves, so the counts are left out.
    if (!s.other_origin.empty())
        return "its trajectories say that " + s.other_origin +
               (rule.binary.empty() ? "" : "; the gademo run here is " + printable(rule.binary));
    std::string text = "its results file holds " + std::to_string(r.experiments) + " of its " +
                       std::to_string(experiments) + " experiments";
    if (!r.trouble.empty()) text += " (" + r.trouble + ")";
    if (!trajectories || r.experiments == 0) return text;
    const job_trajectories& t = s.lines;
    // Needs `missing` to be no longer than the count, or the unsigned difference wraps: 10
    // experiments with 2 missing give 8.
    const auto told = static_cast<std::size_t>(r.experiments) - t.missing.size();
    // Once the file is there, lines that do not count are worth a word by themselves only when the
    // results are complete; before that, the number of experiments already explains why the job is
    // not done.
    if (!t.file) text += t.trouble.empty() ? std::string(", and it has no ") + kTrajectoriesFile : ", and " + t.trouble;
    else if (told < static_cast<std::size_t>(r.experiments) || (t.uncounted > 0 && is_done(r, experiments)))
        text += std::string(", and its ") + kTrajectoriesFile + " tells of " + std::to_string(told) + " of them" +
                (t.uncounted == 0 ? std::string()
                 : t.uncounted == 1 ? std::string(" (1 more line does not count)")
                                    : " (" + std::to_string(t.uncounted) + " more lines do not count)");
    return text;
}

std::string how_it_ended(const job_end& e, const job_state& s, int experiments, const done_rule& rule) {
    // The first cause that applies is told. A job that exited with 0 may still be not done, and
    // then its folder has to say why.
    if (!e.started) return "did not run to its end";
    if (e.signal != 0) return "was killed by signal " + std::to_string(e.signal) + " (" + strsignal(e.signal) + ")";
    if (e.exit_status == 127) return "failed: exit status 127 (gademo not found there?)";
    if (e.exit_status != 0) return "failed: exit status " + std::to_string(e.exit_status);
    return "ended, but " + not_done_text(s, experiments, rule);
}

// What each job's folder holds, and how many jobs are done.
std::size_t read_results(const options& o, const std::vector<setting>& settings, const done_rule& rule,
                         std::vector<job_state>& states) {
    std::size_t done = 0;
    // Filled from job 1 on without gaps, so job j is at states[j - 1], which finish and
    // print_status rely on.
    states.clear();
    for (unsigned long long j = 1; j <= settings.size(); ++j) {
        job_state s;
        s.done = job_done(o, settings, j, rule, &s.results, &s.lines, &s.other_origin);
        done += s.done ? 1 : 0;
        states.push_back(std::move(s));
    }
    return done;
}

constexpr std::size_t kListedJobs = 10;

// The command that finishes the sweep: a sweep written for Slurm gets its script again.
std::string resume_hint(const options& o) {
    std::error_code error;
    // symlink_status does not follow a link, so even a dangling one counts as a script. A status
    // that cannot be read counts as no script, and the plain hint is given.
    if (fs::exists(fs::symlink_status(fs::path(o.out) / kSlurmScript, error)))
        return "write the Slurm array for the jobs that are not done with: gasweep --slurm --resume -o " +
               shell_path(o.out);
    return "run again with --resume -o " + shell_path(o.out) + " to run the jobs that are not done";
}

// --status: at most ten jobs that are not done, then the counts of jobs and experiments.
void print_status(const std::vector<setting>& settings, const std::vector<job_state>& states, const done_rule& rule) {
    const bool trajectories = rule.trajectories;
    std::size_t done = 0, partial = 0, missing = 0, listed = 0;
    std::uint64_t experiments_done = 0, experiments = 0, told = 0;
    for (unsigned long long j = 1; j <= settings.size(); ++j) {
        const int wanted = experiments_of(settings[j - 1]);
        const job_state& s = states[j - 1];
        experiments += static_cast<std::uint64_t>(wanted);
        experiments_done += static_cast<std::uint64_t>(s.results.experiments);
        told += static_cast<std::uint64_t>(s.results.experiments) - s.lines.missing.size();
        if (s.done) {
            ++done;
            continue;
        }
        // The conditional yields the counter itself, which ++ then raises. One whole experiment
        // makes a job partial, even if only its trajectories are lacking.
        ++(s.results.experiments > 0 ? partial : missing);
        // Counts on past the limit: with 13 jobs not done, ten are named and the line after the
        // loop tells of 3 more.
        if (++listed <= kListedJobs)
            std::cerr << "gasweep: job " << job_name(j, settings.size()) << " (" << describe(settings[j - 1])
                      << ") is not done: " << not_done_text(s, wanted, rule) << '\n';
    }
    if (listed > kListedJobs) std::cerr << "gasweep: and " << listed - kListedJobs << " more jobs not done\n";
    std::cerr << "gasweep: jobs: " << done << " done, " << partial << " partial, " << missing
              << " missing; experiments: " << experiments_done << " of " << experiments << " done";
    if (trajectories) std::cerr << ", " << told << " of them with their trajectories";
    std::cerr << '\n';
}

// Says on standard error how each job of this run (`ran`, in the order of the outcome)
// that is not done ended, `state_of` telling what its folder holds, and how many did not
// run to the end; returns how many are not done.
template <typename StateOf>
std::size_t tell_not_done(const std::vector<setting>& settings, const std::vector<unsigned long long>& ran,
                          const run_outcome& outcome, const done_rule& rule, const StateOf& state_of) {
    std::size_t not_done = 0, unfinished = 0;
    for (std::size_t i = 0; i < ran.size(); ++i) {
        const unsigned long long j = ran[i];
        const job_state& s = state_of(j);  // a reference, or a state read for the job
        // The folder decides: a job that ended badly but whose state is done is not reported.
        if (s.done) continue;
        ++not_done;
        const job_end& e = outcome.ends[i];
        if (!e.started) {
            ++unfinished;
            continue;
        }
        std::cerr << "gasweep: job " << job_name(j, settings.size()) << " (" << describe(settings[j - 1]) << ") "
                  << how_it_ended(e, s, experiments_of(settings[j - 1]), rule) << '\n';
    }
    if (unfinished > 0)
        std::cerr << "gasweep: " << unfinished << (unfinished == 1 ? " job" : " jobs") << " did not run to the end\n";
    return not_done;
}

}  // namespace

std::size_t report_jobs_not_done(const options& o, const std::vector<setting>& settings,
                                 const std::vector<unsigned long long>& ran, const run_outcome& outcome,
                                 const done_rule& rule) {
    // Reads a folder when its job's turn comes and returns the state by value, since no list of
    // states is kept here.
    return tell_not_done(settings, ran, outcome, rule, [&](unsigned long long j) {
        job_state s;
        s.done = job_done(o, settings, j, rule, &s.results, &s.lines, &s.other_origin);
        return s;
    });
}

int finish(const options& o, const std::vector<setting>& settings, const std::vector<unsigned long long>& ran,
           const run_outcome* outcome, const done_rule& rule) {
    const bool none_started = outcome && std::none_of(outcome->ends.begin(), outcome->ends.end(),
                                                      [](const job_end& e) { return e.started; });
    // none_of is also true of an empty list, hence the test of `ran`. When parallel failed before
    // a job started, and no signal stopped it, another program of that name may be the cause; this
    // is checked before anything is reported.
    if (none_started && !ran.empty() && outcome->interrupted_by == 0 && outcome->parallel_status != 0) {
        const fs::path parallel = gnu_parallel();
        if (!is_gnu_parallel(parallel))
            throw usage_error(shown(parallel) + " is not GNU parallel, which gasweep needs: install the Debian package "
                              "parallel (no job ran)");
    }
    std::vector<job_state> states;
    // Covers all settings, not just the jobs that ran, since the totals and the exit status are
    // those of the whole sweep.
    const std::size_t done = read_results(o, settings, rule, states);
    if (outcome)
        tell_not_done(settings, ran, *outcome, rule,
                      [&](unsigned long long j) -> const job_state& { return states[j - 1]; });
    if (!outcome && done < settings.size()) print_status(settings, states, rule);

    std::cout << done << " of " << settings.size() << " jobs done; their results are in "
              << shell_path((fs::path(o.out) / kJobsFolder).string()) << "; see them with: garesult --summary "
              << shell_path(o.out) << '\n';
    if (done < settings.size()) std::cerr << "gasweep: " << resume_hint(o) << '\n';
    // Comes before the count, so an interrupted run says so even when every job is done. 128 plus
    // the signal is the shell's convention: SIGINT, 2, gives 130.
    if (outcome && outcome->interrupted_by != 0) return 128 + outcome->interrupted_by;
    return done == settings.size() ? 0 : kNotDone;
}

}  // namespace gasweep
