// The trajectories joined to the experiments as a results file is read: exactly the lines
// that the two-pass pairing rule counts, whatever the order of the file's lines, each
// other line reported once.
#include "reading/trajectory_join.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/scratch_directory.hpp"
#include "tools/reading/hand_made_records.hpp"
#include "tools/reading/runs_by_hand.hpp"

namespace {

namespace fs = std::filesystem;

// The two settings differ only in K, so a line written with the wrong one disagrees with its pair
// in the setting and in nothing else.
const std::string kSettings = "K:10 G:  3.14159000 E:10 M:0.900 CI:0.500 T:0.950";
const std::string kOther = "K:20 G:  3.14159000 E:10 M:0.900 CI:0.500 T:0.950";

// The stream is a temporary, closed at the end of the statement, so the bytes are in the file
// before a reader opens it. Binary mode keeps the records' line ends as given.
void write(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

// Two records, settings and then outcome. The generation is right-aligned in six characters: 4
// becomes five spaces and "4". It must have at most six digits, since 6 - g.size() is unsigned and
// would wrap. A miss ignores the generation and has the fixed limit 256.
std::string pair_of(const std::string& settings, bool achieved, int generation) {
    const std::string g = std::to_string(generation);
    return tools_test::record(settings + " FOM:   1.000") +
           tools_test::record(achieved ? "Achieved goal in generation " + std::string(6 - g.size(), ' ') + g
                                       : "No better than ave. random search              256");
}

// One tab-separated line of trajectories.tsv. A miss writes 256 whatever generation is passed, the
// same limit that pair_of writes, so a miss made by both agrees.
std::string line_of(long long number, const std::string& settings, bool achieved, int generation,
                    const std::string& improvements = "1:50.00000") {
    return std::to_string(number) + "\t" + settings + (achieved ? "\tachieved\t" : "\tmissed\t") +
           std::to_string(achieved ? generation : 256) + "\t" + improvements + "\n";
}

// What came of a results file and the trajectories beside it.
struct joined {
    std::vector<std::string> per_experiment;  // the joined line's number and improvements, or "-"
    // Filled by the callbacks given to the join. They add up over all passes of a join, while
    // per_experiment holds the last pass only.
    std::vector<std::string> notices, troubles;
};

// Turns a joined line into comparable text: experiment 1 with improvements "1:90.00000 2:50.00000"
// gives "1:1 2 ", the percentages left out. A line without improvements gives "3:", which stays
// distinct from the "-" of no line.
std::string shown(const reading::trajectory* t) {
    if (t == nullptr) return "-";
    std::string s = std::to_string(t->experiment) + ":";
    for (const reading::improvement& i : t->improvements) s += std::to_string(i.generation) + " ";
    return s;
}

// Joins as the reader does: each experiment's line asked for while the results file is read.
joined join_in(const fs::path& results, bool read_twice = false) {
    // Declared before the join, whose callbacks hold a reference to it, so it outlives the join's
    // use of it.
    joined got;
    std::ostringstream waiting;
    reading::trajectory_join join([&](const std::string&, const std::string& m) { got.troubles.push_back(m); },
                                  [&](const std::string&, const std::string& m) { got.notices.push_back(m); },
                                  waiting);
    // A second pass goes through the same join object, to show that nothing left from the first
    // pass changes what is joined.
    for (int pass = 0; pass < (read_twice ? 2 : 1); ++pass) {
        got.per_experiment.clear();
        // A local class cannot capture the function's variables, so it gets the join and the
        // result through pointers, set before the scan starts.
        struct asking : reading::record_handler {
            reading::trajectory_join* join = nullptr;
            joined* got = nullptr;
            void on_experiment(const reading::experiment& e) override {
                // The line is turned into text at once, so the returned pointer is not needed
                // after this call.
                got->per_experiment.push_back(shown(join->line_of(e)));
            }
            // Torn records are part of some tests, so a problem in the results file is no failure
            // here.
            void on_problem(const reading::problem&) override {}
        } a;
        a.join = &join;
        a.got = &got;
        reading::record_scanner scanner(a);
        // The join is given the path of the results file and finds the trajectories itself. The
        // lines are asked for between start_file and finish_file.
        join.start_file(results.string());
        EXPECT_TRUE(reading::read_results_file(results.string(), scanner, [](const std::string&, const std::string&) {},
                                               waiting, [] { return true; }));
        // Must come before the messages are counted: lines after the last experiment are never
        // asked for, and they too have to be reported.
        join.finish_file();
    }
    return got;
}

// The same by the two-pass rule that the anytime views use.
std::vector<std::string> counted_by_the_rule(const fs::path& results, const fs::path& trajectories) {
    // The pairer keeps to this object through a pointer, so it must be filled first and live as
    // long as the pairer.
    reading::beside_results found;
    std::ostringstream waiting;
    const auto ignore = [](const std::string&, const std::string&) {};
    EXPECT_TRUE(reading::read_paired_results(results.string(), found, ignore, waiting));
    reading::trajectory_pairer pairer(&found);
    tools_test::trajectory_keeper first, second;
    reading::trajectory_scanner a(first), b(second);
    EXPECT_TRUE(reading::read_trajectories_twice(trajectories.string(), a, b, ignore, waiting));
    for (const reading::trajectory& t : first.found.runs) pairer.count(t.experiment);
    std::map<long long, std::string> counted;
    // A counted line has a number that occurs once, so no entry of the map is overwritten.
    for (const reading::trajectory& t : second.found.runs)
        if (pairer.judge(t) == reading::pairing::counted) counted[t.experiment] = shown(&t);
    std::vector<std::string> per_experiment;
    // Reads the results file once more to get each experiment's number in file order, which gives
    // a list that can be compared with per_experiment entry by entry.
    struct numbering : reading::record_handler {
        std::vector<std::optional<long long>> numbers;
        void on_experiment(const reading::experiment& e) override { numbers.push_back(reading::experiment_number(e)); }
        void on_problem(const reading::problem&) override {}
    } n;
    reading::record_scanner scanner(n);
    EXPECT_TRUE(reading::read_results_file(results.string(), scanner, ignore, waiting, [] { return true; }));
    for (const std::optional<long long>& number : n.numbers) {
        // An experiment out of its place has no number and gets "-", the same as one whose number
        // has no counted line.
        const auto at = number ? counted.find(*number) : counted.end();
        per_experiment.push_back(at == counted.end() ? "-" : at->second);
    }
    return per_experiment;
}

// Each test line ends in a newline, malformed ones too, so this is the number of lines without the
// header.
std::size_t lines_in(const std::string& text) { return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')); }

TEST(TrajectoryJoin, JoinsWhatTheRuleCountsAndReportsEveryOtherLine) {
    // Experiment 1 succeeds in generation 4, experiment 2 misses, and experiment 3 succeeds in
    // generation 9 with the other setting. The cases vary only the trajectory lines beside them.
    const std::string results = pair_of(kSettings, true, 4) + pair_of(kSettings, false, 0) +
                                pair_of(kOther, true, 9);
    const std::string one = line_of(1, kSettings, true, 4, "1:90.00000 2:50.00000");
    const std::string two = line_of(2, kSettings, false, 0);
    // Empty improvements, so that a joined line with nothing in it is also told apart from no
    // line.
    const std::string three = line_of(3, kOther, true, 9, "");
    struct join_case {
        const char* why;
        std::string lines;
        std::vector<std::string> expected;
    } cases[] = {
        {"each experiment once, in order", one + two + three, {"1:1 2 ", "2:1 ", "3:"}},
        {"in another order: held whole and sorted", three + one + two, {"1:1 2 ", "2:1 ", "3:"}},
        {"an orphan after the last pair", one + two + three + line_of(4, kSettings, true, 2), {"1:1 2 ", "2:1 ", "3:"}},
        {"an orphan of 2 before the line written over it", one + line_of(2, kSettings, true, 7) + two + three,
         {"1:1 2 ", "-", "3:"}},
        {"the same number twice, apart", one + two + three + one, {"-", "2:1 ", "3:"}},
        {"a line of another setting than its pair", line_of(1, kOther, true, 4) + two + three, {"-", "2:1 ", "3:"}},
        {"a success of another generation", line_of(1, kSettings, true, 5) + two + three, {"-", "2:1 ", "3:"}},
        {"a miss where the pair is a success", two + line_of(3, kOther, false, 0), {"-", "2:1 ", "-"}},
        {"lines only for the first", one, {"1:1 2 ", "-", "-"}},
        {"no line at all", "", {"-", "-", "-"}},
        {"a malformed line among them", one + "2\tnot a line\n" + three, {"1:1 2 ", "-", "3:"}},
    };
    for (const join_case& c : cases) {
        const scratch_directory dir;
        write(dir.path() / "GARESULT.DAT", results);
        write(dir.path() / "trajectories.tsv", tools_test::kTrajectoriesHeader + c.lines);
        const joined got = join_in(dir.path() / "GARESULT.DAT");
        EXPECT_EQ(got.per_experiment, c.expected) << c.why;
        // Checks the table of expected values as well as the join: both must match the two-pass
        // rule.
        EXPECT_EQ(got.per_experiment, counted_by_the_rule(dir.path() / "GARESULT.DAT", dir.path() / "trajectories.tsv"))
            << c.why;
        const auto joined_lines = static_cast<std::size_t>(
            std::count_if(got.per_experiment.begin(), got.per_experiment.end(), [](const std::string& s) { return s != "-"; }));
        // For "the same number twice, apart" there are four lines: 2 and 3 join, and both lines of
        // 1 give a notice, 2 + 2 = 4.
        EXPECT_EQ(joined_lines + got.notices.size(), lines_in(c.lines)) << c.why << ": every other line is told, once";
        // Lines left out, even a malformed one, are notices and not troubles.
        EXPECT_TRUE(got.troubles.empty()) << c.why;
    }
}

TEST(TrajectoryJoin, NumbersAnExperimentByItsPairsPlaceInTheFile) {
    // A torn record before the second pair puts it out of its place: it has no number, and
    // the lines of numbers 2 and 3 have no pair at their places.
    const scratch_directory dir;
    // The first pair is records 1 and 2, the lone settings record is 3, and the second pair is 4
    // and 5. The place of experiment 2 would be records 3 and 4, that of experiment 3 records 5
    // and 6, so the second pair fits neither.
    write(dir.path() / "GARESULT.DAT",
          pair_of(kSettings, true, 4) + tools_test::record(kSettings + " FOM:   1.000") + pair_of(kSettings, true, 6));
    write(dir.path() / "trajectories.tsv", tools_test::kTrajectoriesHeader + line_of(1, kSettings, true, 4) +
                                               line_of(2, kSettings, true, 6) + line_of(3, kSettings, true, 6));
    const joined got = join_in(dir.path() / "GARESULT.DAT");
    EXPECT_EQ(got.per_experiment, (std::vector<std::string>{"1:1 ", "-"}));
    ASSERT_EQ(got.notices.size(), 2u);
    EXPECT_NE(got.notices[0].find("experiment 2 has no pair in"), std::string::npos) << got.notices[0];
}

TEST(TrajectoryJoin, AgreesWithTheRuleOnRandomFiles) {
    // A fixed seed, so that a failing round can be repeated.
    std::mt19937 rng(2025);
    for (int round = 0; round < 200; ++round) {
        const scratch_directory dir;
        const int n = 1 + static_cast<int>(rng() % 12);
        std::string results;
        std::vector<std::string> lines;
        for (int i = 1; i <= n; ++i) {
            const bool achieved = rng() % 3 != 0;
            const int generation = 2 + static_cast<int>(rng() % 5);
            // The pair is written before its line may be dropped, so a lost line leaves an
            // experiment that must get "-". Every fourth experiment has the other setting.
            results += pair_of(i % 4 == 0 ? kOther : kSettings, achieved, generation);
            if (rng() % 5 == 0) continue;  // a line lost
            // One generation too many makes a success disagree with its pair. On a miss it changes
            // nothing, because line_of writes 256 there.
            const bool wrong = rng() % 7 == 0;
            lines.push_back(line_of(i, i % 4 == 0 ? kOther : kSettings, achieved, generation + (wrong ? 1 : 0),
                                    "1:" + std::to_string(i) + ".00000"));
            if (rng() % 8 == 0) lines.push_back(lines.back());  // a number twice
        }
        // An orphan numbered n + 1 to n + 3, past the last pair.
        if (rng() % 4 == 0) lines.push_back(line_of(n + 1 + static_cast<int>(rng() % 3), kSettings, true, 3));
        if (rng() % 3 == 0) std::shuffle(lines.begin(), lines.end(), rng);
        // At the end of the file it moves no pair out of its place, unlike the torn record in the
        // test above.
        if (rng() % 5 == 0) results += tools_test::record(kSettings + " FOM:   1.000");  // a pair torn at the end
        std::string text;
        for (const std::string& l : lines) text += l;
        write(dir.path() / "GARESULT.DAT", results);
        write(dir.path() / "trajectories.tsv", tools_test::kTrajectoriesHeader + text);
        // Even rounds read the file twice through one join.
        const joined got = join_in(dir.path() / "GARESULT.DAT", round % 2 == 0);
        ASSERT_EQ(got.per_experiment, counted_by_the_rule(dir.path() / "GARESULT.DAT", dir.path() / "trajectories.tsv"))
            << "round " << round << ":\n" << text;
        const auto joined_lines = static_cast<std::size_t>(
            std::count_if(got.per_experiment.begin(), got.per_experiment.end(), [](const std::string& s) { return s != "-"; }));
        // Two passes report each unjoined line twice, so the notices are halved. With five lines
        // of which three join, an even round has four notices: 3 + 4 / 2 = 5.
        ASSERT_EQ(joined_lines + got.notices.size() / (round % 2 == 0 ? 2 : 1), lines.size()) << "round " << round;
    }
}

TEST(TrajectoryJoin, TakesOnlyTheTrajectoriesOfTheFolderResultsFile) {
    const scratch_directory dir;
    // The folder's results file by the program's rule is GARESULT.DAT, not other.dat.
    write(dir.path() / "GARESULT.DAT", pair_of(kSettings, true, 4));
    // The same bytes as GARESULT.DAT, so only the file's name can make the difference below.
    write(dir.path() / "other.dat", pair_of(kSettings, true, 4));
    write(dir.path() / "trajectories.tsv", tools_test::kTrajectoriesHeader + line_of(1, kSettings, true, 4));
    EXPECT_EQ(join_in(dir.path() / "other.dat").per_experiment, std::vector<std::string>{"-"});
    EXPECT_EQ(join_in(dir.path() / "GARESULT.DAT").per_experiment, std::vector<std::string>{"1:1 "});

    // A trajectories.tsv that is no file is a trouble; its runs join nothing.
    const scratch_directory other;
    write(other.path() / "GARESULT.DAT", pair_of(kSettings, true, 4));
    // A directory of that name exists but cannot be read as a file, which is a different case from
    // having no trajectories at all.
    fs::create_directory(other.path() / "trajectories.tsv");
    const joined got = join_in(other.path() / "GARESULT.DAT");
    EXPECT_EQ(got.per_experiment, std::vector<std::string>{"-"});
    ASSERT_EQ(got.troubles.size(), 1u);
    EXPECT_NE(got.troubles[0].find("not a regular file"), std::string::npos) << got.troubles[0];
}

}  // namespace
