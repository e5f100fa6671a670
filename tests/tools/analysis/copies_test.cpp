/*
 * Checks two ways of noticing runs that were counted more than once. A copy_finder is fed run by
 * run and compares seeds or trajectory fingerprints within one setting, while repeated_experiments
 * looks at a whole sequence of outcomes for a block that recurs. The second must also judge
 * whether independent runs could have repeated by chance.
 */
#include "analysis/copies.hpp"

#include <cstdint>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

namespace {

TEST(CopyFinder, FindsRunsThatRepeatTheSeedOfAnotherRunOfTheirSetting) {
    analysis::copy_finder copies;
    // Three runs share seed 5; the first counts as the original, which leaves two copies.
    for (const std::uint32_t seed : {5u, 6u, 5u, 5u}) copies.add("K:10 G:  1.00000000", seed);
    copies.add("K:10 G:  1.00000000", std::nullopt);
    // Seeds 5 and 6 occur under K:10 as well, but each setting is compared only with itself, so
    // K:20 does not appear in the result.
    copies.add("K:20 G:  1.00000000", 5u);  // another setting: no copy
    copies.add("K:20 G:  1.00000000", 6u);
    const std::vector<analysis::copied_setting> found = copies.copies();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].settings, "K:10 G:  1.00000000");
    EXPECT_EQ(found[0].copies, 2u);
    EXPECT_EQ(found[0].trajectory_copies, 0u);
}

TEST(CopyFinder, FindsRunsThatRepeatTheTrajectoryOfAnotherRunOfTheirSetting) {
    analysis::copy_finder copies;
    for (const std::uint64_t line : {7u, 7u, 7u, 8u}) copies.add_trajectory("K:10", line);
    copies.add_trajectory("K:20", 7u);
    const std::vector<analysis::copied_setting> found = copies.copies();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].trajectory_copies, 2u);
}

// Experiments by the fingerprint of their pair: A, B, ... different outcomes.
std::vector<std::uint64_t> repeated(const std::vector<std::uint64_t>& block, std::size_t times) {
    std::vector<std::uint64_t> all;
    for (std::size_t i = 0; i < times; ++i) all.insert(all.end(), block.begin(), block.end());
    return all;
}

// The chances in the labels multiply the share of each outcome over the runs after the first
// block. Ten different runs twice give (1/10)^10, while {1, 2} twice gives (1/2)^2 = 1/4. By the
// same reckoning {1, 1, 1, 2} four times gives (3/4)^9 x (1/4)^3, about 0.0012, which is still not
// rare enough to be called a copy.
TEST(RepeatedExperiments, AreCopiesOnlyWhereIndependentRunsWouldNotRepeatThem) {
    const std::vector<std::uint64_t> ten = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    struct repeat_case {
        const char* why;
        std::vector<std::uint64_t> pairs;
        std::optional<std::uint64_t> copies, block;
    } cases[] = {
        {"20 copies of a file of ten different runs", repeated(ten, 20), 20, 10},
        {"two copies of it: a chance of 10^-10", repeated(ten, 2), 2, 10},
        {"all runs alike (all missed, all reached in generation 1): chance 1", repeated({4}, 50), {}, {}},
        {"two outcomes in turn: a chance of 1/4", repeated({1, 2}, 2), {}, {}},
        {"two outcomes in turn, 40 times: (1/2)^78", repeated({1, 2}, 40), 40, 2},
        {"mostly one outcome: 3/4 of A, four times over", repeated({1, 1, 1, 2}, 4), {}, {}},
        {"no repeat", ten, {}, {}},
        {"a repeat with a different last run", [&] {
             // One changed run at the end of 30 is enough to break the repeat, since the blocks
             // have to match over the whole sequence.
             std::vector<std::uint64_t> p = repeated(ten, 3);
             p.back() = 99;
             return p;
         }(), {}, {}},
        {"nothing", {}, {}, {}},
    };
    for (const repeat_case& c : cases) {
        const std::optional<analysis::repeated_sequence> r = analysis::repeated_experiments(c.pairs);
        ASSERT_EQ(r.has_value(), c.copies.has_value()) << c.why;
        // The cases set copies and block together or leave both empty, so past this point both can
        // be dereferenced.
        if (!r) continue;
        EXPECT_EQ(r->copies, *c.copies) << c.why;
        EXPECT_EQ(r->block, *c.block) << c.why;
    }
}

}  // namespace
