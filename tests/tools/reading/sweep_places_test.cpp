// The reader's view of a sweep's seeds: seeds.tsv beside a results file, the job folder
// a results file lies in, and the runs of one setting that repeat each other's seeds.
#include "reading/sweep_places.hpp"

#include <sstream>

#include <gtest/gtest.h>

#include "support/scratch_directory.hpp"

namespace {

// A text that breaks the form gives nullopt and a reason in why, but a header without rows is a
// valid, empty list. Seeds go up to 4294967295, the largest 32-bit value, and leading zeros do not
// count: 007 is 7.
TEST(ReaderSeeds, TakesOnlySeedsTsvInTheSweepsForm) {
    std::string why;
    EXPECT_EQ(reading::parse_seeds("experiment\tseed\n1\t0\n2\t4294967295\n3\t007\n", why),
              (std::vector<std::uint32_t>{0, 4294967295u, 7}));
    EXPECT_EQ(reading::parse_seeds("experiment\tseed\n", why), std::vector<std::uint32_t>{});
    // In order: no text, a header without its line end, a blank for the header's tab, numbering
    // that starts at 2, a seed of 2^32, a negative seed, a row without a tab, a third field, and a
    // last row without its line end. The last shows that one bad row refuses the whole text, good
    // rows included.
    const char* bad[] = {"",
                         "experiment\tseed",
                         "experiment seed\n1\t5\n",
                         "experiment\tseed\n2\t5\n",
                         "experiment\tseed\n1\t4294967296\n",
                         "experiment\tseed\n1\t-5\n",
                         "experiment\tseed\n1 5\n",
                         "experiment\tseed\n1\t5\t6\n",
                         "experiment\tseed\n1\t5\n2\t6"};
    for (const char* text : bad) {
        // Cleared so that a reason left by the case before cannot pass for this one's.
        why.clear();
        EXPECT_EQ(reading::parse_seeds(text, why), std::nullopt) << text;
        EXPECT_FALSE(why.empty()) << text;
    }
}

TEST(ReaderSeeds, PlacesEachExperimentInItsJobWithItsSeed) {
    const scratch_directory dir;
    const std::filesystem::path job = dir.path() / "s" / "jobs" / "0007";
    std::filesystem::create_directories(job);
    write_file(job / "seeds.tsv", "experiment\tseed\n1\t11\n2\t22\n");
    std::vector<std::string> troubles;
    const reading::trouble_reporter report = [&](const std::string& path, const std::string& message) {
        troubles.push_back(path + ": " + message);
    };
    reading::sweep_places places;
    // The results file itself is not created here: its path is enough to find seeds.tsv beside it
    // and the job's name.
    places.start_file((job / "GARESULT.DAT").string(), report);
    // Declarators in one statement are evaluated left to right, so these are experiments 1, 2 and
    // 3.
    const reading::sweep_place first = places.next(), second = places.next(), third = places.next();
    EXPECT_EQ(first.job, "0007");
    EXPECT_EQ(first.experiment, 1u);
    EXPECT_EQ(first.seed, 11u);
    EXPECT_EQ(second.seed, 22u);
    EXPECT_EQ(third.experiment, 3u);
    EXPECT_EQ(third.seed, std::nullopt) << "beyond the recorded seeds";
    EXPECT_TRUE(troubles.empty());

    // Outside a jobs folder there is no job; a broken seeds.tsv is said and left unknown.
    const std::filesystem::path plain = dir.path() / "plain" / "0001";
    std::filesystem::create_directories(plain);
    write_file(plain / "seeds.tsv", "experiment\tseed\n1\tx\n");
    // Starting another file puts the count back to 1, and the seeds of job 0007 no longer apply.
    places.start_file((plain / "GARESULT.DAT").string(), report);
    const reading::sweep_place lone = places.next();
    EXPECT_EQ(lone.job, "");
    EXPECT_EQ(lone.experiment, 1u);
    EXPECT_EQ(lone.seed, std::nullopt);
    ASSERT_EQ(troubles.size(), 1u);
    EXPECT_NE(troubles[0].find("seeds.tsv: line 2 is not the experiment 1 and its seed"), std::string::npos)
        << troubles[0];
}

}  // namespace
