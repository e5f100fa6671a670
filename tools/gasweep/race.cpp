#include "gasweep/race.hpp"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iostream>
#include <map>
#include <system_error>

#include "gasweep/outcome.hpp"
#include "gasweep/plan.hpp"
#include "gasweep/race_setup.hpp"
#include "gasweep/start.hpp"
#include "reading/count_text.hpp"
#include "sweep/folder.hpp"
#include "sweep/progress.hpp"
#include "sweep/runner.hpp"
#include "sweep/slurm_round.hpp"
#include "sweep/slurm_script.hpp"

namespace gasweep {

namespace fs = std::filesystem;
using namespace sweep;

namespace {

// The next round: the settings racing, the runs each has after it, and the jobs that
// hold those runs (ascending).
struct round_plan {
    std::size_t round = 0;
    std::vector<std::size_t> in;
    std::uint64_t runs = 0;
    std::vector<unsigned long long> jobs;
};

round_plan plan_next(const race_setup& race, const race_progress& p) {
    round_plan plan;
    plan.round = p.rounds + 1;
    plan.in = settings_in(p);
    const std::uint64_t so_far = plan.in.empty() ? 0 : p.runs[plan.in.front()];
    plan.runs = runs_after_round(race.rules, plan.in.size(), so_far);
    for (const std::size_t s : plan.in)
        for (const unsigned long long j : jobs_for_runs(race.layout, s, plan.runs, race.rules)) plan.jobs.push_back(j);
    return plan;
}

// The jobs of the round that are not done, each with the experiments it keeps: those of
// this round, and any of an earlier one that lost its results since.
std::vector<job_to_run> jobs_missing(const options& o, const race_setup& race, const round_plan& plan,
                                     const done_rule& rule) {
    std::vector<job_to_run> missing;
    for (const unsigned long long j : plan.jobs)
        if (std::optional<job_to_run> run = job_to_resume(o, race.grid, j, rule)) missing.push_back(std::move(*run));
    return missing;
}

// What the round's verdict is on the settings racing, from their jobs' results.
statistics::round_verdict judge(const options& o, const race_setup& race, const round_plan& plan,
                                std::vector<race_runs>& runs) {
    runs = runs_of(o, race, plan.in, plan.runs);
    std::vector<statistics::contender> contenders;
    for (const race_runs& r : runs) contenders.push_back(r.contender());
    return statistics::judge_round(contenders, plan.round, race.within);
}

// "99.3 %", a level as the messages give it.
std::string level_text(double level) {
    char text[32];
    std::snprintf(text, sizeof text, "%.4g %%", 100.0 * level);
    return text;
}

std::string ratio_text(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", v);
    return text;
}

// One line on standard error per setting the round dropped, with its evidence.
void tell_drops(const race_setup& race, const round_plan& plan, const statistics::round_verdict& v) {
    for (const statistics::judged_setting& j : v.verdict.rows) {
        if (!v.out[j.index]) continue;
        std::cerr << "gasweep: round " << plan.round << ": " << short_name(race, plan.in[j.index])
                  << " out at " << reading::thousands(plan.runs) << " runs: its ert is " << ratio_text(j.ratio.ratio)
                  << " times the best's (" << ratio_text(j.ratio.bounds.low) << ".."
                  << (std::isinf(j.ratio.bounds.high) ? std::string("inf") : ratio_text(j.ratio.bounds.high))
                  << " at " << level_text(v.verdict.level) << ")\n";
    }
}

// race.tsv with the rows of the round added, written whole or not at all.
void record_round(const options& o, const race_setup& race, const race_progress& before, const round_plan& plan,
                  const statistics::round_verdict& v, bool over) {
    std::vector<bool> out(race.settings.size(), false);
    for (std::size_t i = 0; i < plan.in.size(); ++i) out[plan.in[i]] = v.out[i];
    std::string why;
    std::string text = reading::read_race_file(o.out, reading::kRaceTableName, why).value_or(reading::race_table_header());
    // The rows of the rounds before, as replayed: a file that was removed is made again.
    if (before.rounds == 0) text = reading::race_table_header();
    for (const reading::race_row& row : round_rows(before, plan.round, plan.runs, out, over, race.texts))
        text += reading::race_row_line(row);
    replace_file(fs::path(o.out) / reading::kRaceTableName, text);
}

// The words of a stop by a signal, and its status.
int stopped_by(const options& o, int signal) {
    std::cerr << "gasweep: stopped by signal " << signal << " (" << strsignal(signal)
              << "); run again with --resume -o " << shell_path(o.out) << " to go on with the race\n";
    return 128 + signal;
}

struct slurm_commands {
    fs::path sbatch, squeue, scancel;
};

slurm_commands find_slurm() {
    slurm_commands c;
    const std::pair<fs::path*, const char*> names[] = {{&c.sbatch, "sbatch"}, {&c.squeue, "squeue"}, {&c.scancel, "scancel"}};
    for (const auto& [path, name] : names) {
        const std::optional<fs::path> p = find_program(name);
        if (!p) throw usage_error(std::string(name) + " is not on PATH: a race on Slurm needs its commands sbatch, "
                                  "squeue and scancel");
        *path = *p;
    }
    return c;
}

// The Slurm job name of the race's rounds: one per folder, so that a driver that lost
// an array's id (killed as sbatch answered) still finds it.
std::string array_name(const options& o) {
    std::error_code error;
    const std::string path = fs::weakly_canonical(fs::absolute(o.out), error).string();
    return "gasweep-race-" + hex64(check_value(path));
}

// The arrays of this race that may still run: the one recorded and any of its name.
std::vector<std::string> arrays_of_race(const options& o, const slurm_commands& slurm) {
    std::vector<std::string> ids;
    std::string why;
    if (const std::optional<std::string> id = reading::read_race_file(o.out, kRaceRoundArray, why, 64)) {
        const std::string line = id->substr(0, id->find('\n'));
        if (!line.empty() && line.find_first_not_of("0123456789") == std::string::npos) ids.push_back(line);
    }
    const command_output named =
        capture_output(slurm.squeue, {"-h", "--me", "--name=" + array_name(o), "-o", "%A"});
    std::size_t start = 0;
    for (std::size_t end; (end = named.text.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string id = named.text.substr(start, end - start);
        if (!id.empty() && id.find_first_not_of("0123456789") == std::string::npos &&
            std::find(ids.begin(), ids.end(), id) == ids.end())
            ids.push_back(id);
    }
    return ids;
}

// Removes the files of a round's array once it has ended (the script last: while it is
// there, a resume here is refused without --local).
void forget_array(const options& o) {
    for (const char* name : {kRaceRoundArray, kRaceRoundJobs, kSlurmScript}) ::unlink((fs::path(o.out) / name).c_str());
    // The tasks' log stays only when one of them had something to say.
    std::error_code error;
    const fs::path log = fs::path(o.out) / kRaceRoundLog;
    if (fs::is_regular_file(fs::symlink_status(log, error)) && fs::file_size(log, error) == 0) fs::remove(log, error);
}

// Waits for the arrays of an earlier driver of this race that may still run; a stop
// signal cancels them and is returned.
int wait_for_earlier_arrays(const options& o, const slurm_commands& slurm) {
    for (const std::string& id : arrays_of_race(o, slurm)) {
        std::cerr << "gasweep: the race's Slurm job " << id << " may still run; waiting for it to end\n";
        if (const int s = wait_for_array(slurm.squeue, slurm.scancel, id, {})) return s;
    }
    forget_array(o);
    return 0;
}

// Runs the round's jobs as one Slurm array and waits for it; a stop signal cancels it.
int run_as_array(const options& o, const race_setup& race, const std::vector<job_to_run>& jobs, bool trajectories,
                 const slurm_commands& slurm, const std::function<void()>& on_tick) {
    std::string list;
    for (const job_to_run& j : jobs) list += std::to_string(j.job) + "\n";
    replace_file(fs::path(o.out) / kRaceRoundJobs, list);
    replace_file(fs::path(o.out) / kSlurmScript,
                 slurm_script(numbers_of(jobs), race.grid.size(), o.jobs, o.keep_logs, trajectories, kRaceRoundJobs));
    if (const int s = stop_requested()) return s;
    std::string id;
    try {
        id = submit_array(slurm.sbatch, o.out, kSlurmScript, array_name(o));
    } catch (...) {
        forget_array(o);
        throw;
    }
    replace_file(fs::path(o.out) / kRaceRoundArray, id + "\n");
    const int s = wait_for_array(slurm.squeue, slurm.scancel, id, on_tick);
    // An array told to stop that squeue still lists stays recorded: its tasks may run yet.
    const std::optional<bool> queued = s == 0 ? std::optional<bool>(false) : array_queued(slurm.squeue, id);
    if (queued && !*queued) forget_array(o);
    return s;
}

// The round's jobs in the order they are handed out: the dearest runs first (by the mean
// cost of each setting's runs so far), so that no long job starts last.
void order_by_cost(std::vector<job_to_run>& jobs, const race_setup& race, const round_plan& plan,
                   const std::vector<race_runs>& before) {
    std::map<std::size_t, double> cost;  // per setting
    for (std::size_t i = 0; i < plan.in.size() && i < before.size(); ++i) cost[plan.in[i]] = before[i].mean_cost();
    const auto cost_of = [&](const job_to_run& j) { return cost[race.layout.setting_of[j.job - 1]]; };
    std::stable_sort(jobs.begin(), jobs.end(),
                     [&](const job_to_run& a, const job_to_run& b) { return cost_of(a) > cost_of(b); });
}

struct race_run {
    const options& o;
    const race_setup& race;
    std::optional<sweep_record> record;
    bool trajectories = false;
    done_rule rule;
    std::string started;    // when this run began, for commands.tsv
    bool recorded = false;  // this run has its line there
    run_request request;
    std::optional<slurm_commands> slurm;
};

// Runs the jobs of the round that are not done; returns 0 when all are done after,
// otherwise the exit status after saying why.
int run_round_jobs(race_run& r, const race_progress& p, const round_plan& plan, run_state& state) {
    const options& o = r.o;
    std::vector<job_to_run> jobs = jobs_missing(o, r.race, plan, r.rule);
    if (jobs.empty()) return 0;
    if (!o.slurm) prepare_job_log(o.out);
    bool resumable = true;
    const std::size_t not_remade =
        prepare_folder(o, r.race.grid, jobs, true, false, r.record, resumable, o.slurm ? nullptr : &r.request.gademo);
    if (!jobs.empty()) {
        const std::uint64_t so_far = plan.in.empty() ? 0 : p.runs[plan.in.front()];
        order_by_cost(jobs, r.race, plan, so_far > 0 ? runs_of(o, r.race, plan.in, so_far) : std::vector<race_runs>{});
        std::vector<progress_job> shown_jobs;
        std::uint64_t to_run = 0;
        r.request.jobs = numbers_of(jobs);
        r.request.remaining.clear();
        r.request.seeds.clear();
        for (const job_to_run& j : jobs) {
            const int remaining = experiments_of(r.race.grid[j.job - 1]) - j.kept;
            r.request.remaining.push_back(remaining);
            r.request.seeds.push_back(seed_list(r.record, r.race.layout, j.job, j.kept));
            shown_jobs.push_back({job_name(j.job, r.race.grid.size()), j.kept, remaining});
            to_run += static_cast<std::uint64_t>(remaining);
        }
        std::optional<progress_line> progress;
        if (::isatty(STDERR_FILENO) == 1) {
            const long cores = ::sysconf(_SC_NPROCESSORS_ONLN);
            progress.emplace(o.out, std::move(shown_jobs), 0, to_run,
                             static_cast<std::size_t>(o.jobs ? *o.jobs : std::max(1L, cores)));
            progress->label("round " + std::to_string(plan.round) + ", " + std::to_string(plan.in.size()) + " of " +
                            std::to_string(r.race.settings.size()) + " settings left, " + reading::thousands(p.spent()) +
                            " runs spent");
            r.request.on_tick = [&] { progress->update(); };
        } else {
            r.request.on_tick = {};
        }
        if (!r.recorded) {
            record_run(o, r.started, o.slurm || o.sshloginfile ? std::string() : r.request.gademo.string());
            r.recorded = true;
        }
        state.jobs_may_run = true;
        int signal = 0;
        run_outcome outcome;
        if (r.slurm) {
            signal = run_as_array(o, r.race, jobs, r.trajectories, *r.slurm, r.request.on_tick);
            outcome.ends.assign(jobs.size(), job_end{true, 0, 0});
        } else {
            outcome = run_jobs(r.request);
            signal = outcome.interrupted_by;
        }
        if (progress) progress->clear();
        if (signal != 0) return stopped_by(o, signal);
        if (const std::size_t not_done = report_jobs_not_done(o, r.race.grid, r.request.jobs, outcome, r.rule);
            not_done > 0) {
            std::cerr << "gasweep: round " << plan.round << " of the race is not complete (" << not_done
                      << (not_done == 1 ? " job" : " jobs") << " not done); run again with --resume -o "
                      << shell_path(o.out) << " to go on with it\n";
            return kNotDone;
        }
    }
    if (not_remade > 0) {
        std::cerr << "gasweep: round " << plan.round << " of the race is not complete; run again with --resume -o "
                  << shell_path(o.out) << " once the jobs named are put right\n";
        return kNotDone;
    }
    return 0;
}

// The verdict of the race's last round, again from the files, for the closing line.
statistics::round_verdict last_verdict(const options& o, const race_setup& race, const race_progress& p,
                                       std::vector<std::size_t>& last) {
    last = settings_of_last_round(p);
    round_plan plan;
    plan.round = p.rounds;
    plan.in = last;
    plan.runs = last.empty() ? 0 : p.runs[last.front()];
    std::vector<race_runs> runs;
    return judge(o, race, plan, runs);
}

void print_closing_line(const options& o, const race_setup& race, const race_progress& p) {
    std::vector<std::size_t> last;
    const statistics::round_verdict v = last_verdict(o, race, p, last);
    std::cout << closing_line(race, p, v, last) << '\n';
}

// --dry-run: the jobs of the next round, and what the race would do.
void print_next_round(const options& o, const race_setup& race, const race_progress& p,
                      const std::optional<sweep_record>& record, bool trajectories, const done_rule& rule,
                      bool holds_sweep) {
    if (p.over) {
        std::cout << "the race in " << shown(o.out) << " is over: ";
        print_closing_line(o, race, p);
        return;
    }
    const round_plan plan = plan_next(race, p);
    std::vector<job_to_run> jobs;
    if (holds_sweep) {
        jobs = jobs_missing(o, race, plan, rule);
    } else {
        for (const unsigned long long j : plan.jobs) jobs.push_back({j, 0, {}, false});
    }
    std::uint64_t runs = 0;
    for (const job_to_run& j : jobs) {
        print_job_command(race.grid, j, record, race.layout, trajectories);
        runs += static_cast<std::uint64_t>(experiments_of(race.grid[j.job - 1]) - j.kept);
    }
    const std::uint64_t so_far = plan.in.empty() ? 0 : p.runs[plan.in.front()];
    std::cout << "round " << plan.round << " would run " << reading::thousands(runs) << " runs in " << jobs.size()
              << (jobs.size() == 1 ? " job" : " jobs") << " in " << shown(o.out);
    if (record) std::cout << " (seed " << record->base << ")";
    std::cout << ", taking each of the " << plan.in.size() << " settings racing from " << reading::thousands(so_far) << " to "
              << reading::thousands(plan.runs) << " runs; each round adds max(" << race.rules.least_runs << ", "
              << race.rules.round_runs << " / settings left) runs to each, in jobs of " << race.rules.job_runs
              << ", until one setting is left";
    if (race.within) std::cout << ", those left are within " << *race.rules.within << " of the best";
    std::cout << " or each has " << reading::thousands(race.rules.max_runs) << " runs\n";
}

// --status: where the race stands; 0 when it is over.
int print_status(const options& o, const race_setup& race, const race_progress& p) {
    if (p.over) {
        print_closing_line(o, race, p);
        return 0;
    }
    const std::vector<std::size_t> in = settings_in(p);
    std::cout << "race in " << shown(o.out) << ": " << p.rounds << (p.rounds == 1 ? " round" : " rounds")
              << " done, " << in.size() << " of " << race.settings.size() << " settings racing at "
              << reading::thousands(in.empty() ? 0 : p.runs[in.front()]) << " runs each, " << reading::thousands(p.spent())
              << " runs spent; go on with: gasweep --resume -o " << shell_path(o.out) << '\n';
    return kNotDone;
}

// Writes the files that make the folder a race's: its rules and race.tsv first, then
// sweep.tsv and settings.tsv; a start that fails before settings.tsv leaves nothing.
void start_race_folder(const options& o, const race_setup& race, const std::optional<sweep_record>& record,
                       bool made_folder, run_state& state) {
    const fs::path dir = o.out;
    try {
        replace_file(dir / reading::kRaceRulesName, reading::race_rules_text(race.rules));
        replace_file(dir / reading::kRaceTableName, reading::race_table_header());
        std::vector<job_to_run> none;
        prepare_folder(o, race.grid, none, false, made_folder, record, state.resumable, nullptr);
    } catch (...) {
        std::error_code error;
        if (!fs::exists(fs::symlink_status(dir / kSettingsFile, error))) {
            for (const char* name : {reading::kRaceTableName, reading::kRaceRulesName, kSweepFile})
                ::unlink((dir / name).c_str());
            if (made_folder) {
                ::unlink((dir / kJobLog).c_str());
                ::rmdir(dir.c_str());
            }
        }
        throw;
    }
}

}  // namespace

int run_race(const options& o, run_state& state) {
    if (o.runs) throw usage_error("a race gives each setting its runs: leave --runs out (--max-runs bounds them)");
    hold_stop_signals();
    const bool holds_sweep = check_folder(o);
    if (holds_sweep && !holds_race(o))
        throw usage_error(shown(o.out) + " holds a sweep, not a race: resume it without --race");
    const race_setup race = holds_sweep ? race_of_folder(o) : race_of_command_line(o);
    check_value_lengths(race.settings);
    race_run r{o, race, seeds_to_use(o, race.grid, holds_sweep), false, {}, reading::date_now(), false, {}, {}};
    r.rule = done_rule_of(o, holds_sweep, race.grid, r.record, r.trajectories);
    if (o.collect) return print_status(o, race, race_so_far(o, race));
    if (o.dry_run) {
        const race_progress p = holds_sweep ? race_so_far(o, race) : replay_race({}, race.texts, race.rules);
        print_next_round(o, race, p, r.record, r.trajectories, r.rule, holds_sweep);
        return 0;
    }
    if (o.slurm) {
        r.slurm = find_slurm();
    } else {
        gnu_parallel();
        try {
            r.request.gademo = local_gademo();
        } catch (const usage_error&) {
            if (!o.sshloginfile) throw;
            r.request.gademo = "gademo";
        }
        r.request.parallel = gnu_parallel();
        r.rule.binary = r.request.gademo.string();
    }
    const bool made_folder = !fs::exists(fs::symlink_status(o.out));
    make_folder(o.out);
    const folder_lock lock(o.out);
    if (check_folder(o, true) != holds_sweep)
        throw usage_error(shown(o.out) + " changed while gasweep started; run it again");
    try {
        if (!holds_sweep) start_race_folder(o, race, r.record, made_folder, state);
    } catch (const stopped_while_starting& stop) {
        std::cerr << "gasweep: stopped by signal " << stop.signal << " (" << strsignal(stop.signal)
                  << ") before the race started\n";
        return 128 + stop.signal;
    }
    state.resumable = true;
    if (holds_sweep && !o.local && fs::exists(fs::path(o.out) / kRaceRoundArray) && !r.slurm)
        throw usage_error(shown(o.out) + "'s last round ran as a Slurm array job: go on with --resume --slurm -o " +
                          shell_path(o.out) + " where Slurm runs, or, once that job has ended, here with "
                          "--resume --local -o " + shell_path(o.out));
    if (o.local) forget_array(o);
    if (r.slurm)
        if (const int s = wait_for_earlier_arrays(o, *r.slurm)) return stopped_by(o, s);

    r.request.folder = o.out;
    r.request.settings = race.grid;
    r.request.slots = o.jobs;
    if (o.sshloginfile) r.request.sshloginfile = fs::path(*o.sshloginfile);
    r.request.keep_logs = o.keep_logs;
    r.request.trajectories = r.trajectories;
    for (;;) {
        const race_progress p = race_so_far(o, race);
        if (p.over) {
            print_closing_line(o, race, p);
            return 0;
        }
        if (const int s = stop_requested()) return stopped_by(o, s);
        const round_plan plan = plan_next(race, p);
        try {
            if (const int status = run_round_jobs(r, p, plan, state); status != 0) return status;
        } catch (const stopped_while_starting& stop) {
            return stopped_by(o, stop.signal);
        }
        std::vector<race_runs> runs;
        const statistics::round_verdict v = judge(o, race, plan, runs);
        tell_drops(race, plan, v);
        record_round(o, race, p, plan, v, round_ends_race(v, plan.runs, race.rules));
    }
}

}  // namespace gasweep
