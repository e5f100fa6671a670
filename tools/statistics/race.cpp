/*
 * Judges one round of a race by running judge_task at the round's share of alpha, then reads from
 * its rows who drops out and whether those left are close enough to stop.
 */
#include "statistics/race.hpp"

namespace statistics {

double race_alpha(std::size_t round, double alpha) {
    // Round 0 counts as 1, which avoids dividing by zero.
    const auto r = static_cast<double>(round < 1 ? 1 : round);
    return alpha / (r * (r + 1.0));
}

round_verdict judge_round(const std::vector<contender>& settings, std::size_t round, std::optional<double> within,
                          double alpha) {
    round_verdict v;
    v.verdict = judge_task(settings, race_alpha(round, alpha));
    v.out.assign(settings.size(), false);
    std::size_t staying = 0;
    bool all_within = within.has_value() && v.verdict.has_best;
    for (const judged_setting& j : v.verdict.rows) {
        // Rows come sorted by verdict; index leads back to the caller's order.
        v.out[j.index] = j.worse;
        if (j.worse) continue;
        ++staying;
        // An unknown ratio (no ert to compare) is not within anything.
        if (all_within && !(j.ratio.bounds.high < *within)) all_within = false;
    }
    v.within = all_within && staying > 1;
    return v;
}

}  // namespace statistics
