#include "statistics/portable_math.hpp"

#include <array>
#include <cmath>
#include <limits>

namespace statistics::portable {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// ln 2 in two parts: the high part has 32 trailing zero bits, so k x kLn2High is exact for
// every |k| below 2^20 (Cody and Waite's reduction).
constexpr double kLn2High = 6.93147180369123816490e-01;
constexpr double kLn2Low = 1.90821492927058770002e-10;
constexpr double kInvLn2 = 1.44269504088896338700e+00;
constexpr double kLn10 = 2.30258509299404568402e+00;
constexpr double kInvLn10 = 4.34294481903251827651e-01;
constexpr double kPi = 3.14159265358979323846;
constexpr double kSqrt3 = 1.73205080756887729353;
constexpr double kTanPiOver12 = 0.26794919243112270647;  // 2 - sqrt(3)
constexpr double kHalfLog2Pi = 0.91893853320467274178;    // ln(2 pi) / 2
constexpr double kTwoOverSqrtPi = 1.12837916709551257390;
constexpr double kOneOverSqrtPi = 0.56418958354775628695;

// a x b as an unevaluated sum high + low, exactly (Dekker's product, with Veltkamp's split
// of each factor into halves of 26 bits; no fused multiply-add needed).
struct two_parts {
    double high, low;
};
two_parts exact_product(double a, double b) {
    constexpr double kSplit = 134217729.0;  // 2^27 + 1
    const double ca = kSplit * a, cb = kSplit * b;
    const double a_high = ca - (ca - a), a_low = a - a_high;
    const double b_high = cb - (cb - b), b_low = b - b_high;
    const double high = a * b;
    const double low = ((a_high * b_high - high) + a_high * b_low + a_low * b_high) + a_low * b_low;
    return {high, low};
}

// e^r for |r| <= ln(2)/2 by its Taylor series: the 17th term is below 1e-22.
double exp_reduced(double r) {
    double sum = 1.0;
    for (int n = 17; n >= 1; --n) sum = 1.0 + sum * r / n;
    return sum;
}

// atan(u) for |u| <= 2 - sqrt(3) by its series: u^31/31 is below 1e-19 there.
double atan_reduced(double u) {
    const double u2 = u * u;
    double sum = 0.0;
    for (int n = 15; n >= 0; --n) sum = (n % 2 == 0 ? 1.0 : -1.0) / (2 * n + 1) + u2 * sum;
    return u * sum;
}

}  // namespace

namespace {

// e^(x + tail), tail a correction far below x's last place.
double exp_of_sum(double x, double tail) {
    if (std::isnan(x)) return x;
    if (x > 709.782712893383973096) return kInf;
    if (x < -745.133219101941108420) return 0.0;
    const double k = std::nearbyint(x * kInvLn2);
    const double r = ((x - k * kLn2High) - k * kLn2Low) + tail;
    return std::ldexp(exp_reduced(r), static_cast<int>(k));
}

// ln(10) to twice double precision.
constexpr double kLn10Low = -2.1707562233822493508e-16;

}  // namespace

double exp(double x) { return exp_of_sum(x, 0.0); }

namespace {

// ln x for a finite x > 0 as high + low: high = e ln2 (exact, from the high part of ln 2),
// low the rest, ln m + e (the low part of ln 2), with m in [sqrt(1/2), sqrt(2)).
two_parts log_parts(double x) {
    int e = 0;
    double m = std::frexp(x, &e);  // x = m 2^e, m in [1/2, 1)
    if (m < 0.70710678118654752440) {
        m *= 2;
        --e;
    }
    // ln m = 2 artanh(s), s = (m - 1) / (m + 1), |s| <= 0.1716, and 2 s = f - s f: so
    // ln m = f - s (f - 2 s^2 T) with T = 1/3 + s^2/5 + s^4/7 + ..., whose rounding errors
    // fall on a term of the size of f^2 / 2 only (s^24 / 25 is below 1e-20).
    const double f = m - 1.0;  // exact: m lies within a factor of 2 of 1
    const double s = f / (2.0 + f);
    const double s2 = s * s;
    double t = 0.0;
    for (int n = 12; n >= 1; --n) t = 1.0 / (2 * n + 1) + s2 * t;
    const double ln_m = f - s * (f - 2.0 * s2 * t);
    return {e * kLn2High, ln_m + e * kLn2Low};
}

}  // namespace

