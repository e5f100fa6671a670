/*
 * Turns the K and E texts of a setting into numbers once, as a cost_basis, and prices generations
 * from it by one multiplication. A figure that is not known comes out as NaN, which passes through
 * the product, so callers test with isfinite.
 */
#include "analysis/cost.hpp"

#include <cmath>
#include <limits>

#include "reading/generation_limit.hpp"

namespace analysis {

std::string_view unit_name(cost_unit unit) { return unit == cost_unit::generations ? "generations" : "evaluations"; }

std::optional<cost_unit> unit_named(std::string_view name) {
    if (name == "evaluations") return cost_unit::evaluations;
    if (name == "generations") return cost_unit::generations;
    return std::nullopt;
}

cost_basis cost_basis_of(const reading::parameter_fields& values) {
    cost_basis b;
    const std::optional<double> k = reading::record_number(values.capacity);
    const std::optional<double> e = reading::record_number(values.error_level);
    // The 1e15 bound keeps the value exact as a double and inside the integer types cast to below.
    // K = 2.5 or 0 leaves the whole basis empty; a bad E leaves K in place and just the limit
    // empty.
    if (!k || *k < 1 || *k > 1e15 || *k != std::floor(*k)) return b;
    b.population = static_cast<std::uint64_t>(*k);
    if (e && std::fabs(*e) < 1e15 && *e == std::floor(*e))
        b.generation_limit = reading::generation_limit(static_cast<long long>(*k), static_cast<long long>(*e));
    return b;
}

double unit_scale(const cost_basis& basis, cost_unit unit) {
    if (unit == cost_unit::generations) return 1.0;
    return basis.population ? static_cast<double>(*basis.population) : std::numeric_limits<double>::quiet_NaN();
}

double run_cost(const cost_basis& basis, double generation, cost_unit unit) {
    return generation * unit_scale(basis, unit);
}

double budget(const cost_basis& basis, cost_unit unit) {
    if (!basis.generation_limit) return std::numeric_limits<double>::quiet_NaN();
    return run_cost(basis, static_cast<double>(*basis.generation_limit), unit);
}

}  // namespace analysis
