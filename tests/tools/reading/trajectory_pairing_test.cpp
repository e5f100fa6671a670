// The one rule that pairs trajectory lines with the experiments of the results file
// beside them: orphans, repeated numbers and lines of other experiments never count.
#include "reading/trajectory_pairing.hpp"

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/scratch_directory.hpp"
#include "tools/reading/hand_made_records.hpp"
#include "tools/reading/runs_by_hand.hpp"

namespace {

const std::string kSettings = "K:10 G:  3.14159000 E:10 M:0.900 CI:0.500 T:0.950";
const std::string kOther = "K:20 G:  3.14159000 E:10 M:0.900 CI:0.500 T:0.950";

// Takes the outcome as its full text, so the caller must align the generation itself.
std::string pair_of(const std::string& settings, const std::string& outcome) {
    return tools_test::record(settings + " FOM:   1.000") + tools_test::record(outcome);
}

void write(const std::filesystem::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

// What the rule makes of each line of a trajectories file beside a results file of two
// experiments: a success in generation 4 and a miss.
std::vector<reading::pairing> judged(const std::string& lines, bool with_results = true) {
    const scratch_directory dir;
    // Without results the folder holds the trajectories alone, and results_beside must then give
    // an empty path.
    if (with_results)
        write(dir.path() / "GARESULT.DAT",
              pair_of(kSettings, "Achieved goal in generation      4") +
                  pair_of(kSettings, "No better than ave. random search              256"));
    const std::string path = (dir.path() / "trajectories.tsv").string();
    write(path, tools_test::kTrajectoriesHeader + lines);
    reading::beside_results results;
    const std::string beside = reading::results_beside(path);
    EXPECT_EQ(beside.empty(), !with_results);
    // Despite its name it fails the test on any message: these files are well formed, and reading
    // them must say nothing.
    const auto ignore = [](const std::string&, const std::string& m) { ADD_FAILURE() << m; };
    std::ostringstream waiting;
    if (with_results) {
        EXPECT_TRUE(reading::read_paired_results(beside, results, ignore, waiting));
    }
    // A null pointer tells the pairer that there is no results file, which leaves repetition as
    // the only ground for refusing a line.
    reading::trajectory_pairer pairer(with_results ? &results : nullptr);
    tools_test::trajectory_keeper first, second;
    reading::trajectory_scanner a(first), b(second);
    EXPECT_TRUE(reading::read_trajectories_twice(path, a, b, ignore, waiting));
    // All numbers are counted from the first reading before the second is judged, since a later
    // line can make an earlier one repeated.
    for (const reading::trajectory& t : first.found.runs) pairer.count(t.experiment);
    std::vector<reading::pairing> got;
    for (const reading::trajectory& t : second.found.runs) got.push_back(pairer.judge(t));
    if (with_results) {
        // Both pairs have the same setting, so its count is 2. This shows that the results file
        // was really read, and not only that its lines were judged.
        EXPECT_EQ(results.runs.at(kSettings), 2u);
    }
    return got;
}

using P = reading::pairing;

TEST(TrajectoryPairing, CountsOnlyALineThatTellsOfItsOwnPair) {
    const std::string one = "1\t" + kSettings + "\tachieved\t4\t1:50.00000\n";
    const std::string two = "2\t" + kSettings + "\tmissed\t256\t1:50.00000\n";
    struct pairing_case {
        const char* why;
        std::string lines;
        std::vector<P> expected;
    } cases[] = {
        {"both experiments, once each", one + two, {P::counted, P::counted}},
        {"a third line: its pair was never written (a kill between the two)", one + two +
             "3\t" + kSettings + "\tachieved\t2\t\n", {P::counted, P::counted, P::no_pair}},
        {"an orphan 2 before the line gademo wrote next with the same number", one +
             "2\t" + kSettings + "\tachieved\t9\t\n" + two, {P::counted, P::repeated, P::repeated}},
        {"the same line twice", one + one + two, {P::repeated, P::repeated, P::counted}},
        {"another setting than its pair", "1\t" + kOther + "\tachieved\t4\t\n" + two, {P::disagrees, P::counted}},
        {"a miss where the pair is a success", "1\t" + kSettings + "\tmissed\t256\t\n" + two,
         {P::disagrees, P::counted}},
        {"a success in another generation", "1\t" + kSettings + "\tachieved\t5\t\n" + two,
         {P::disagrees, P::counted}},
    };
    // The verdicts are compared in the order of the file's lines.
    for (const pairing_case& c : cases) EXPECT_EQ(judged(c.lines), c.expected) << c.why;
}

// Numbers 7 and 8 would have no pair in a short results file. With none beside them they count,
// and a repeated number still refuses both lines.
TEST(TrajectoryPairing, BesideNoResultsFileOnlyOneLinePerNumberCounts) {
    const std::string line = "7\t" + kSettings + "\tachieved\t4\t\n";
    EXPECT_EQ(judged(line + "8\t" + kOther + "\tmissed\t256\t\n", false), (std::vector<P>{P::counted, P::counted}));
    EXPECT_EQ(judged(line + line, false), (std::vector<P>{P::repeated, P::repeated}));
}

TEST(TrajectoryPairing, KeysASettingAsTheRecordCutsIt) {
    // A goal whose parameter text the record cuts inside its FOM: the same setting.
    const std::string settings = "K:1000 G:99999999999948619800.00000000 E:20 M:0.900 CI:0.500 T:0.950";
    // At 68 characters the setting is below the limit of 78, so the key is the whole text.
    EXPECT_EQ(reading::trajectory_key(settings), settings);
    const std::string longer = "K:1000 G:99999999999999996863366107917975552.00000000 E:32767 M:0.900 CI:0.500 T:0.950";
    // This text has 86 characters. The key keeps the first 78 and so ends after "CI:0.500", losing
    // the last eight, " T:0.950". Settings that differ only past that point share a key.
    EXPECT_EQ(reading::trajectory_key(longer), longer.substr(0, 78));
    EXPECT_EQ(reading::trajectory_key(kSettings), kSettings);
}

}  // namespace
