// ln and exp against MPFR on seeded arguments: 10^7 of each range the program uses (ln of
// every stored distance, exp of minus a stored logarithm) and 2 x 10^6 of any argument of
// either function, through every route, with the rate at which each route leaves the
// rounding to the next.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <tuple>

#include "exhaustive_support.hpp"
#include "lnexp_arguments.hpp"
#include "mpfr_reference.hpp"
#include "numeric/lnexp_detail.hpp"

namespace {

using namespace lnexp_check;

// Each range is split into this many separate tests, which a runner can spread over processes.
constexpr int kShards = 8;

struct range_case {
    family f;
    long divisor;  // of the exhaustive count
};

class LnExpRange : public ::testing::TestWithParam<std::tuple<range_case, int>> {};

// Checks the public function and both routes against MPFR for each argument. A route may decline
// by returning an empty optional, but a value it does return must be the correctly rounded one.
TEST_P(LnExpRange, IsCorrectlyRoundedOnEveryCase) {
    const auto& [range, shard] = GetParam();
    const bool ln = is_ln(range.f);
    // Shards stay below 0x1000, so no two tests share a seed: family 1, shard 3 gets 0x2003.
    // Reordering the enumerators of family changes the arguments drawn.
    exhaustive::draws draws(0x1000 * (1 + static_cast<std::uint64_t>(range.f)) + static_cast<std::uint64_t>(shard));
    // Unscaled, that is 10^7 / 8 = 1250000 cases per shard, or 250000 with divisor 5.
    const long n = exhaustive::cases() / range.divisor / kShards;
    long differences = 0, left_by_first = 0, left_by_second = 0;
    for (long i = 0; i < n; ++i) {
        const WORKING x = argument(range.f, draws);
        const WORKING got = ln ? working_ln(x) : working_exp(x);
        const std::optional<WORKING> first = ln ? lnexp_detail::ln_first(x) : lnexp_detail::exp_first(x);
        // Runs even when the first route has answered, so the second is tested on all arguments
        // and not just on the hard ones.
        const std::optional<WORKING> second = ln ? lnexp_detail::ln_second(x) : lnexp_detail::exp_second(x);
        const WORKING wanted = reference(ln, x);
        if (!first) ++left_by_first;
        // Counts arguments that both routes declined, so it is a part of left_by_first.
        if (!first && !second) ++left_by_second;
        const bool wrong = !same(got, wanted) || (first && !same(*first, wanted)) || (second && !same(*second, wanted));
        // All differences are counted, but only the first five are reported to keep the log short.
        if (wrong && ++differences <= 5)
            ADD_FAILURE() << name_of(range.f) << " of " << shown(x) << ": " << shown(got) << ", correct "
                          << shown(wanted);
    }
    EXPECT_EQ(differences, 0);
    // These rates are only reported; no limit on them is asserted.
    std::printf("%s shard %d: %ld cases, %ld left by the first route, %ld of them by the second too\n",
                name_of(range.f), shard, n, left_by_first, left_by_second);
    RecordProperty("left_by_first", std::to_string(left_by_first));
    RecordProperty("left_by_second", std::to_string(left_by_second));
}

INSTANTIATE_TEST_SUITE_P(Ranges, LnExpRange,
                         ::testing::Combine(::testing::Values(range_case{family::ln_of_every_real, 1},
                                                              range_case{family::exp_of_minus_stored_ln, 1},
                                                              range_case{family::ln_of_any_working, 5},
                                                              range_case{family::exp_of_any_argument, 5}),
                                            ::testing::Range(0, kShards)),
                         [](const auto& info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names and needs them unique, as in ln_of_every_real_3, so name_of
                             // must keep to that.
                             return std::string(name_of(std::get<0>(info.param).f)) + "_" +
                                    std::to_string(std::get<1>(info.param));
                         });

}  // namespace
