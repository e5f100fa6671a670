/*
 * Works a race out again from its runs. race_run_collector groups the runs by settings text in the
 * order given; summarise_race cuts the rows into rounds, and judge_round takes the first runs of
 * each setting, as many as its row states, and asks the statistics for a verdict. That verdict is
 * compared with the states in the rows, and the last round tells how the race ended. The order of
 * the runs matters, since a round sees a prefix of them.
 */
#include "analysis/race.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include "analysis/cost.hpp"

namespace analysis {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The first `n` runs of a setting as the verdict counts them: a success at its
// generation, a miss at the generation limit of its K and E (as the summary counts them).
struct counted {
    statistics::run_counts counts;
    statistics::contender contender;
    std::uint64_t runs = 0;
};

// A null s gives zero runs with scale and limit NaN, so a setting absent from the folder still
// keeps its place among the contenders.
counted count_first(const race_setting_runs* s, std::uint64_t n) {
    counted c;
    c.contender = {&c.counts, kNaN, kNaN};
    if (s == nullptr) return c;
    const cost_basis basis = cost_basis_of(s->values);
    const std::optional<std::uint64_t>& limit = basis.generation_limit;
    if (basis.population) c.contender.scale = static_cast<double>(*basis.population);
    if (limit) c.contender.limit = static_cast<double>(*limit);
    std::map<double, std::uint64_t> successes, misses;
    for (std::size_t i = 0; i < s->runs.size() && i < n; ++i) {
        const auto& [achieved, generation] = s->runs[i];
        if (achieved) ++successes[generation];
        else ++misses[limit ? static_cast<double>(*limit) : generation];
        ++c.runs;
    }
    c.counts.successes.assign(successes.begin(), successes.end());
    c.counts.misses.assign(misses.begin(), misses.end());
    return c;
}

// One round of the rows [from, to) of a race.
race_round judge_round(const std::vector<reading::race_row>& rows, std::size_t from, std::size_t to,
                       const std::optional<double>& within, const std::vector<race_setting_runs>& runs) {
    race_round r;
    r.round = rows[from].round;
    r.runs = rows[from].runs;
    r.alpha = statistics::race_alpha(r.round);
    std::vector<counted> counts(to - from);
    for (std::size_t i = from; i < to; ++i) {
        const auto found = std::find_if(runs.begin(), runs.end(),
                                        [&](const race_setting_runs& s) { return s.settings == rows[i].setting; });
        counts[i - from] = count_first(found == runs.end() ? nullptr : &*found, rows[i].runs);
        if (counts[i - from].runs < rows[i].runs) r.complete = false;
    }
    std::vector<statistics::contender> contenders;
    for (counted& c : counts) {
        // count_first set this pointer to the counts of its own local, which may not be the object
        // now in the vector. It is set again once the vector is filled, and counts must live until
        // the verdict is returned.
        c.contender.runs = &c.counts;
        contenders.push_back(c.contender);
    }
    const statistics::round_verdict v = statistics::judge_round(contenders, r.round, within);
    r.level = v.verdict.level;
    r.has_best = v.verdict.has_best;
    r.within = v.within;
    for (const statistics::judged_setting& j : v.verdict.rows) {
        // The verdict has its own order; j.index is the place among the contenders, whose first
        // one is the row at from.
        const reading::race_row& row = rows[from + j.index];
        r.entries.push_back({row.setting, row.runs, row.state, j});
        if (v.out[j.index] != (row.state == reading::race_state::out)) r.agrees = false;
    }
    return r;
}

}  // namespace

void race_run_collector::add(const reading::experiment& e) {
    const std::string_view settings = reading::settings_text(e.parameter_text);
    if (settings_.empty() || settings_[last_].settings != settings) {
        const auto found = std::find_if(settings_.begin(), settings_.end(),
                                        [&](const race_setting_runs& s) { return s.settings == settings; });
        if (found == settings_.end()) {
            settings_.push_back({std::string(settings), e.parameters, {}});
            last_ = settings_.size() - 1;
        } else {
            last_ = static_cast<std::size_t>(found - settings_.begin());
        }
    }
    // A miss keeps the record's figure here; count_first replaces it by the limit when K and E
    // give one.
    settings_[last_].runs.emplace_back(e.outcome.achieved,
                                       reading::record_number(e.outcome.generation_or_limit).value_or(0.0));
}

race_summary summarise_race(const std::vector<reading::race_row>& rows, const reading::race_rules& rules,
                            const std::vector<race_setting_runs>& runs) {
    race_summary s;
    s.within = rules.within;
    s.max_runs = rules.max_runs;
    const std::optional<double> within = rules.within ? reading::parse_within(*rules.within) : std::nullopt;
    std::map<std::string, std::uint64_t> last_runs;  // per setting
    for (std::size_t from = 0; from < rows.size();) {
        // Rows of a round must stand together: a round number that comes back after another would
        // open a second round.
        std::size_t to = from;
        while (to < rows.size() && rows[to].round == rows[from].round) ++to;
        s.rounds.push_back(judge_round(rows, from, to, within, runs));
        // Run counts are totals so far, so a later row replaces the earlier one. A setting with 10
        // and then 20 runs and one dropped at 10 make spent 30, not 40.
        for (std::size_t i = from; i < to; ++i) last_runs[rows[i].setting] = rows[i].runs;
        from = to;
    }
    if (s.rounds.empty()) return s;
    s.settings = s.rounds.front().entries.size();
    for (const auto& [setting, n] : last_runs) s.spent += n;
    const race_round& last = s.rounds.back();
    s.each = last.runs;
    std::size_t left = 0;
    bool over = false;
    for (const race_entry& e : last.entries) {
        left += e.state != reading::race_state::out ? 1 : 0;
        over = over || e.state == reading::race_state::left;
    }
    // Without an entry marked left in the last round, the end stays going_on. A lone survivor is
    // reported as one_left even if the round is also within the ratio.
    if (over) {
        s.end = left == 1 ? race_end::one_left : last.within ? race_end::within : race_end::most_runs;
    }
    return s;
}

}  // namespace analysis
