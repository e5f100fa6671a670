// garesult --report on the folder of a race: a section with its rounds, each drop and its
// evidence, and the final set, worked out again from the runs in the folder.
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "support/child_process.hpp"
#include "support/scratch_directory.hpp"

namespace {

// Runs a small race with gasweep, then has garesult report on its folder three times: untouched,
// with one row of race.tsv altered, and with race.tsv replaced by other text. The order matters,
// since each step spoils the folder for the one before it. The first report is compared with fixed
// figures and with what gasweep printed during the race; the later two must still succeed, but
// with a warning.
bool have_parallel() {
    const char* path = std::getenv("PATH");
    // getenv gives null when PATH is unset, and a string stream can't be built from null.
    std::istringstream folders(path ? path : "");
    for (std::string folder; std::getline(folders, folder, ':');)
        if (!folder.empty() && ::access((folder + "/parallel").c_str(), X_OK) == 0) return true;
    return false;
}

std::size_t count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    // Moves on by one character after a match, so overlapping matches count too: "aa" is found
    // twice in "aaa".
    for (std::size_t at = 0; (at = text.find(part, at)) != std::string::npos; ++at) ++n;
    return n;
}

TEST(GaresultReport, ShowsARaceWithTheEvidenceOfEachDrop) {
    if (!have_parallel()) GTEST_SKIP() << "GNU parallel is not installed (Debian package parallel)";
    const scratch_directory dir, parallel_home;
    // Two values of K and two of M make four settings. The fixed seed is what lets the test expect
    // exact figures further down.
    child_options race = program_in(dir.path(), {"--race", "--seed", "3", "--max-runs", "2000", "K=30,40",
                                                 "M=0.5,0.7", "E=20", "-o", "r"},
                                    GASWEEP_BINARY);
    // Gives GNU parallel a scratch folder for its own files in place of the one in the user's
    // home.
    race.environment.push_back("PARALLEL_HOME=" + parallel_home.path().string());
    const child_result made = run_child(race);
    ASSERT_EQ(made.exit_code(), 0) << made.err;

    child_result r = run_child(program_in(dir.path(), {"--report", "r.html", "r"}, GARESULT_BINARY));
    ASSERT_EQ(r.exit_code(), 0) << r.err;
    std::string html = read_file(dir.path() / "r.html");
    const std::size_t at = html.find("<h2 id=\"race\">Race</h2>");
    ASSERT_NE(at, std::string::npos);
    // The search for the next heading starts 10 characters on, past this section's own tag. If no
    // heading follows, the length is so large that substr stops at the end of the page.
    const std::string section = html.substr(at, html.find("<h2", at + 10) - at);
    // The total adds up from the drop checked below: three settings with 2,000 runs and one that
    // left at 1,500 make 7,500.
    EXPECT_NE(section.find("The race ended at its most runs, 2,000 each, with: <strong>K=40 M=0.500</strong> (the "
                           "best), <strong>K=30 M=0.500</strong>, <strong>K=40 M=0.700</strong>. 7,500 runs in all"),
              std::string::npos)
        << section;
    // Seven rounds, the drop of round 5 with the figures gasweep said as it made it.
    EXPECT_EQ(count(section, "<tr><td class=\"n\">"), 7u) << section;
    // The low end of the interval, 1.002, lies above 1, which is the evidence for the drop. The
    // report writes M=0.700 where gasweep's message has M=0.7.
    EXPECT_NE(section.find("K=30 M=0.700: 1.137 (1.002..1.290)"), std::string::npos) << section;
    EXPECT_NE(made.err.find("K=30 M=0.7 out at 1,500 runs: its ert is 1.137 times the best's (1.002..1.290"),
              std::string::npos)
        << made.err;
    EXPECT_EQ(section.find("do not give"), std::string::npos) << section;

    // A race.tsv changed by hand: the report says where the runs disagree with it.
    std::string table = read_file(dir.path() / "r" / "race.tsv");
    const std::size_t first = table.find("\tracing\n");
    // The 8 characters are the tab, the word racing and the newline. Were no such row found,
    // replace would throw, so the test can't go on with an unchanged table.
    table.replace(first, 8, "\tout\n");
    write_file(dir.path() / "r" / "race.tsv", table);
    r = run_child(program_in(dir.path(), {"--report", "r.html", "r"}, GARESULT_BINARY));
    EXPECT_EQ(r.exit_code(), 0) << r.err;
    EXPECT_NE(r.err.find("garesult: r/race.tsv: the runs in the folder do not give the drops of round 1\n"),
              std::string::npos)
        << r.err;
    EXPECT_NE(read_file(dir.path() / "r.html").find("<em>the runs in the folder do not give these drops</em>"),
              std::string::npos);
    // With no header there is no race to read, so the section must vanish while the rest of the
    // report is still written.
    write_file(dir.path() / "r" / "race.tsv", "not a race\n");
    r = run_child(program_in(dir.path(), {"--report", "r.html", "r"}, GARESULT_BINARY));
    EXPECT_EQ(r.exit_code(), 0) << r.err;
    EXPECT_NE(r.err.find("garesult: r/race.tsv: line 1 is not the header"), std::string::npos) << r.err;
    html = read_file(dir.path() / "r.html");
    EXPECT_EQ(html.find("<h2 id=\"race\">"), std::string::npos) << "no race shown";
    EXPECT_NE(html.find("the report shows no race"), std::string::npos) << "the warning is in the report";
}

}  // namespace
