#include "analysis/copies.hpp"

#include <cstdint>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

namespace {

TEST(CopyFinder, FindsRunsThatRepeatTheSeedOfAnotherRunOfTheirSetting) {
    analysis::copy_finder copies;
    for (const std::uint32_t seed : {5u, 6u, 5u, 5u}) copies.add("K:10 G:  1.00000000", seed);
    copies.add("K:10 G:  1.00000000", std::nullopt);
    copies.add("K:20 G:  1.00000000", 5u);  // another setting: no copy
    copies.add("K:20 G:  1.00000000", 6u);
    const std::vector<analysis::copied_setting> found = copies.copies();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].settings, "K:10 G:  1.00000000");
    EXPECT_EQ(found[0].copies, 2u);
}

}  // namespace
