#include "statistics/ratio.hpp"

#include <cmath>
#include <limits>

namespace statistics {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

}  // namespace

ratio_estimate ert_ratio(const ert_estimate& other, const ert_estimate& best) {
    const interval a = other.bounds, b = best.bounds;
    if (!(best.ert > 0) || !std::isfinite(best.ert) || !(b.low > 0) || std::isnan(other.ert))
        return {kNaN, {kNaN, kNaN}};
    if (!std::isfinite(other.ert)) {
        const double low = a.low > 0 && std::isfinite(b.high) ? a.low / b.high : kNaN;
        return {kInf, {low, kInf}};
    }
    const double d = std::log(other.ert) - std::log(best.ert);
    const double down = std::hypot(std::log(other.ert) - std::log(a.low), std::log(b.high) - std::log(best.ert));
    const double up = std::hypot(std::log(a.high) - std::log(other.ert), std::log(best.ert) - std::log(b.low));
    return {std::exp(d), {std::exp(d - down), std::exp(d + up)}};
}

}  // namespace statistics
