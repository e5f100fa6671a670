#pragma once
// What a run costs. A generation evaluates all K members of the population, so the cost
// of a run is counted in evaluations (K x generations) by default, or in generations. A
// run that reaches the goal costs the generation it reached it in; a miss costs what it
// actually ran: the first generation number at or above the limit E x 256 / K (at least
// 1, since the first generation is always evaluated; reading/generation_limit.hpp), which
// the record shows rounded.
#include <optional>
#include <string_view>

namespace analysis {

enum class cost_unit { evaluations, generations };

// "evaluations" or "generations": the unit's name in headers and outputs.
std::string_view unit_name(cost_unit unit);
// The unit a name gives; empty for another word.
std::optional<cost_unit> unit_named(std::string_view name);

}  // namespace analysis
