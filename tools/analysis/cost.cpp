#include "analysis/cost.hpp"

namespace analysis {

std::string_view unit_name(cost_unit unit) { return unit == cost_unit::generations ? "generations" : "evaluations"; }

std::optional<cost_unit> unit_named(std::string_view name) {
    if (name == "evaluations") return cost_unit::evaluations;
    if (name == "generations") return cost_unit::generations;
    return std::nullopt;
}

}  // namespace analysis
