#include "statistics/proportion.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cmath>
#include <limits>

#include "statistics/portable_math.hpp"

namespace statistics {

namespace {

// ln Gamma(a) of a whole a >= 1: ln (a - 1)!. The beta functions here take counts of runs.
double log_gamma_of_whole(double a) { return portable::log_factorial(static_cast<std::uint64_t>(a) - 1); }

// The regularised incomplete beta function I_x(a, b) for a, b > 0 and 0 < x < 1, by its
// continued fraction (Abramowitz and Stegun 26.5.8) evaluated with the modified Lentz
// method; on the side of x where the fraction converges fast, by the symmetry
// I_x(a, b) = 1 - I_{1-x}(b, a) on the other.
double incomplete_beta(double a, double b, double x) {
    if (x > (a + 1.0) / (a + b + 2.0)) return 1.0 - incomplete_beta(b, a, 1.0 - x);
    const double log_front = a * portable::log(x) + b * portable::log1p(-x) - portable::log(a) -
                             (log_gamma_of_whole(a) + log_gamma_of_whole(b) - log_gamma_of_whole(a + b));
    constexpr double tiny = 1e-300;
    double c = 1.0, d = 1.0 - (a + b) * x / (a + 1.0);
    d = 1.0 / (std::fabs(d) < tiny ? tiny : d);
    double fraction = d;
    for (int m = 1; m < 100000; ++m) {
        const double md = m;
        // The even step, then the odd one, of the fraction's terms.
        const double even = md * (b - md) * x / ((a + 2 * md - 1) * (a + 2 * md));
        const double odd = -(a + md) * (a + b + md) * x / ((a + 2 * md) * (a + 2 * md + 1));
        for (const double term : {even, odd}) {
            d = 1.0 + term * d;
            d = 1.0 / (std::fabs(d) < tiny ? tiny : d);
            c = 1.0 + term / c;
            if (std::fabs(c) < tiny) c = tiny;
            fraction *= c * d;
        }
        if (std::fabs(c * d - 1.0) < 1e-15) break;
    }
    return portable::exp(log_front) * fraction;
}

// P(X >= k) for X binomial with n trials of chance p (0 < k <= n, 0 < p < 1).
double binomial_upper_tail(std::uint64_t k, std::uint64_t n, double p) {
    return incomplete_beta(static_cast<double>(k), static_cast<double>(n - k + 1), p);
}

// The rate p in [low, high] at which P(X >= k) = outside, X binomial (0 < k < n): Newton's
// steps on the tail, whose slope is the Beta(k, n - k + 1) density, kept inside a bracket
// that bisection narrows whenever a step would leave it; to a relative 1e-15.
double tail_point(std::uint64_t k, std::uint64_t n, double outside, double low, double high) {
    const double a = static_cast<double>(k), b = static_cast<double>(n - k + 1);
    const double log_beta = log_gamma_of_whole(a) + log_gamma_of_whole(b) - log_gamma_of_whole(a + b);
    double p = 0.5 * (low + high);
    for (int step = 0; step < 400; ++step) {
        const double f = binomial_upper_tail(k, n, p) - outside;
        (f < 0 ? low : high) = p;
        const double slope = portable::exp((a - 1) * portable::log(p) + (b - 1) * portable::log1p(-p) - log_beta);
        double next = p - f / slope;
        if (!(next > low && next < high)) next = 0.5 * (low + high);
        if (std::fabs(next - p) <= 1e-15 * p || high - low <= 1e-15 * high) return next;
        p = next;
    }
    return p;
}

// The share outside an interval on each side at a two-sided level.
double tail_of(double level) { return (1.0 - level) / 2.0; }

}  // namespace

double normal_point(double level) {
    if (level == 0.95) return kZ95;
    // A task's verdict asks for a few levels many times: the last four are kept, per thread.
    struct known {
        double level = 0.0, point = 0.0;
    };
    thread_local std::array<known, 4> points{};
    thread_local std::size_t next = 0;
    for (const known& k : points)
        if (k.level == level) return k.point;
    // P(|Z| > z) = erfc(z / sqrt 2) falls from 1 at 0: bisection to the last bits.
    const double outside = 1.0 - level;
    double low = 0.0, high = 40.0;
    for (int step = 0; step < 200 && high - low > 1e-15 * high; ++step) {
        const double mid = 0.5 * (low + high);
        (portable::erfc(mid / std::sqrt(2.0)) > outside ? low : high) = mid;
    }
    points[next] = {level, 0.5 * (low + high)};
    next = (next + 1) % points.size();
    return 0.5 * (low + high);
}

interval wilson_interval(std::uint64_t k, std::uint64_t n, double level) {
    const double z = normal_point(level);
    const auto nd = static_cast<double>(n);
    const double p = static_cast<double>(k) / nd;
    const double z2 = z * z;
    const double centre = (p + z2 / (2.0 * nd)) / (1.0 + z2 / nd);
    const double half = z / (1.0 + z2 / nd) * std::sqrt(p * (1.0 - p) / nd + z2 / (4.0 * nd * nd));
    // The bounds at 0 and at n are exactly 0 and 1; rounding would miss them by an ulp.
    return {k == 0 ? 0.0 : std::max(0.0, centre - half), k == n ? 1.0 : std::min(1.0, centre + half)};
}

double exact_lower_bound(std::uint64_t k, std::uint64_t n, double level) {
    if (k == 0) return 0.0;
    const double outside = 1.0 - level;
    if (k == n) return portable::pow(outside, 1.0 / static_cast<double>(n));
    return tail_point(k, n, outside, 0.0, 1.0);
}

double lower_rate_bound(std::uint64_t k, std::uint64_t n, double level) {
    const double wilson = wilson_interval(k, n, level).low;
    if (k == 0 || wilson <= 0.0) return wilson;
    // The exact bound is the lower one only where the tail at Wilson's is above 1 - level:
    // one look at the tail spares the search for most counts.
    if (k < n && binomial_upper_tail(k, n, wilson) <= 1.0 - level) return wilson;
    // Below Wilson's, then: the search keeps to [0, Wilson's].
    return k == n ? std::min(wilson, exact_lower_bound(k, n, level)) : tail_point(k, n, 1.0 - level, 0.0, wilson);
}

double unlike_share(std::uint64_t k, double level) {
    // 0.025 itself at 95 %, not (1 - 0.95) / 2, which rounds an ulp away from it.
    const double tail = level == 0.95 ? 0.025 : tail_of(level);
    return 1.0 - portable::pow(tail, 1.0 / static_cast<double>(k));
}

}  // namespace statistics
