#include "support/exact_decimal.hpp"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

// A natural number in base 10^9, least significant limb first.
using big_natural = std::vector<std::uint32_t>;
constexpr std::uint32_t kLimb = 1000000000u;

void multiply(big_natural& n, std::uint32_t factor) {
    std::uint64_t carry = 0;
    for (auto& limb : n) {
        const std::uint64_t t = std::uint64_t{limb} * factor + carry;
        limb = static_cast<std::uint32_t>(t % kLimb);
        carry = t / kLimb;
    }
    while (carry > 0) {
        n.push_back(static_cast<std::uint32_t>(carry % kLimb));
        carry /= kLimb;
    }
}

// n * base^count, in factors that keep every product within 64 bits.
void multiply_by_power(big_natural& n, std::uint32_t base, std::uint32_t chunk_factor, int chunk, long count) {
    for (; count >= chunk; count -= chunk) multiply(n, chunk_factor);
    std::uint32_t rest = 1;
    for (; count > 0; --count) rest *= base;
    multiply(n, rest);
}

std::string decimal_text(const big_natural& n) {
    std::string s = std::to_string(n.back());
    for (auto i = n.size() - 1; i-- > 0;) {
        char limb[16];
        std::snprintf(limb, sizeof limb, "%09u", n[i]);
        s += limb;
    }
    return s;
}

}  // namespace

exact_decimal exact_decimal_of(WORKING x) {
    exact_decimal d;
    x = std::fabs(x);
    if (x == 0.0L) return d;
    // x = M * 2^q with M a 64-bit integer: exact, since the significand has 64 bits.
    int e = 0;
    const WORKING m = std::frexp(x, &e);
    const auto M = static_cast<std::uint64_t>(std::ldexp(m, 64));
    const long q = e - 64L;
    big_natural n{static_cast<std::uint32_t>(M % kLimb), static_cast<std::uint32_t>(M / kLimb % kLimb),
                  static_cast<std::uint32_t>(M / kLimb / kLimb)};
    while (n.size() > 1 && n.back() == 0) n.pop_back();
    // For q < 0, x = M * 5^-q / 10^-q.
    if (q >= 0)
        multiply_by_power(n, 2, 1u << 29, 29, q);
    else
        multiply_by_power(n, 5, 1220703125u, 13, -q);
    d.digits = decimal_text(n);
    d.exponent = static_cast<int>(d.digits.size()) - 1 + static_cast<int>(q < 0 ? q : 0);
    while (d.digits.back() == '0') d.digits.pop_back();
    return d;
}
