#pragma once
// What a run costs. A generation evaluates all K members of the population, so the cost
// of a run is counted in evaluations (K x generations) by default, or in generations. A
// run that reaches the goal costs the generation it reached it in; a miss costs what it
// actually ran: the first generation number at or above the limit E x 256 / K (at least
// 1, since the first generation is always evaluated; reading/generation_limit.hpp), which
// the record shows rounded. That generation is also the run's budget: the most it could
// have cost.
#include <cstdint>
#include <optional>
#include <string_view>

#include "reading/record_texts.hpp"

namespace analysis {

enum class cost_unit { evaluations, generations };

// "evaluations" or "generations": the unit's name in headers and outputs.
std::string_view unit_name(cost_unit unit);
// The unit a name gives; empty for another word.
std::optional<cost_unit> unit_named(std::string_view name);

// What the costs of a setting's runs follow from: its K and the generation at which a
// miss stops, each empty when the record does not tell it.
struct cost_basis {
    std::optional<std::uint64_t> population;        // K
    std::optional<std::uint64_t> generation_limit;  // where a miss stopped (from K and E)
};
// The basis of a setting of these values: K when it is a whole number from 1, and the
// limit when E is a whole number too.
cost_basis cost_basis_of(const reading::parameter_fields& values);

// The generation a run stopped at: a success's, or for a miss the generation its K and E
// give (the record's rounded limit when they do not); 0 when the record holds no number.
// Inline: the reader asks it of every run.
inline double generations_run(const cost_basis& basis, const reading::outcome_fields& outcome) {
    // A miss ran to the generation its K and E give; the record shows that limit rounded.
    if (!outcome.achieved && basis.generation_limit) return static_cast<double>(*basis.generation_limit);
    return reading::record_number(outcome.generation_or_limit).value_or(0.0);
}

// The factor from generations to the unit: K for evaluations (NaN when the record lost
// it), 1 for generations.
double unit_scale(const cost_basis& basis, cost_unit unit);
// The cost of a run that stopped at `generation`, in the unit; NaN when the unit needs the
// population size and the record lost it.
double run_cost(const cost_basis& basis, double generation, cost_unit unit);
// What a miss costs in the unit (the budget of every run of the setting); NaN when not known.
double budget(const cost_basis& basis, cost_unit unit);

}  // namespace analysis
