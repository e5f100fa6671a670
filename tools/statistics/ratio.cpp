/*
 * Divides one ert by another on the log scale and combines their intervals into one for the ratio,
 * after returning early where a logarithm would not be finite.
 */
#include "statistics/ratio.hpp"

#include <cmath>
#include <limits>

#include "statistics/portable_math.hpp"

namespace statistics {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

}  // namespace

ratio_estimate ert_ratio(const ert_estimate& other, const ert_estimate& best) {
    const interval a = other.bounds, b = best.bounds;
    // The negated comparisons also catch NaN.
    if (!(best.ert > 0) || !std::isfinite(best.ert) || !(b.low > 0) || std::isnan(other.ert))
        return {kNaN, {kNaN, kNaN}};
    if (!std::isfinite(other.ert)) {
        const double low = a.low > 0 && std::isfinite(b.high) ? a.low / b.high : kNaN;
        return {kInf, {low, kInf}};
    }
    const double d = portable::log(other.ert) - portable::log(best.ert);
    // The ratio is least with other low and best high, so those two distances pair up here: 0.3
    // and 0.4 give 0.5.
    const double down = portable::hypot(portable::log(other.ert) - portable::log(a.low), portable::log(b.high) - portable::log(best.ert));
    const double up = portable::hypot(portable::log(a.high) - portable::log(other.ert), portable::log(best.ert) - portable::log(b.low));
    return {portable::exp(d), {portable::exp(d - down), portable::exp(d + up)}};
}

}  // namespace statistics
