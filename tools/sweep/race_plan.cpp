/*
 * Works out a race from its rules in integer arithmetic and checks a recorded race against the
 * same arithmetic. Each setting becomes a block of consecutive jobs of equal length, so that the
 * first job of a block can stand for its setting and job numbers follow from the block's start.
 * round_rows turns the outcome of a round into rows; replay_race reads such rows back to rebuild
 * the state, computing each round's runs anew with runs_after_round. Both walk the settings in the
 * order of their texts, so that order must not change between writing and replaying.
 */
#include "sweep/race_plan.hpp"

#include <algorithm>

namespace sweep {

namespace {

constexpr std::uint64_t kCycle = std::uint64_t{1} << 32;

// Rounds up, so a remainder gets a job of its own: 110 runs at 25 a job make 5 jobs.
std::uint64_t jobs_per_setting(const reading::race_rules& rules) {
    return (rules.max_runs + rules.job_runs - 1) / rules.job_runs;
}

// The experiments of job `chunk` (from 0) of a setting.
std::uint64_t chunk_runs(const reading::race_rules& rules, std::uint64_t chunk) {
    // With 110 runs at 25 a job, chunks 0 to 3 get 25 and chunk 4 gets 110 - 100 = 10. The chunk
    // must be below jobs_per_setting, or the unsigned subtraction wraps.
    return std::min(rules.job_runs, rules.max_runs - chunk * rules.job_runs);
}

}  // namespace

std::uint64_t stream_limit(const setting& s) {
    const std::uint64_t draws = most_draws(gademo_integer(s[0]).value_or(1), gademo_integer(s[2]).value_or(1));
    return kCycle / std::max<std::uint64_t>(draws, 1);
}

std::vector<setting> race_grid(const std::vector<setting>& settings, const reading::race_rules& rules) {
    std::vector<setting> grid;
    grid.reserve(settings.size() * jobs_per_setting(rules));
    for (setting s : settings)
        for (std::uint64_t c = 0; c < jobs_per_setting(rules); ++c) {
            s[kExperimentsIndex] = std::to_string(chunk_runs(rules, c));
            grid.push_back(s);
        }
    return grid;
}

std::vector<setting> race_settings(const std::vector<setting>& grid, const reading::race_rules& rules) {
    const std::uint64_t per = jobs_per_setting(rules);
    // The test for 0 has to come first, since the remainder by 0 is undefined.
    if (per == 0 || grid.size() % per != 0)
        throw usage_error("its jobs are not those of settings of " + std::to_string(rules.max_runs) + " runs each");
    std::vector<setting> settings;
    for (std::size_t first = 0; first < grid.size(); first += per) settings.push_back(grid[first]);
    // Building the grid again from the settings found and comparing it whole catches what the
    // count cannot: a block that mixes settings, or jobs split into other sizes.
    if (race_grid(settings, rules) != grid)
        throw usage_error("its jobs are not those of settings of " + std::to_string(rules.max_runs) + " runs each, " +
                          std::to_string(rules.job_runs) + " a job");
    return settings;
}

// With 1200 runs a round, at least 100 each and 25 a job, 7 settings left get a share of 172,
// rounded up to 175; 20 settings get a share of 60, raised to 100. The cap comes last, so the
// final step may be smaller than a whole job.
std::uint64_t runs_after_round(const reading::race_rules& rules, std::size_t left, std::uint64_t so_far) {
    const std::uint64_t share = (rules.round_runs + left - 1) / std::max<std::size_t>(left, 1);
    const std::uint64_t wanted = std::max(rules.least_runs, share);
    const std::uint64_t whole = (wanted + rules.job_runs - 1) / rules.job_runs * rules.job_runs;
    return std::min(rules.max_runs, so_far + whole);
}

bool round_ends_race(const statistics::round_verdict& v, std::uint64_t runs, const reading::race_rules& rules) {
    const auto staying = static_cast<std::size_t>(std::count(v.out.begin(), v.out.end(), false));
    return staying <= 1 || v.within || runs >= rules.max_runs;
}

std::size_t race_progress::left() const {
    return static_cast<std::size_t>(std::count_if(states.begin(), states.end(), [](reading::race_state s) {
        return s != reading::race_state::out;
    }));
}

std::uint64_t race_progress::spent() const {
    std::uint64_t total = 0;
    for (const std::uint64_t r : runs) total += r;
    return total;
}

race_progress replay_race(const std::vector<reading::race_row>& rows, const std::vector<std::string>& texts,
                          const reading::race_rules& rules) {
    race_progress p;
    p.runs.assign(texts.size(), 0);
    p.states.assign(texts.size(), reading::race_state::racing);
    std::size_t at = 0;
    while (at < rows.size()) {
        if (p.over)
            throw usage_error("it holds round " + std::to_string(rows[at].round) + " after the race's last round");
        const std::size_t round = p.rounds + 1;
        const std::size_t racing = p.left();
        // Settings still racing all have the same runs, so the first one found speaks for them
        // all.
        const std::uint64_t so_far = [&] {
            for (std::size_t s = 0; s < texts.size(); ++s)
                if (p.states[s] == reading::race_state::racing) return p.runs[s];
            return std::uint64_t{0};
        }();
        const std::uint64_t runs = runs_after_round(rules, racing, so_far);
        std::size_t out = 0, left = 0;
        for (std::size_t s = 0; s < texts.size(); ++s) {
            if (p.states[s] != reading::race_state::racing) continue;
            const std::string where = "round " + std::to_string(round) + " of setting " + texts[s];
            if (at >= rows.size() || rows[at].round != round || rows[at].setting != texts[s])
                throw usage_error("it has no line for " + where + " where the plan has one");
            if (rows[at].runs != runs)
                throw usage_error("its line for " + where + " gives " + std::to_string(rows[at].runs) +
                                  " runs where the plan gives " + std::to_string(runs));
            p.runs[s] = runs;
            p.states[s] = rows[at].state;
            out += rows[at].state == reading::race_state::out ? 1 : 0;
            left += rows[at].state == reading::race_state::left ? 1 : 0;
            ++at;
        }
        // The loop above took one row for each racing setting, so a further row of this round
        // names a setting already dropped or repeats one.
        if (at < rows.size() && rows[at].round == round)
            throw usage_error("round " + std::to_string(round) + " holds a line for " + rows[at].setting +
                              ", which was not in it");
        // A round either leaves the race going (none left) or ends it (every one not
        // dropped left); the best of a round is never dropped.
        if (left != 0 && left + out != racing)
            throw usage_error("round " + std::to_string(round) + " both ends the race and goes on");
        // This also stops a replay without settings: 0 equals 0 here, where the loop would
        // otherwise go on without taking a row.
        if (out == racing) throw usage_error("round " + std::to_string(round) + " drops every setting");
        if (left == 0 && runs == rules.max_runs)
            throw usage_error("round " + std::to_string(round) + " reaches the most runs and goes on");
        // Together with the check before it, this holds the rows to the end conditions of
        // round_ends_race that they can show; whether the settings were within the ratio cannot be
        // told from them.
        if (left == 0 && racing - out == 1)
            throw usage_error("round " + std::to_string(round) + " leaves one setting racing");
        p.over = left != 0;
        p.rounds = round;
    }
    return p;
}

// Counts from the setting's first job, so the jobs of earlier rounds are included: with first_job
// 40 and 25 runs a job, 60 runs need jobs 41, 42 and 43.
std::vector<unsigned long long> jobs_for_runs(const stream_layout& layout, std::size_t index, std::uint64_t runs,
                                              const reading::race_rules& rules) {
    std::vector<unsigned long long> jobs;
    const std::uint64_t chunks = (runs + rules.job_runs - 1) / rules.job_runs;
    for (std::uint64_t c = 0; c < chunks; ++c) jobs.push_back(layout.first_job[index] + c + 1);
    return jobs;
}

std::vector<reading::race_row> round_rows(const race_progress& before, std::size_t round, std::uint64_t runs,
                                          const std::vector<bool>& out, bool over,
                                          const std::vector<std::string>& texts) {
    std::vector<reading::race_row> rows;
    for (std::size_t s = 0; s < texts.size(); ++s) {
        if (before.states[s] != reading::race_state::racing) continue;
        // Being dropped goes before the race's end: in a last round, only the settings not dropped
        // are marked left.
        const reading::race_state state = out[s] ? reading::race_state::out
                                          : over ? reading::race_state::left
                                                 : reading::race_state::racing;
        rows.push_back({round, texts[s], runs, state});
    }
    return rows;
}

}  // namespace sweep