double log(double x) {
    if (std::isnan(x) || x < 0) return kNaN;
    if (x == 0) return -kInf;
    if (std::isinf(x)) return x;
    const two_parts l = log_parts(x);
    return l.high + l.low;
}

double log1p(double y) {
    if (std::isnan(y) || y < -1) return kNaN;
    if (y == -1) return -kInf;
    const double u = 1.0 + y;
    if (u == 1.0) return y;  // |y| below half a unit in the last place of 1
    // ln(u) scaled by y / (u - 1) undoes the rounding of 1 + y (Goldberg 1991, "What every
    // computer scientist should know about floating-point arithmetic", theorem 4).
    return log(u) * (y / (u - 1.0));
}

double log10(double x) { return log(x) * kInvLn10; }

double exp10(double x) {
    const two_parts p = exact_product(x, kLn10);
    return exp_of_sum(p.high, p.low + x * kLn10Low);
}

double pow(double x, double y) {
    if (y == 0) return 1.0;
    if (std::isnan(x) || std::isnan(y) || x < 0) return kNaN;
    if (x == 0) return y > 0 ? 0.0 : kInf;
    if (std::isinf(x)) return y > 0 ? kInf : 0.0;
    // y ln x to about twice double precision: the exponential multiplies its error by
    // the size of y ln x.
    const two_parts l = log_parts(x);
    const two_parts p = exact_product(y, l.high);
    return exp_of_sum(p.high, p.low + y * l.low);
}

double atan(double x) {
    if (std::isnan(x)) return x;
    if (x < 0) return -atan(-x);
    if (x > 1) return kPi / 2 - atan(1 / x);
    // atan(x) = pi/6 + atan((x sqrt(3) - 1) / (x + sqrt(3))) brings x in (2 - sqrt(3), 1]
    // down to (-(2 - sqrt(3)), 2 - sqrt(3)].
    if (x > kTanPiOver12) return kPi / 6 + atan_reduced((x * kSqrt3 - 1) / (x + kSqrt3));
    return atan_reduced(x);
}

double erfc(double x) {
    if (std::isnan(x)) return x;
    if (x < 0) return 2.0 - erfc(-x);
    if (x > 27.3) return 0.0;  // below the smallest double
    if (x < 0.5) {
        // erf(x) = 2/sqrt(pi) e^(-x^2) sum 2^n x^(2n+1) / (1 3 5 ... (2n+1)): every term
        // positive, so the sum keeps its precision, and 1 - erf loses at most a bit here.
        double term = x, sum = x;
        for (int n = 1; n < 100 && term > 1e-18 * sum; ++n) {
            term *= 2 * x * x / (2 * n + 1);
            sum += term;
        }
        return 1.0 - kTwoOverSqrtPi * exp(-x * x) * sum;
    }
    // erfc(x) = e^(-x^2) / sqrt(pi) / (x + (1/2) / (x + 1 / (x + (3/2) / (x + 2 / ...)))),
    // evaluated from the bottom. The fraction converges slowly near 0: 250 / x^2 + 40
    // levels hold it to double precision from x = 1/2 on (measured against MPFR).
    const int levels = static_cast<int>(250.0 / (x * x)) + 40;
    double tail = x;
    for (int n = levels; n >= 1; --n) tail = x + (n / 2.0) / tail;
    // x^2 exactly: its rounding error would grow by the size of x^2 in the exponential.
    const two_parts square = exact_product(x, x);
    return kOneOverSqrtPi * exp_of_sum(-square.high, -square.low) / tail;
}

double log_factorial(std::uint64_t n) {
    static const std::array<double, 256> kSmall = [] {
        std::array<double, 256> t{};
        for (std::size_t k = 2; k < t.size(); ++k) t[k] = t[k - 1] + log(static_cast<double>(k));
        return t;
    }();
    if (n < kSmall.size()) return kSmall[n];
    // Stirling's series: the next term, 1/(1680 n^7), is below 1e-20 from n = 256 on.
    const double m = static_cast<double>(n);
    const double inverse = 1.0 / m, inverse2 = inverse * inverse;
    return (m + 0.5) * log(m) - m + kHalfLog2Pi +
           inverse * (1.0 / 12 - inverse2 * (1.0 / 360 - inverse2 * (1.0 / 1260)));
}

double hypot(double a, double b) { return std::sqrt(a * a + b * b); }

}  // namespace statistics::portable
