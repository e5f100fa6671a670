/*
 * Checks how the lists given to --targets and --budget are lifted out of the command line: the
 * remaining words are returned, and each list goes into its own string.
 */
#include "garesult/anytime_mode.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

TEST(AnytimeCommandLine, ListsAreTakenOnlyWhereTheyCannotBeInputs) {
    using words = std::vector<std::string>;
    // The bare option stays in kept even when its list is taken. The word s is no list of numbers,
    // so it remains an input.
    struct list_case {
        words given, kept;
        std::string targets, budgets;
    } cases[] = {
        {{"--targets", "s", "--svg", "t.svg"}, {"--targets", "s", "--svg", "t.svg"}, "", ""},
        {{"--targets", "10,1,0.1", "s"}, {"--targets", "s"}, "10,1,0.1", ""},
        {{"--targets=10", "--budget=100,1e4", "s"}, {"--targets", "--budget", "s"}, "10", "100,1e4"},
        {{"--budget", "--csv"}, {"--budget", "--csv"}, "", ""},
        {{"--budget", "-5"}, {"--budget", "-5"}, "", ""},   // not a list of numbers above 0
        {{"--targets="}, {"--targets"}, ",", ""},           // refused later as an empty list
    };
    for (const list_case& c : cases) {
        std::string targets, budgets;
        EXPECT_EQ(garesult::take_anytime_lists(c.given, targets, budgets), c.kept) << c.given[0];
        EXPECT_EQ(targets, c.targets);
        EXPECT_EQ(budgets, c.budgets);
    }
    // One empty item voids the whole list: 1,,2 gives nothing, not 1 and 2.
    EXPECT_TRUE(garesult::positive_list("1,,2").empty());
    EXPECT_EQ(garesult::positive_list("1e2,0.5"), (std::vector<double>{100, 0.5}));
}

}  // namespace
