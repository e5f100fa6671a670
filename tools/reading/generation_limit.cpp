#include "reading/generation_limit.hpp"

namespace reading {

// The program stores E x 2^9 / K / 2 as a 40-bit real and stops at the first generation
// at or above it. E is a 16-bit whole number, so E x 256 is below 2^23: when the quotient
// is not whole it lies at least 1/K above the whole number below it, a relative distance
// of at least 1 / (E x 256) > 2^-23, far more than the rounding to 40 bits can move it;
// when it is whole, rounding keeps it. So the ceiling of the exact quotient is the
// program's. (A hand-made record with a larger E is worked out the same way.)
std::optional<std::uint64_t> generation_limit(long long K, long long E) {
    if (K < 1 || E > (1LL << 40)) return std::nullopt;
    if (E <= 0) return 1;
    const auto k = static_cast<unsigned long long>(K);
    const auto scaled = static_cast<unsigned long long>(E) * 256ULL;
    const unsigned long long g = scaled / k + (scaled % k != 0 ? 1 : 0);
    return g < 1 ? 1 : g;
}

}  // namespace reading
