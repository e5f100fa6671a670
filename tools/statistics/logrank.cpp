/*
 * Merges the costs of both groups into one ordered timeline and walks it once, setting group a's
 * events against those its share of the runs at risk would predict. The risk counts start at the
 * full group sizes and shrink after each time, so the walk has to go in ascending order.
 */
#include "statistics/logrank.hpp"

#include <cmath>
#include <limits>

#include "statistics/portable_math.hpp"
#include "statistics/sum.hpp"

namespace statistics {

logrank_result logrank_test(const costed_runs& a, const costed_runs& b) {
    // Every time at which something happens, with what happens to each group there.
    struct at_time {
        double events_a = 0, events_b = 0, censored_a = 0, censored_b = 0;
    };
    std::map<double, at_time> times;
    double risk_a = 0, risk_b = 0;
    for (const auto& [t, n] : a.events) times[t].events_a += static_cast<double>(n), risk_a += static_cast<double>(n);
    for (const auto& [t, n] : a.censored)
        times[t].censored_a += static_cast<double>(n), risk_a += static_cast<double>(n);
    for (const auto& [t, n] : b.events) times[t].events_b += static_cast<double>(n), risk_b += static_cast<double>(n);
    for (const auto& [t, n] : b.censored)
        times[t].censored_b += static_cast<double>(n), risk_b += static_cast<double>(n);
    compensated_sum observed, expected, variance;
    for (const auto& [t, h] : times) {
        const double d = h.events_a + h.events_b, n = risk_a + risk_b;
        if (d > 0 && n > 0) {
            observed.add(h.events_a);
            expected.add(d * risk_a / n);
            // Hypergeometric variance; a single run at risk adds none and would divide by zero.
            // One event with 2 of 4 runs in a adds 0.25.
            if (n > 1) variance.add(d * (risk_a / n) * (1 - risk_a / n) * (n - d) / (n - 1));
        }
        // Runs censored at a time are at risk at it, and leave after.
        risk_a -= h.events_a + h.censored_a;
        risk_b -= h.events_b + h.censored_b;
    }
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    // Negated so that a NaN variance ends here too.
    if (!(variance.value() > 0)) return {kNaN, kNaN};
    const double difference = observed.value() - expected.value();
    const double chi = difference * difference / variance.value();
    // The upper tail of chi-square with one degree of freedom: 3.84 gives about 0.05.
    return {chi, portable::erfc(std::sqrt(chi / 2))};
}

}  // namespace statistics
