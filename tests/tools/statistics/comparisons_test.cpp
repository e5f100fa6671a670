#include "statistics/fisher.hpp"
#include "statistics/holm.hpp"
#include "statistics/logrank.hpp"

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <sstream>
#include <vector>

#include <gtest/gtest.h>

#include "support/child_process.hpp"
#include "support/scratch_directory.hpp"

namespace {

TEST(Holm, StepsDownAndKeepsTheOrder) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<double> adjusted = statistics::holm({0.01, 0.04, nan, 0.03, 0.5});
    // Four known p-values: 0.01 x 4, 0.03 x 3, 0.04 x 2 (kept at least 0.09), 0.5 x 1.
    EXPECT_DOUBLE_EQ(adjusted[0], 0.04);
    EXPECT_DOUBLE_EQ(adjusted[3], 0.09);
    EXPECT_DOUBLE_EQ(adjusted[1], 0.09);
    EXPECT_DOUBLE_EQ(adjusted[4], 0.5);
    EXPECT_TRUE(std::isnan(adjusted[2]));
}

// Tables that R's fisher.test calls exactly as likely as the one seen, though floating
// point works their probabilities out a few ulps apart: unequal groups, the table seen at
// one of the two modes of equal probability. Without a tolerance for ties the p-value
// would be about 0.5.
TEST(FisherExact, CountsTablesOfEqualProbabilityAsAsExtreme) {
    EXPECT_EQ(statistics::fisher_exact_p(1, 1, 4, 9), 1.0);   // R: fisher.test(matrix(c(1, 0, 4, 5), 2))
    EXPECT_EQ(statistics::fisher_exact_p(0, 1, 9, 17), 1.0);  // R: fisher.test(matrix(c(0, 1, 9, 8), 2))
    EXPECT_EQ(statistics::fisher_exact_p(1, 3, 3, 5), 1.0);   // R: fisher.test(matrix(c(1, 2, 3, 2), 2))
}

// Large counts stay accurate: Fisher's test on hundreds of thousands of runs against R.
TEST(FisherExact, MatchesRFromFewToHundredsOfThousandsOfRuns) {
    if (::access("/usr/bin/Rscript", X_OK) != 0) GTEST_SKIP() << "R is not installed (Debian package r-base-core)";
    struct table {
        std::uint64_t a, na, b, nb;
    };
    const table tables[] = {{0, 5, 5, 5}, {3, 10, 3, 10}, {1, 2, 40, 41}, {700, 1000, 650, 1000},
                            {250'000, 500'000, 251'500, 500'000}};
    std::ostringstream script;
    for (const table& t : tables)
        script << "cat(sprintf('%.17g\\n', fisher.test(matrix(c(" << t.a << "," << t.na - t.a << "," << t.b << ","
               << t.nb - t.b << "), 2))$p.value))\n";
    const scratch_directory dir;
    write_file(dir.path() / "f.R", script.str());
    const child_result r = run_child(program_in(dir.path(), {"f.R"}, "/usr/bin/Rscript"));
    ASSERT_EQ(r.exit_code(), 0) << r.err;
    std::istringstream lines(r.out);
    for (const table& t : tables) {
        double expected = 0;
        lines >> expected;
        EXPECT_NEAR(statistics::fisher_exact_p(t.a, t.na, t.b, t.nb), expected, 1e-6) << t.a << "/" << t.na;
    }
}

// R's survival::survdiff(Surv(time, status) ~ group) on the same runs: chi-square and
// pchisq(chisq, 1, lower.tail = FALSE).
struct LogrankCase {
    const char* why;
    statistics::costed_runs a, b;
    double chi_square, p;
};
const LogrankCase kLogrankCases[] = {
    {"runs censored before a later event leave the risk set", {{{30, 2}}, {{10, 3}}}, {{{20, 1}, {40, 1}, {50, 1}}, {}},
     0.62790697674418616, 0.4281240894661662},
    {"events and censorings of both groups tied at one cost", {{{5, 2}, {8, 1}, {12, 1}}, {{12, 1}}},
     {{{8, 2}, {15, 1}}, {{5, 1}, {12, 1}}}, 1.2450933460986118, 0.26449169497655262},
    {"misses censored at the budgets of two population sizes", {{{100, 1}, {200, 2}}, {{2560, 2}}},
     {{{300, 1}, {900, 1}}, {{25600, 3}}}, 0.88793544354151277, 0.34603739695359365},
    {"every event in one group", {{{1, 1}, {2, 1}, {3, 1}}, {}}, {{}, {{4, 3}}}, 5.0516605166051667,
     0.02460234995364172},
};

TEST(Logrank, MatchesRsSurvdiff) {
    for (const LogrankCase& c : kLogrankCases) {
        const statistics::logrank_result r = statistics::logrank_test(c.a, c.b);
        EXPECT_NEAR(r.chi_square, c.chi_square, 1e-9 * c.chi_square) << c.why;
        EXPECT_NEAR(r.p, c.p, 1e-9) << c.why;
        const statistics::logrank_result swapped = statistics::logrank_test(c.b, c.a);
        EXPECT_NEAR(swapped.chi_square, r.chi_square, 1e-12 * r.chi_square) << c.why << ": the test is symmetric";
    }
}

TEST(Logrank, HasNoFigureWithoutAnEventWhereBothAreAtRisk) {
    const statistics::logrank_result none = statistics::logrank_test({{}, {{10, 2}}}, {{}, {{20, 3}}});
    EXPECT_TRUE(std::isnan(none.chi_square));
    EXPECT_TRUE(std::isnan(none.p));
}

}  // namespace
