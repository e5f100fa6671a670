#include "statistics/student_t.hpp"

#include <array>
#include <atomic>
#include <cmath>
#include <unordered_map>

#include "statistics/portable_math.hpp"
#include "statistics/proportion.hpp"

namespace statistics {

namespace {

constexpr double kPi = 3.14159265358979323846;

// P(|T| <= t) for Student's t with a whole number nu of degrees of freedom, by the finite
// series in the angle atan(t / sqrt(nu)) (one term per two degrees of freedom).
double student_central(double t, std::uint64_t nu) {
    // With u = t / sqrt(nu) and theta = atan(u): cos^2 theta = 1 / (1 + u^2) and
    // sin theta = u / sqrt(1 + u^2), with no sine or cosine to compute.
    const double u = t / std::sqrt(static_cast<double>(nu));
    const double theta = portable::atan(u);
    const double c2 = 1.0 / (1.0 + u * u), sine = u * std::sqrt(c2), cosine = std::sqrt(c2);
    double term = 1.0, sum = 1.0;
    if (nu % 2 == 0) {
        for (std::uint64_t j = 2; j + 2 <= nu; j += 2) {
            term *= c2 * static_cast<double>(j - 1) / static_cast<double>(j);
            sum += term;
        }
        return sine * sum;
    }
    if (nu == 1) return 2.0 / kPi * theta;
    for (std::uint64_t j = 3; j + 2 <= nu; j += 2) {
        term *= c2 * static_cast<double>(j - 1) / static_cast<double>(j);
        sum += term;
    }
    return 2.0 / kPi * (theta + sine * cosine * sum);
}

// Many degrees of freedom: the Cornish-Fisher expansion of t about the normal point z,
// far below double precision's error from nu = 2000 on.
double student_expansion(double z, double nu) {
    const double z2 = z * z;
    return z + z * (z2 + 1) / (4 * nu) + z * ((5 * z2 + 16) * z2 + 3) / (96 * nu * nu) +
           z * (((3 * z2 + 19) * z2 + 17) * z2 - 15) / (384 * nu * nu * nu);
}

// The t of P(|T| <= t) = level by bisection on the series, the upper end doubled until it
// holds the point (nu = 1 at 95 % needs 12.7, at 1 - 1e-6 over 600,000).
double solve_student(std::uint64_t nu, double level) {
    double low = 0.0, high = 1000.0;
    while (student_central(high, nu) < level && high < 1e300) low = high, high *= 2.0;
    for (int step = 0; step < 400 && high - low > 1e-15 * high; ++step) {
        const double mid = 0.5 * (low + high);
        (student_central(mid, nu) < level ? low : high) = mid;
    }
    return 0.5 * (low + high);
}

}  // namespace

double student_t_quantile(std::uint64_t nu, double level) {
    if (nu >= 2000) return student_expansion(normal_point(level), static_cast<double>(nu));
    if (level != 0.95) {
        // A task's verdict asks for one level at many degrees of freedom: those of the last
        // level are kept, per thread.
        thread_local double known_level = 0.0;
        thread_local std::unordered_map<std::uint64_t, double> known;
        if (level != known_level) known.clear(), known_level = level;
        const auto [at, added] = known.try_emplace(nu, 0.0);
        if (added) at->second = solve_student(nu, level);
        return at->second;
    }
    // Worked out once per number of degrees of freedom, by whichever thread needs it first.
    static std::array<std::atomic<double>, 2000> known{};
    if (const double t = known[nu].load(std::memory_order_relaxed); t != 0.0) return t;
    const double t = solve_student(nu, level);
    known[nu].store(t, std::memory_order_relaxed);
    return t;
}

}  // namespace statistics
