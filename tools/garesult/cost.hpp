#pragma once
// What a run costs. A generation evaluates all K members of the population, so the cost
// of a run is counted in evaluations (K x generations) by default, or in generations. A
// run that reaches the goal costs the generation it reached it in; a miss costs what it
// actually ran: the first generation number at or above the limit E x 256 / K (at least
// 1, since the first generation is always evaluated), which the record shows rounded.
#include <cstdint>
#include <optional>
#include <string_view>

namespace garesult {

enum class cost_unit { evaluations, generations };

// "evaluations" or "generations": the unit's name in headers and outputs.
std::string_view unit_name(cost_unit unit);
// The unit a name gives; empty for another word.
std::optional<cost_unit> unit_named(std::string_view name);

// The generation at which a run of K members and error level E stops without reaching
// the goal: the least generation number g >= 1 with g >= E x 256 / K as the program
// works it out. Empty when K is not 1 or more, or E is beyond any the program can write.
std::optional<std::uint64_t> generation_limit(long long K, long long E);

struct setting_summary;

// The cost of a run of the setting that stopped at `generation`, in the unit; NaN when
// the unit needs the population size and the record lost it.
double run_cost(const setting_summary& s, double generation, cost_unit unit);
// What a miss of the setting costs in the unit (its budget); NaN when not known.
double budget(const setting_summary& s, cost_unit unit);
// The factor from generations to the unit: K for evaluations, 1 for generations.
double unit_scale(const setting_summary& s, cost_unit unit);

}  // namespace garesult
