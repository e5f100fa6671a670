// ln and exp against MPFR on 10^7 seeded arguments of each range the program uses (ln of
// every stored distance, exp of minus a stored logarithm), through both routes, with the
// rate at which the fast route leaves the rounding to MPFR.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <tuple>

#include "exhaustive_support.hpp"
#include "mpfr_reference.hpp"
#include "numeric/lnexp_detail.hpp"
#include "numeric/real.hpp"

namespace {

using namespace lnexp_check;

// ---- 10^7 seeded arguments per range ----

using exhaustive::cases;

// A stored distance: every REAL value above 0 alike (exponent byte 1..255, 39 random bits).
double random_real(exhaustive::draws& d) {
    const std::uint64_t bits = d.next();
    const int exponent = 1 + static_cast<int>(bits % 255);
    const std::uint64_t fraction = (bits >> 8) & ((std::uint64_t{1} << 39) - 1);
    return std::ldexp(static_cast<double>(fraction | (std::uint64_t{1} << 39)), exponent - 129 - 39);
}

constexpr int kShards = 8;

struct range_case {
    const char* name;
    bool ln;
};

class LnExpRange : public ::testing::TestWithParam<std::tuple<range_case, int>> {};

TEST_P(LnExpRange, IsCorrectlyRoundedOnEveryCase) {
    const auto& [range, shard] = GetParam();
    exhaustive::draws draws((range.ln ? 0x1000 : 0x2000) + static_cast<std::uint64_t>(shard));
    const long n = cases() / kShards;
    long differences = 0, undecided = 0;
    for (long i = 0; i < n; ++i) {
        const double d = random_real(draws);
        // exp's argument as the program makes it: -DIST, DIST = ln d stored.
        const WORKING x = range.ln ? WORKING(d) : -WORKING(stored_ln(d));
        const WORKING got = range.ln ? working_ln(x) : working_exp(x);
        const std::optional<WORKING> fast = range.ln ? lnexp_detail::ln_fast(x) : lnexp_detail::exp_fast(x);
        const WORKING wanted = reference(range.ln, x);
        if (!fast) ++undecided;
        if ((!same(got, wanted) || (fast && !same(*fast, wanted))) && ++differences <= 5)
            ADD_FAILURE() << range.name << " of " << shown(x) << ": " << shown(got) << ", correct " << shown(wanted);
    }
    EXPECT_EQ(differences, 0);
    std::printf("%s shard %d: %ld cases, %ld left to MPFR by the fast route\n", range.name, shard, n, undecided);
    RecordProperty("undecided", std::to_string(undecided));
}

INSTANTIATE_TEST_SUITE_P(Ranges, LnExpRange,
                         ::testing::Combine(::testing::Values(range_case{"ln_of_every_real", true},
                                                              range_case{"exp_of_minus_stored_ln", false}),
                                            ::testing::Range(0, kShards)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    std::to_string(std::get<1>(info.param));
                         });

}  // namespace
