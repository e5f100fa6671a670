#pragma once
// The verdict of a race: after each round the settings still in it are judged by the
// verdict on the ert (statistics/verdict.hpp) at that round's share of the chance of error,
// and those called worse are dropped.
//
// The chance of error is spent over the rounds by the union (Bonferroni) bound over the
// looks: round r (from 1) judges at alpha_r = alpha / (r (r + 1)), so that every race,
// however many rounds it runs, spends at most the sum over all r, which is alpha (the sum
// telescopes: 1/r - 1/(r + 1)). The truly best setting is then dropped in a race only if,
// at one of its rounds, its interval against the setting that came out best there missed
// on the low side, which happens with a chance of at most alpha_r / 2 at round r when the
// intervals hold their level: at most alpha / 2 over the race. This is the spending of
// successive elimination (Even-Dar, Mannor and Mansour 2006, "Action elimination and
// stopping conditions for the multi-armed bandit and reinforcement learning problems",
// JMLR 7:1079), with the ert's own intervals in place of Hoeffding's. A spending that
// falls as 1 / r^2 keeps the late rounds' levels close to the early ones' (alpha / 2^r
// would halve each round's share, and rounds that add a fixed number of runs would then
// never tell a small gap apart).
#include <cstddef>
#include <optional>
#include <vector>

#include "statistics/verdict.hpp"

namespace statistics {

// The family-wise chance of error that round `round` (from 1) of a race may spend.
double race_alpha(std::size_t round, double alpha = kFamilyAlpha);

struct round_verdict {
    task_verdict verdict;    // at race_alpha(round)
    std::vector<bool> out;   // per contender: called worse, so dropped
    // With `within`: every setting that stays has a ratio to the best whose upper end
    // lies below it (the best's own ratio is 1), and more than one stays.
    bool within = false;
};

// Judges the settings still in a race at the end of round `round` (from 1); `within`
// (above 1), when given, is the ratio within which the settings that stay end the race.
round_verdict judge_round(const std::vector<contender>& settings, std::size_t round,
                          std::optional<double> within = std::nullopt, double alpha = kFamilyAlpha);

}  // namespace statistics
