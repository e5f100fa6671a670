/*
 * Checks how settings are grouped into tasks, ranked, and tested against the best one of their
 * task. Runs made by hand go through a summary_builder, and compare_settings turns the finished
 * summaries into rows with the best first. Rows refer to their setting by pointer, so the tests
 * keep the summaries in a named vector while they read them. The last test gives the same runs to
 * R as a CSV file and compares p-values; it is skipped where R or its survival package is absent.
 */
#include "analysis/compare.hpp"

#include <unistd.h>

#include <cmath>
#include <random>
#include <sstream>

#include <gtest/gtest.h>

#include "support/child_process.hpp"
#include "support/scratch_directory.hpp"
#include "tools/analysis/summaries_by_hand.hpp"
#include "tools/reading/runs_by_hand.hpp"

namespace {

using analysis::setting_summary;

TEST(Compare, TestsOnlyWithinATaskAndKeepsTheBestFirst) {
    const std::vector<setting_summary> summaries = tools_test::two_tasks();
    const auto tasks = analysis::compare_settings(summaries);
    ASSERT_EQ(tasks.size(), 2u);
    // The order of the tasks is not part of what is tested, so each is looked up by its error
    // level.
    const analysis::task_comparison& e100 = tasks[0].error_level == "100" ? tasks[0] : tasks[1];
    const analysis::task_comparison& e50 = tasks[0].error_level == "50" ? tasks[0] : tasks[1];
    ASSERT_EQ(e100.rows.size(), 3u);
    EXPECT_TRUE(e100.rows[0].best);
    EXPECT_EQ(e100.rows[0].setting->values.mutation, "0.900");
    EXPECT_EQ(e100.rows[0].setting->values.capacity, "10");
    // The effect is a ratio to the best setting's cost: a lower bound above 1 means dearer even at
    // the favourable end of the interval.
    for (std::size_t i = 1; i < 3; ++i) {
        EXPECT_TRUE(e100.rows[i].distinguishable) << i;
        EXPECT_LT(e100.rows[i].fisher_holm, 0.05) << i;
        EXPECT_GT(e100.rows[i].effect.bounds.low, 1.0) << i;
    }
    EXPECT_TRUE(std::isinf(e100.rows[2].effect.ratio)) << "no success: an infinite ratio";
    ASSERT_EQ(e50.rows.size(), 1u);
    EXPECT_TRUE(e50.rows[0].best);
}

// A setting whose cost is unknown (K lost) sorts after the others and is no best.
TEST(Compare, PutsUnknownErtsLast) {
    analysis::summary_builder builder;
    // All five of these runs reach the goal in generation 3, so the unknown cost comes from K
    // alone, not from a lack of successes.
    const std::string lost_k = "K:0 G:  3.14159000 E:100 M:0.900 CI:0.500 T:0.950";
    for (int r = 0; r < 5; ++r) {
        builder.add(tools_test::experiment_of(lost_k, true, "3"), 0);
        // Three runs reach the goal in generation 50 and two miss at the limit 100 x 256 / 10 =
        // 2560, so this cost is finite.
        builder.add(tools_test::experiment_of(tools_test::setting_text(10, "3.14159000", 100, "0.900"), r < 3,
                                              std::to_string(r < 3 ? 50 : 2560)),
                    0);
        // K=20 misses in all five runs, so its cost is infinite; the unknown cost has to sort
        // behind even that.
        builder.add(tools_test::experiment_of(tools_test::setting_text(20, "3.14159000", 100, "0.900"), false, "1280"),
                    0);
    }
    const std::vector<setting_summary> summaries = builder.finish({"a.dat"});
    const auto tasks = analysis::compare_settings(summaries);
    ASSERT_EQ(tasks.size(), 1u);
    ASSERT_EQ(tasks[0].rows.size(), 3u);
    EXPECT_TRUE(tasks[0].has_best);
    EXPECT_EQ(tasks[0].rows[0].setting->values.capacity, "10");
    EXPECT_TRUE(std::isnan(tasks[0].rows.back().setting->ert)) << "unknown last";
    EXPECT_TRUE(std::isnan(tasks[0].rows.back().logrank_p)) << "no costs to test";
    EXPECT_TRUE(std::isnan(tasks[0].rows.back().effect.ratio)) << "an unknown ratio, not an infinite one";
}

// R's survival::survdiff, fisher.test and p.adjust on the same random sweep.
TEST(Compare, AgreesWithR) {
    if (::access("/usr/bin/Rscript", X_OK) != 0) GTEST_SKIP() << "R is not installed (Debian package r-base-core)";
    const scratch_directory dir;
    // The package is loaded in a run of its own, so that its absence skips the test instead of
    // failing the exit code check further down.
    const child_result probe =
        run_child(program_in(dir.path(), {"-e", "library(survival)"}, "/usr/bin/Rscript"));
    if (probe.exit_code() != 0) GTEST_SKIP() << "R's survival is not installed (Debian package r-cran-survival)";

    std::mt19937_64 rng(20261220);
    analysis::summary_builder builder;
    std::ostringstream data;
    data << "setting,time,status\n";
    const char* mutations[] = {"0.900", "0.800", "0.700", "0.600", "0.500", "0.400"};
    const int populations[] = {10, 20, 50, 10, 30, 40};
    for (int s = 0; s < 6; ++s) {
        const std::string text = tools_test::setting_text(populations[s], "3.14159000", 100, mutations[s]);
        // The limit E x 256 / K, rounded up: for K=30 it is (25600 + 29) / 30 = 854 generations.
        const long limit = (100 * 256 + populations[s] - 1) / populations[s];
        // The chance of success per generation grows with s and with K, so the mean cost before
        // the limit cuts in is 5000 / (s + 1) evaluations: 5000 for the first setting, about 833
        // for the last. That spread gives the tests real differences to find.
        std::geometric_distribution<long> length(0.002 * (s + 1) * populations[s] / 10.0);
        const int runs = 15 + static_cast<int>(rng() % 25);
        for (int r = 0; r < runs; ++r) {
            const long g = 1 + length(rng);
            const bool achieved = g <= limit;
            builder.add(tools_test::experiment_of(text, achieved, std::to_string(achieved ? g : limit)), 0);
            // Time is in evaluations, generations times K. A run past the limit is written at the
            // limit with status 0, which survival reads as censored.
            data << s << ',' << (achieved ? g : limit) * populations[s] << ',' << (achieved ? 1 : 0) << '\n';
        }
    }
    write_file(dir.path() / "runs.csv", data.str());
    const std::vector<setting_summary> summaries = builder.finish({"a.dat"});
    const auto tasks = analysis::compare_settings(summaries);
    ASSERT_EQ(tasks.size(), 1u);
    const auto& rows = tasks[0].rows;
    // Each other setting against the best, in the order of the rows; the mutation names the setting.
    auto index_of = [&](const setting_summary* s) {
        // K would not do as a key, because two of the settings have K=10.
        for (int i = 0; i < 6; ++i)
            if (s->values.mutation == mutations[i]) return i;
        return -1;
    };
    std::ostringstream script;
    script << "library(survival)\nd <- read.csv('runs.csv')\nbest <- " << index_of(rows[0].setting)
           << "\nothers <- c(";
    for (std::size_t i = 1; i < rows.size(); ++i) script << (i > 1 ? "," : "") << index_of(rows[i].setting);
    // Both p-values of a setting go into p side by side, and Holm's adjustment runs over all of
    // them together, not per test. Each output line holds a raw and an adjusted value, with 17
    // digits so that no precision is lost in the text.
    script << ")\np <- c()\nfor (o in others) {\n"
              "  two <- d[d$setting %in% c(o, best), ]\n"
              "  a <- two[two$setting == o, ]; b <- two[two$setting == best, ]\n"
              "  f <- fisher.test(matrix(c(sum(a$status), nrow(a) - sum(a$status), sum(b$status),\n"
              "                            nrow(b) - sum(b$status)), 2))$p.value\n"
              "  s <- survdiff(Surv(time, status) ~ setting, data = two)\n"
              "  l <- pchisq(s$chisq, 1, lower.tail = FALSE)\n"
              "  p <- c(p, f, l)\n}\n"
              "h <- p.adjust(p, 'holm')\n"
              "cat(sprintf('%.17g %.17g', p, h), sep = '\\n')\n";
    write_file(dir.path() / "check.R", script.str());
    const child_result r = run_child(program_in(dir.path(), {"check.R"}, "/usr/bin/Rscript"));
    ASSERT_EQ(r.exit_code(), 0) << r.err;
    std::istringstream lines(r.out);
    for (std::size_t i = 1; i < rows.size(); ++i) {
        double fisher = 0, fisher_holm = 0, logrank = 0, logrank_holm = 0;
        // Two lines of output make one setting: Fisher's pair first, then the log-rank pair, in
        // the order in which the script appended them.
        lines >> fisher >> fisher_holm >> logrank >> logrank_holm;
        // Output that ends early fails here, before zeros could be compared as if they were R's
        // results.
        ASSERT_TRUE(lines) << r.out;
        EXPECT_NEAR(rows[i].fisher_p, fisher, 1e-6) << i;
        EXPECT_NEAR(rows[i].logrank_p, logrank, 1e-6) << i;
        EXPECT_NEAR(rows[i].fisher_holm, fisher_holm, 1e-6) << i;
        EXPECT_NEAR(rows[i].logrank_holm, logrank_holm, 1e-6) << i;
    }
}

}  // namespace
