// Seeds given through GADEMO_SEEDS: checked before anything runs, one per experiment,
// and an experiment run again alone from its seed is the same experiment.
#include <gtest/gtest.h>

#include <cctype>
#include <ostream>

#include "e2e/gademo_run.hpp"
#include "e2e/run_output.hpp"

namespace {

// Bytes one experiment run with kQuick adds to GARESULT.DAT: four experiments give 648, and
// experiment n, counted from 0, starts at n * 162.
constexpr std::size_t kPairSize = 162;
// Stops short of the last argument, the number of experiments, which each test appends itself.
constexpr char kQuick[] = "10 3.14159 300 0.9 0.5 0.95";

// GADEMO_SEEDS is set even when seeds is empty, so "set but empty" reaches the program as a set
// variable, not a missing one. With empty arguments the program prompts and takes its answers from
// input. It runs inside directory, so entries() shows what it left behind.
child_result run_seeded(const scratch_directory& directory, const std::string& seeds, const std::string& arguments,
                        const std::string& input = "") {
    child_options options = program_in(directory.path(), words(arguments));
    options.environment.push_back("GADEMO_SEEDS=" + seeds);
    options.stdin_text = input;
    return run_child(options);
}

struct refused_list {
    const char* why;
    std::string seeds;
    std::string message;
};
void PrintTo(const refused_list& c, std::ostream* os) { *os << c.why; }

// The caller passes the item with its quotation marks, because a cut item carries its length after
// the closing one.
std::string not_a_seed(const std::string& quoted) {
    return "gademo: GADEMO_SEEDS: " + quoted + " is not a seed (a whole number 0..4294967295)\n";
}

class RefusedSeedList : public testing::TestWithParam<refused_list> {};

// Refused at start-up: no prompt, no experiment, no results file.
TEST_P(RefusedSeedList, StopsWithStatus2BeforeAnythingRuns) {
    const refused_list& c = GetParam();
    // Each list is tried with the values as arguments and again at the prompts. In the second
    // round the empty output shows that the list is checked before the first prompt is written.
    for (const std::string& arguments : {std::string(kQuick) + " 3", std::string()}) {
        SCOPED_TRACE(arguments.empty() ? "prompts" : "arguments");
        scratch_directory directory;
        const child_result r = run_seeded(directory, c.seeds, arguments, "10\n3.14\n300\n0.9\n0.5\n0.95\n3\n");
        EXPECT_EQ(r.exit_code(), 2);
        EXPECT_EQ(r.err, c.message);
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(directory.entries().empty());
    }
}

// Blanks, line feeds and commas separate items, but nothing between two commas is an empty item,
// even with a blank there. When several items are bad the first is named: "1\r\n2\r\n3" has two
// and reports the "1" with its carriage return. Control characters are printed as \x and two hex
// digits, so they can't act on a terminal. An item of 60 characters is cut to its first 24,
// followed by its full length.
INSTANTIATE_TEST_SUITE_P(
    Seeds, RefusedSeedList,
    testing::Values(refused_list{"set but empty", "", "gademo: GADEMO_SEEDS is empty\n"},
                    refused_list{"blanks only", " \t\n ", "gademo: GADEMO_SEEDS is empty\n"},
                    refused_list{"empty item between commas", "1,,2", not_a_seed("\"\"")},
                    refused_list{"two commas apart", "1, ,2", not_a_seed("\"\"")},
                    refused_list{"leading comma", ",1 2 3", not_a_seed("\"\"")},
                    refused_list{"trailing comma", "1 2 3,", not_a_seed("\"\"")},
                    refused_list{"sign", "1 -2 3", not_a_seed("\"-2\"")},
                    refused_list{"plus sign", "+1 2 3", not_a_seed("\"+1\"")},
                    refused_list{"hexadecimal", "1 0x10 3", not_a_seed("\"0x10\"")},
                    refused_list{"fraction", "1 2.0 3", not_a_seed("\"2.0\"")},
                    refused_list{"other separator", "1;2;3", not_a_seed("\"1;2;3\"")},
                    refused_list{"one above 32 bits", "1 4294967296 3", not_a_seed("\"4294967296\"")},
                    refused_list{"far above 32 bits", "1 2 99999999999999999999", not_a_seed("\"99999999999999999999\"")},
                    refused_list{"carriage return", "1\r\n2\r\n3", not_a_seed("\"1\\x0D\"")},
                    refused_list{"escape sequence", "1 \x1b[2J 3", not_a_seed("\"\\x1B[2J\"")},
                    refused_list{"long item cut", "1 2 " + std::string(60, 'x'),
                                 not_a_seed("\"" + std::string(24, 'x') + "...\" (60 characters)")}),
    [](const testing::TestParamInfo<refused_list>& info) {
        // Test names may hold letters, digits and underscores only, so "set but empty" becomes
        // set_but_empty. Two whys that differ just in punctuation would clash. The cast is needed
        // because isalnum is undefined for a negative char.
        std::string name;
        for (const char c : std::string(info.param.why)) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

TEST(Seeds, FewerSeedsThanExperimentsStopBeforeTheFirstExperiment) {
    {
        scratch_directory directory;
        const child_result r = run_seeded(directory, "1, 2", std::string(kQuick) + " 3");
        EXPECT_EQ(r.exit_code(), 2);
        EXPECT_EQ(r.err, "gademo: GADEMO_SEEDS has 2 seeds for 3 experiments\n");
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(directory.entries().empty());
    }
    {
        // At the prompts the count is known once I is answered: the prompts ran, nothing else.
        scratch_directory directory;
        // The last answer asks for 2 experiments against one seed. The message must also use the
        // singular "1 seed".
        const child_result r = run_seeded(directory, "7", "", "10\n3.14\n300\n0.9\n0.5\n0.95\n2\n");
        EXPECT_EQ(r.exit_code(), 2);
        EXPECT_EQ(r.err, "gademo: GADEMO_SEEDS has 1 seed for 2 experiments\n");
        EXPECT_TRUE(r.out.ends_with("Enter number of experiments : ")) << r.out;
        EXPECT_TRUE(directory.entries().empty());
    }
    {
        // No experiment needs no seed.
        scratch_directory directory;
        const child_result r = run_seeded(directory, "7", "10");
        EXPECT_EQ(r.exit_code(), 0);
        EXPECT_EQ(r.err, "");
    }
}

TEST(Seeds, EveryExperimentOfARunIsReproducedAloneFromItsSeed) {
    SKIP_IF_BINARY_TRACES();
    // Both ends of the 32-bit range, and a seed with leading zeros, which must be read as decimal.
    const std::vector<std::string> seeds = {"0", "4294967295", "000123456789", "3141592653"};
    scratch_directory whole;
    // The same four seeds, parted by a comma, a line feed and a tab with a blank. The fifth, 99,
    // is spare: more seeds than experiments is no error.
    const child_result run = run_seeded(whole, "0,4294967295\n000123456789\t 3141592653 99", std::string(kQuick) + " 4");
    ASSERT_EQ(run.exit_code(), 0) << run.err;
    const std::vector<std::string> slices = experiment_slices(run.out);
    const std::string file = read_file(whole.path() / "GARESULT.DAT");
    // These two must stop the test on failure, since the loop indexes slices and cuts file by
    // fixed offsets.
    ASSERT_EQ(slices.size(), 4u);
    ASSERT_EQ(file.size(), 4 * kPairSize);
    for (std::size_t n = 0; n < seeds.size(); ++n) {
        SCOPED_TRACE("experiment " + std::to_string(n + 1));
        scratch_directory alone;
        const child_result again = run_seeded(alone, seeds[n], std::string(kQuick) + " 1");
        EXPECT_EQ(again.exit_code(), 0);
        // A lone run numbers its experiment from the start again, so this also requires that the
        // output of an experiment doesn't depend on its place in the run.
        EXPECT_EQ(again.out, slices[n]);
        EXPECT_TRUE(read_file(alone.path() / "GARESULT.DAT") == file.substr(n * kPairSize, kPairSize));
    }
    // Without this the test would pass for a program that ignored its seeds and repeated one
    // experiment.
    EXPECT_NE(slices[0], slices[1]);
}

}  // namespace
