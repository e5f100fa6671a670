// gasweep: the grid it builds from lists and ranges, the command lines it refuses, and
// whole sweeps through GNU parallel (dry run, results, resume, failed jobs, logs, values
// that a shell would run), plus the Slurm array script run task by task with bash.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <thread>
#include <functional>
#include <map>
#include <random>
#include <regex>
#include <sstream>
#include <set>

#include <gtest/gtest.h>

#include "reading/record_texts.hpp"
#include "reading/results_file.hpp"
#include "reading/visible.hpp"
#include "sweep/folder.hpp"
#include "sweep/grid.hpp"
#include "sweep/progress.hpp"
#include "sweep/runner.hpp"
#include "sweep/seeds.hpp"
#include "sweep/slurm_script.hpp"
#include "numeric/random.hpp"
#include "support/child_process.hpp"
#include "support/json_lines.hpp"

namespace fs = std::filesystem;
using sweep::expand_list;

namespace {

// File sizes are checked as multiples of this. A job of three experiments must leave 3 * 162 = 486
// bytes, and a size between two multiples, such as 162 + 40, is one whole experiment followed by a
// torn one.
constexpr std::size_t kPair = 162;  // the two 81-byte records of one experiment

// The array script's tasks start gademo by name, so the tests that run it with bash put this
// folder in front of /usr/bin:/bin in PATH.
const std::string kBuild = fs::path(GADEMO_BINARY).parent_path().string();

// gasweep in the directory; GNU parallel keeps its files in a scratch home of its own.
child_options sweep_in(const fs::path& dir, std::vector<std::string> arguments,
                       std::vector<std::string> environment = {}, std::string binary = GASWEEP_BINARY) {
    // Static, so a single folder is made on the first call and stays for the whole test process. A
    // plain local object would end when this function returns, before the caller has started the
    // child that needs the folder.
    static const scratch_directory parallel_home;
    child_options o = program_in(dir, std::move(arguments), std::move(binary));
    o.environment = std::move(environment);
    // Added after the caller's own entries, so a test passes only what it is about, such as PATH
    // or GASWEEP_GADEMO, and still keeps GNU parallel out of the real home.
    o.environment.push_back("PARALLEL_HOME=" + parallel_home.path().string());
    return o;
}

bool have_parallel() { return sweep::find_program("parallel").has_value(); }

// A macro and not a function, because GTEST_SKIP returns from the function it stands in. Inside a
// helper it would leave only the helper, and the test would go on without parallel. For the same
// reason it must stand directly in a TEST body.
#define REQUIRE_PARALLEL() \
    if (!have_parallel()) GTEST_SKIP() << "GNU parallel is not installed (Debian package parallel)"

// Splits at '\n' and drops whatever follows the last one: "a\nb\n" gives {"a", "b"}, but "a\nb"
// gives only {"a"}. The line counts checked below therefore cover finished lines only. An empty
// text gives no lines, and a '\r' before the newline stays in its line.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

// Field n (from 0) of a tab-separated line.
std::string tab_field(const std::string& line, std::size_t n) {
    // Each round moves start just past the next tab. For "3\t42" and n = 1, start becomes 2, and
    // since no tab follows, the count given to substr reaches beyond the end and "42" comes back
    // whole. The line must hold at least n tabs: past the last one find gives npos, npos + 1 wraps
    // to 0, and the count starts over at the first field.
    std::size_t start = 0;
    for (; n > 0; --n) start = line.find('\t', start) + 1;
    return line.substr(start, line.find('\t', start) - start);
}

// The job names in the job log, in the order they ended.
std::set<std::string> jobs_in_log(const fs::path& joblog) {
    // A set, so the names come out sorted and a job logged twice counts once. The tests compare it
    // with the jobs they expect to have run, and do not learn from it which ended first.
    std::set<std::string> jobs;
    for (const std::string& line : lines_of(read_file(joblog))) {
        // The name is taken from the path in the logged command, as the four characters after
        // "jobs/". That fits the sweeps here, whose names look like "0001"; a sweep large enough
        // for five-digit names would be cut short. The header line, which starts with "Seq", is
        // left out.
        const std::size_t at = line.find("jobs/");
        if (line.rfind("Seq", 0) != 0 && at != std::string::npos) jobs.insert(line.substr(at + 5, 4));
    }
    return jobs;
}

// Takes the names directly inside the folder, hidden ones included, without going into subfolders.
// Comparing the set for equality thus also catches a file that should not be there, which a check
// for the expected names alone would miss.
std::set<std::string> entries_of(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

// A stand-in for gademo: a shell script with this body, made executable.
std::string fake_gademo(const scratch_directory& dir, const std::string& body) {
    // The script lies in the scratch folder itself, outside the sweep folder, so it is not taken
    // for part of a sweep. Tests hand the path to gasweep through GASWEEP_GADEMO. A second call
    // with the same folder overwrites the first script. Without the execute permission set below,
    // the script could not be started as a program.
    const std::string path = dir.file("fake-gademo");
    write_file(path, "#!/bin/sh\n" + body);
    ::chmod(path.c_str(), 0755);
    return path;
}

// ---- the grid -------------------------------------------------------------------

struct ListCase {
    // Printed when the case fails, since all cases run in one loop and the values alone would not
    // say which rule broke.
    const char* why;
    char name;
    const char* list;
    // Compared as exact text, not as numbers, so "0.50" in place of "0.5" fails. The text matters
    // because it is what settings.tsv and gademo's command line receive.
    std::vector<std::string> values;
};

// The range cases pin where a range stops and how its numbers are written. 0.5:0.9:0.15 gives 0.5,
// 0.65 and 0.8, as the next step, 0.95, lies past TO. 0.1:0.3:0.10 must give "0.2" and "0.3";
// adding binary doubles would give 0.30000000000000004 for the last, and keeping the step's two
// decimals would give "0.20". Number forms outside a range, such as $64 or 007, must come back
// exactly as typed.
const ListCase kLists[] = {
    {"values as typed", 'K', "10,100,1000", {"10", "100", "1000"}},
    {"gademo's own number forms pass untouched", 'E', "$64,+5,007", {"$64", "+5", "007"}},
    {"a step that lands on TO includes it", 'M', "0.5:0.95:0.05",
     {"0.5", "0.55", "0.6", "0.65", "0.7", "0.75", "0.8", "0.85", "0.9", "0.95"}},
    {"a step that misses TO stops before it", 'M', "0.5:0.9:0.15", {"0.5", "0.65", "0.8"}},
    {"through zero, without float noise", 'G', "-1:1:0.5", {"-1", "-0.5", "0", "0.5", "1"}},
    {"downward with a negative step", 'K', "100:10:-45", {"100", "55", "10"}},
    {"FROM equal to TO gives one value", 'G', "3.14159:3.14159:1", {"3.14159"}},
    {"values and ranges mixed", 'K', "1,10:30:10", {"1", "10", "20", "30"}},
    {"trailing zeros of the finest step kept out", 'T', "0.1:0.3:0.10", {"0.1", "0.2", "0.3"}},
};

TEST(GasweepList, ExpandsValuesAndRanges) {
    for (const ListCase& c : kLists) EXPECT_EQ(expand_list(c.name, c.list), c.values) << c.why;
}

// The array follows the order K, G, E, M, C, T, I, so index 0 is K, 2 is E and 6 is I. Two values
// of K and two of E make 2 * 2 = 4 jobs. E moves faster, giving (10,50), (10,100), (20,50),
// (20,100), which is why s[1] differs from s[0] in E while K first changes at s[2]. This order
// decides the job numbers, so a change to it would shift every job folder.
TEST(GasweepGrid, VariesTheLastParameterFastestAndFillsInTheExample) {
    std::array<std::optional<std::string>, 7> lists;
    lists[0] = "10,20";
    lists[2] = "50,100";
    lists[6] = "3";
    const sweep::grid g = sweep::build_grid(lists, false);
    ASSERT_EQ(g.jobs(), 4u);
    const std::vector<sweep::setting> s = g.settings();
    EXPECT_EQ(s[0], (sweep::setting{"10", "3.14159", "50", "0.9", "0.5", "0.95", "3"}));
    EXPECT_EQ(s[1], (sweep::setting{"10", "3.14159", "100", "0.9", "0.5", "0.95", "3"}));
    EXPECT_EQ(s[3], (sweep::setting{"20", "3.14159", "100", "0.9", "0.5", "0.95", "3"}));
    // With no list at all the grid still holds one job, built wholly from the default values. The
    // runs, given as 3 above, fall back to 10 here.
    EXPECT_EQ(sweep::build_grid({}, false).settings(),
              (std::vector<sweep::setting>{{"100", "3.14159", "100", "0.9", "0.5", "0.95", "10"}}));
}

TEST(GasweepNumbers, FollowGademosSyntax) {
    using sweep::gademo_integer;
    // A '$' starts a hexadecimal number: 3 * 256 + 14 * 16 + 8 = 1000. The digit limit counts
    // significant digits only, so nine digits with leading zeros pass while $100000000, which
    // needs 33 bits, does not.
    EXPECT_EQ(gademo_integer("$3E8"), 1000);
    EXPECT_EQ(gademo_integer("$FFFFFFFF"), -1) << "a 32-bit pattern";
    EXPECT_EQ(gademo_integer("$000000001"), 1) << "leading zeros are not significant";
    EXPECT_EQ(gademo_integer("$100000000"), std::nullopt) << "nine significant digits";
    EXPECT_EQ(gademo_integer("2147483648"), std::nullopt);
    EXPECT_EQ(gademo_integer("-2147483647"), -2147483647);
    for (const char* no : {"", "+", "$", "1.5", "12abc", " 1"}) EXPECT_EQ(gademo_integer(no), std::nullopt) << no;
    // The real syntax is wider than the usual one: a lone point, a point without digits on either
    // side and a hexadecimal exponent pass. An exponent without a mantissa, a comma and a bare
    // sign do not. gademo_real answers whether gademo would take the text as a number, and a value
    // of G that fails is warned about, not refused.
    for (const char* yes : {"5.", ".5", ".", "-1e4931", "1E$10", "+.e1"}) EXPECT_TRUE(sweep::gademo_real(yes)) << yes;
    // -1e4998 has the syntax but overflows the working format: gademo reads it as 0.
    for (const char* no : {"E5", "1e4999", "-1e4998", "12abc", "1,5", "-", "$(id)"})
        EXPECT_FALSE(sweep::gademo_real(no)) << no;
}

// G may hold a text that is no number, so "$(id)" must survive the round trip unchanged. Tabs can
// separate the fields because values with control characters are refused on the command line.
TEST(GasweepSettingsFile, ReadsBackWhatItWritesAndRefusesAnythingElse) {
    const std::vector<sweep::setting> s = {{"10", "$(id)", "50", "0.9", "0.5", "0.95", "3"},
                                             {"20", "-1e3", "100", "0.9", "0.5", "0.95", "3"}};
    const std::string text = sweep::settings_text(s);
    EXPECT_EQ(text, "job\tK\tG\tE\tM\tC\tT\tI\n0001\t10\t$(id)\t50\t0.9\t0.5\t0.95\t3\n"
                    "0002\t20\t-1e3\t100\t0.9\t0.5\t0.95\t3\n");
    EXPECT_EQ(sweep::parse_settings(text), s);
    // In order: the last newline missing, the header missing, the first job numbered 0002, a row
    // with six values in place of seven, K = 0 outside its range, and a header with no jobs. The
    // reader must refuse them all, since a resume builds its jobs from this file and a
    // half-written one would quietly run another sweep.
    for (const std::string& bad : {text.substr(0, text.size() - 1), text.substr(text.find('\n') + 1),
                                  std::string("job\tK\tG\tE\tM\tC\tT\tI\n0002\t10\t1\t50\t0.9\t0.5\t0.95\t3\n"),
                                  std::string("job\tK\tG\tE\tM\tC\tT\tI\n0001\t10\t1\t50\t0.9\t0.5\t0.95\n"),
                                  std::string("job\tK\tG\tE\tM\tC\tT\tI\n0001\t0\t1\t50\t0.9\t0.5\t0.95\t3\n"),
                                  std::string("job\tK\tG\tE\tM\tC\tT\tI\n")})
        EXPECT_THROW(sweep::parse_settings(bad), sweep::usage_error) << bad;
    // 12000 has five digits, so job 7 becomes "00007". All names of a sweep share one width, which
    // keeps the order of the folder names equal to the order of the job numbers.
    EXPECT_EQ(sweep::job_name(7, 12000), "00007") << "wide enough for the last job";
}

// Neighbouring numbers are joined into FROM-TO and a number without neighbours stands alone: 5, 6,
// 7 become 5-7, while 2 and 9 stay as they are. A limit follows as %N, which Slurm reads as the
// number of tasks that may run at the same time. A resume depends on the gaps, as done jobs are
// left out of the list.
TEST(GasweepSlurmArray, NamesTheJobsAsRangesWithTheLimit) {
    EXPECT_EQ(sweep::array_indices({1, 2, 3, 4}, std::nullopt), "1-4");
    EXPECT_EQ(sweep::array_indices({1, 2, 3, 4}, 2), "1-4%2");
    EXPECT_EQ(sweep::array_indices({2, 5, 6, 7, 9}, std::nullopt), "2,5-7,9");
}

// ---- seeds ------------------------------------------------------------------------

TEST(GasweepSeeds, JumpAheadIsThatManyOfGademosSteps) {
    // The reference is gademo's own generator, stepped one call at a time through the global
    // RANDSEED, so the jump is measured against the real sequence and not against a second
    // formula. RANDSEED keeps its last state after the test; code that needs a certain state must
    // set it first, as is done here.
    const std::uint32_t start = 0x9E3779B9u;
    RANDSEED = start;
    for (std::uint64_t steps = 0; steps <= 70000; ++steps) {
        // Checked before the step is taken, so at this point RANDSEED has moved exactly `steps`
        // times, and 0 steps must give the start back. The chosen counts cover none, few, and
        // values around and above a power of two.
        if (steps == 0 || steps == 1 || steps == 2 || steps == 255 || steps == 65536 || steps == 70000) {
            ASSERT_EQ(sweep::jump_ahead(start, steps), RANDSEED) << steps;
        }
        RANDOM_INT(0);
    }
    // The 1 must be 64 bits wide, as shifting a 32-bit value by 32 is undefined. A jump over a
    // whole cycle must end where it began, so only the step count modulo 2^32 matters: 2^32 + 2
    // steps equal 2 steps.
    EXPECT_EQ(sweep::jump_ahead(start, std::uint64_t{1} << 32), start) << "the cycle is 2^32 states";
    EXPECT_EQ(sweep::jump_ahead(start, (std::uint64_t{1} << 32) + 2), sweep::jump_ahead(start, 2));
    // Experiment x is x * floor(2^32 / N) steps from the base.
    EXPECT_EQ(sweep::experiment_seed(7, 1, 0), 7u);
    // For N = 3 the spacing is floor(4294967296 / 3) = 1431655765, so experiment 2 lies twice that
    // far from the base. Experiment 0 has the base itself as its seed.
    EXPECT_EQ(sweep::experiment_seed(7, 3, 2), sweep::jump_ahead(7, 2 * 1431655765ull));
    // With 5000 experiments the spacing is 858993 and the last one lies 4999 * 858993 = 4294106007
    // steps on, still short of 2^32. The seeds therefore go round the cycle less than once and no
    // two can meet.
    std::set<std::uint32_t> distinct;
    for (std::uint64_t x = 0; x < 5000; ++x) distinct.insert(sweep::experiment_seed(0, 5000, x));
    EXPECT_EQ(distinct.size(), 5000u);
}

// 4294967295 is 2^32 - 1, the largest seed, and one more must be refused rather than wrap to 0.
// The value of twenty nines does not fit 64 bits either, so a reader that checks the range only
// after converting would not do. Leading zeros are plain decimal: "007" is 7, not an octal number.
TEST(GasweepSeeds, ReadsOnlyWholeNumbersOf32Bits) {
    EXPECT_EQ(sweep::parse_seed("0"), 0u);
    EXPECT_EQ(sweep::parse_seed("4294967295"), 4294967295u);
    EXPECT_EQ(sweep::parse_seed("007"), 7u);
    for (const char* no : {"", "4294967296", "-1", "+1", "1.0", "0x10", " 1", "99999999999999999999"})
        EXPECT_EQ(sweep::parse_seed(no), std::nullopt) << no;
}

// sweep.tsv ties the seed and the seeding scheme to one settings.tsv by a check value over both.
// The test writes records of several kinds, reads them back, then changes one thing at a time and
// expects a refusal. Lines for trajectories, views and program appear only when they are set, so
// that records without them stay readable.
TEST(GasweepSeeds, TheSweepRecordRefusesAnyChangeToItOrToTheSettings) {
    const std::string settings = "job\tK\tG\tE\tM\tC\tT\tI\n0001\t10\t1\t50\t0.9\t0.5\t0.95\t3\n";
    const std::string text =
        sweep::sweep_text({42, 3, sweep::seed_scheme::per_setting, false, std::nullopt, ""}, settings);
    // A position of 0 means the text begins this way. The check value itself is not compared, as
    // it is enough that parse_sweep accepts it with these settings and refuses it with others.
    EXPECT_EQ(text.rfind("name\tvalue\nseed\t42\nexperiments\t3\nseeding\t2\ncheck\t", 0), 0u) << text;
    const sweep::sweep_record r = sweep::parse_sweep(text, settings);
    EXPECT_EQ(r.base, 42u);
    EXPECT_EQ(r.experiments, 3u);
    EXPECT_EQ(r.scheme, sweep::seed_scheme::per_setting);
    // A sweep of the first scheme has no seeding line, and keeps its scheme.
    const std::string first =
        sweep::sweep_text({42, 3, sweep::seed_scheme::over_sweep, false, std::nullopt, ""}, settings);
    EXPECT_EQ(first.rfind("name\tvalue\nseed\t42\nexperiments\t3\ncheck\t", 0), 0u) << first;
    EXPECT_EQ(sweep::parse_sweep(first, settings).scheme, sweep::seed_scheme::over_sweep);
    std::string other_scheme = text;
    other_scheme.replace(text.find("seeding\t2"), 10, "seeding\t3");
    // A sweep that keeps trajectories says so, whatever its files.
    const std::string kept =
        sweep::sweep_text({42, 3, sweep::seed_scheme::per_setting, true, std::nullopt, ""}, settings);
    EXPECT_NE(kept.find("\nseeding\t2\ntrajectories\t1\ncheck\t"), std::string::npos) << kept;
    EXPECT_TRUE(sweep::parse_sweep(kept, settings).trajectories);
    EXPECT_FALSE(r.trajectories);
    EXPECT_EQ(r.views, std::nullopt);
    EXPECT_EQ(r.program, "");
    // A new sweep also says whether the report draws its trajectories, and which gademo
    // its jobs must have been run by.
    const std::string told =
        sweep::sweep_text({42, 3, sweep::seed_scheme::per_setting, true, false, "gademo 1.0.0"}, settings);
    EXPECT_NE(told.find("\ntrajectories\t1\nviews\t0\nprogram\tgademo 1.0.0\ncheck\t"), std::string::npos) << told;
    const sweep::sweep_record back = sweep::parse_sweep(told, settings);
    // Views has three states: not mentioned in the record (nullopt, as in r above), or told as 1
    // or 0. A plain bool could not tell a record that says no from one that says nothing.
    EXPECT_EQ(back.views, std::optional<bool>(false));
    EXPECT_EQ(back.program, "gademo 1.0.0");
    std::string other_program = told;
    other_program.replace(told.find("1.0.0"), 5, "0.9.0");
    std::string dropped = kept;
    // Fifteen characters are the line "trajectories\t1" with its newline, so what remains has the
    // same layout as the valid `text`. The refusal can then come only from the check value, not
    // from a broken line.
    dropped.erase(dropped.find("trajectories\t1\n"), 15);
    std::string edited_settings = settings;
    // The last character is the newline, so the one before it is the value of I, which goes from 3
    // to 4. The settings stay well formed and in range, and sweep.tsv is untouched; the check
    // value must catch the mismatch between the two files.
    edited_settings[edited_settings.size() - 2] = '4';
    std::string edited_seed = text;
    edited_seed.replace(text.find("42"), 2, "43");
    const std::pair<std::string, std::string> bad[] = {
        {text, edited_settings}, {edited_seed, settings}, {text.substr(0, text.size() - 1), settings}, {"", settings},
        {text + "more\t1\n", settings}, {other_scheme, settings}, {dropped, settings},
        {other_program, settings}};
    // The pairs cover changed settings, a changed seed, a missing last newline, an empty file, a
    // line added after the check value, another scheme, a dropped line and another program
    // version.
    for (const auto& [t, st] : bad) EXPECT_THROW(sweep::parse_sweep(t, st), sweep::usage_error) << t;
    EXPECT_EQ(sweep::seeds_text({5, 6}), "experiment\tseed\n1\t5\n2\t6\n");
}

// ---- runs, repeated values and warnings ---------------------------------------------

std::array<std::optional<std::string>, 7> lists_of(const std::vector<std::string>& arguments) {
    return sweep::parse_parameter_arguments(arguments);
}

// A job takes at most 100 experiments, the upper limit of I, so N runs need N / 100 jobs rounded
// up. The runs are spread evenly, the larger jobs first: 250 runs give 3 jobs of 84, 83 and 83,
// not 100, 100 and 50. Job sizes therefore differ by one at most.
TEST(GasweepRuns, SplitsASettingIntoJobsOfAtMostAHundred) {
    const struct {
        unsigned long long runs;
        std::vector<std::string> sizes;
    } cases[] = {
        {1, {"1"}}, {100, {"100"}}, {101, {"51", "50"}}, {250, {"84", "83", "83"}}, {300, {"100", "100", "100"}}};
    for (const auto& c : cases) {
        const sweep::grid g = sweep::build_grid(lists_of({"K=10,20"}), false, c.runs);
        const std::vector<sweep::setting> s = g.settings();
        ASSERT_EQ(s.size(), 2 * c.sizes.size()) << c.runs;
        for (std::size_t i = 0; i < s.size(); ++i) {
            // The jobs of one setting stand together: for 250 runs, jobs 0 to 2 have K = 10 and
            // jobs 3 to 5 have K = 20, and the sizes start over with each setting.
            EXPECT_EQ(s[i][0], i < c.sizes.size() ? "10" : "20") << c.runs;
            EXPECT_EQ(s[i][6], c.sizes[i % c.sizes.size()]) << c.runs;
        }
    }
    EXPECT_EQ(sweep::build_grid(lists_of({"K=1:10:1"}), true, 100000).jobs(), 10000u);
    EXPECT_THROW(sweep::build_grid(lists_of({"I=5"}), false, 10), sweep::usage_error);
    EXPECT_THROW(sweep::build_grid({}, false, 0), sweep::usage_error);
    EXPECT_THROW(sweep::build_grid({}, true, 100001), sweep::usage_error);
    EXPECT_EQ(sweep::build_grid(lists_of({"I=$0A"}), false).settings()[0][6], "10") << "I counted in decimal";
}

// Values are compared as gademo reads them, so 10 and 010, or 0.5 and .5, count as the same value
// although their texts differ. 5:15:5,10 repeats as well, because the range already gives 5, 10,
// 15. Values that are no numbers are compared as text: abc twice is refused, abc and def are
// taken. The message has to point to --runs, the proper way to ask for more runs of one setting.
TEST(GasweepGrid, RefusesAValueTwiceAndWarnsOfValuesThatMakeNoSense) {
    for (const char* list : {"K=10,10", "K=10,010", "K=5:15:5,10", "G=0.5,.5", "M=0.9,0.90", "G=abc,abc"}) {
        try {
            sweep::build_grid(lists_of({list}), false);
            ADD_FAILURE() << list << " is taken";
        } catch (const sweep::usage_error& e) {
            EXPECT_NE(std::string(e.what()).find("repeats the value"), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find("--runs N"), std::string::npos) << e.what();
        }
    }
    EXPECT_NO_THROW(sweep::build_grid(lists_of({"G=abc,def"}), false)) << "two texts that are no number";
    // The range stops at 50, as 60 lies past 55, and says so, since the last value is not the one
    // typed. The bounds are open at 0 and closed at 1: C=0 and M=1.5 are warned about, M=1 and
    // T=0.001 are not. These are warnings and no refusals, because gademo still runs with such
    // values.
    const sweep::grid g = sweep::build_grid(lists_of({"K=10:55:10", "M=1.5,1", "C=0", "T=-0.5,0.001"}), false);
    const std::vector<std::string> expected = {
        "K range '10:55:10' ends at 50: its steps do not reach TO '55'",
        "M value '1.5' is outside (0, 1], the range gademo's prompt asks for",
        "C value '0' is outside (0, 1], the range gademo's prompt asks for",
        "T value '-0.5' is outside (0, 1], the range gademo's prompt asks for"};
    EXPECT_EQ(g.warnings, expected);
    EXPECT_TRUE(sweep::build_grid(lists_of({"M=0.5:1:0.25"}), false).warnings.empty());
}

// The last two arguments are the seconds spent and the experiments done in that time. 100 in 10 s
// is 0.1 s each, and the 180 still open take about 18 s. Dividing by the 120 done in total would
// give 15 s, too short, as that count may include experiments kept from an earlier run. No time is
// shown before the first is done or after the last.
TEST(GasweepProgress, SaysExperimentsDoneAndTheTimeLeft) {
    EXPECT_EQ(sweep::progress_line::text(0, 300, 0, 0), "gasweep: 0 of 300 experiments done (0 %)");
    EXPECT_EQ(sweep::progress_line::text(120, 300, 10, 100),
              "gasweep: 120 of 300 experiments done (40 %), about 18 s left");
    EXPECT_EQ(sweep::progress_line::text(300, 300, 30, 300), "gasweep: 300 of 300 experiments done (100 %)");
    EXPECT_EQ(sweep::duration_text(59.4), "59 s");
    // Minutes are rounded, not cut: 150 s are 2.5 minutes and show as 3. From an hour on the
    // minutes get two digits, 7500 s being 2 h 05 min.
    EXPECT_EQ(sweep::duration_text(150), "3 min");
    EXPECT_EQ(sweep::duration_text(7500), "2 h 05 min");
}

// Progress is drawn only on a terminal, and a child whose output goes into a pipe has none, so the
// sweep runs under script(1). That takes gasweep's command line as one string after -c, returns
// its exit status because of -e, and writes its own record to /dev/null. Here "script" takes the
// place of the gasweep binary in sweep_in.
TEST(GasweepProgress, DrawsItsLineOnATerminalAndClearsIt) {
    REQUIRE_PARALLEL();
    if (!sweep::find_program("script")) GTEST_SKIP() << "script (Debian package bsdutils) is not installed";
    const scratch_directory dir;
    // script(1) gives gasweep a pseudo-terminal and copies what it shows.
    const child_result r = run_child(sweep_in(
        dir.path(), {"-qec", std::string(GASWEEP_BINARY) + " -o s -j 2 --runs 20 K=10 G=-1 E=300", "/dev/null"}, {},
        "script"));
    ASSERT_EQ(r.exit_code(), 0) << r.err;
    // Looked for in r.out although progress belongs to standard error, because a terminal mixes
    // both streams. "\r" goes back to the start of the line and ESC [ K erases to its end, so a
    // shorter text leaves no rest of a longer one. The closing message must come straight after
    // such an erase, or it would run into the progress line.
    EXPECT_NE(r.out.find("\rgasweep: 0 of 20 experiments done (0 %)\x1B[K"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\r\x1B[K1 of 1 jobs done"), std::string::npos) << "the line is cleared first\n" << r.out;
}

// ---- the command line -------------------------------------------------------------

struct RefusalCase {
    // The arguments as typed. The test adds "-o s" in front where a case names no folder itself.
    std::vector<std::string> arguments;
    const char* message;  // a part of the message on standard error
};

const RefusalCase kRefusals[] = {
    {{"X=1"}, "unknown parameter 'X=1'"},
    {{"k=10"}, "unknown parameter 'k=10'"},
    {{"K"}, "unknown parameter 'K'"},
    {{"K=10", "K=20"}, "K is given twice"},
    {{"K="}, "K= has no value"},
    {{"K=10,,20"}, "K list '10,,20' has an empty item"},
    {{"K=0"}, "K value '0' is not an integer in 1..1000"},
    {{"K=1001"}, "K value '1001' is not an integer in 1..1000"},
    {{"K=abc"}, "K value 'abc'"},
    {{"K=1.5"}, "K value '1.5'"},
    {{"K=$FFFFFFFF"}, "K value '$FFFFFFFF'"},
    {{"K=10:20:2.5"}, "K value '12.5'"},
    {{"E=0"}, "E value '0' is not an integer in 1..32767"},
    {{"E=32768"}, "E value '32768'"},
    {{"I=0"}, "I value '0' is not an integer in 1..100"},
    {{"I=101"}, "I value '101'"},
    {{"I=1,2"}, "I takes one number, not '1,2'"},
    {{"I=1:3:1"}, "I takes one number"},
    {{"M=0.1:0.5"}, "M range '0.1:0.5': a range is FROM:TO:STEP"},
    {{"M=0.1:0.5:0.1:1"}, "a range is FROM:TO:STEP"},
    {{"M=0.5:0.1:0.1"}, "the step leads away from TO"},
    {{"M=0:1:0"}, "the step is 0"},
    {{"M=a:1:0.1"}, "'a' is not a decimal number"},
    {{"G=1e3:2e3:1"}, "'1e3' is not a decimal number"},
    {{"G=1;touch x"}, "G value '1;touch\\x20x' holds a space or control character"},
    {{"G=1\tx"}, "G value '1\\x09x' holds a space"},
    {{"G=1\xC2\x9B" "2"}, "G value '1\\xC2\\x9B2' holds a character outside printable ASCII"},
    {{"K=1:1000:1", "E=1,2"}, "the sweep has 2000 jobs, more than 1000: add --yes to run it"},
    {{"--yes", "K=1:1000:1", "E=1:1001:1"}, "the sweep has more than 1000000 jobs"},
    {{"--yes", "G=0:1e6:1"}, "'1e6' is not a decimal number"},
    {{"--yes", "G=0:1000000:0.000001"}, "the sweep has more than 1000000 jobs"},
    {{"-j", "0"}, "-j '0' is not a whole number in 1..100000 (decimal digits only)"},
    {{"-j", "x"}, "-j 'x' is not a whole number"},
    {{"-j", "0x10"}, "-j '0x10' is not a whole number"},
    {{"--jobs", " 4"}, "-j '\\x204' is not a whole number"},
    {{"-j", "100001"}, "-j '100001' is not a whole number"},
    {{"--sshloginfile", "no-such-file"}, "no-such-file"},
    {{"--slurm", "--sshloginfile", GASWEEP_BINARY}, "excludes"},
    {{"--bogus"}, "--bogus"},
    {{"-o", ""}, "the sweep folder (-o) is empty"},
    {{"--seed", "-1"}, "--seed '-1' is not a seed (a whole number 0..4294967295)"},
    {{"--seed", "4294967296"}, "--seed '4294967296' is not a seed"},
    {{"--seed", "0x10"}, "--seed '0x10' is not a seed"},
    // Whole-number options read as --seed does, the value echoed as typed.
    {{"--runs", "0"}, "--runs '0' is not a whole number in 1..100000 (decimal digits only)"},
    {{"--runs", "100001"}, "--runs '100001' is not a whole number"},
    {{"--runs", "-5"}, "--runs '-5' is not a whole number"},
    {{"--runs", "0x10"}, "--runs '0x10' is not a whole number"},
    {{"--runs", " 7"}, "--runs '\\x207' is not a whole number"},
    {{"--runs", "+7"}, "--runs '+7' is not a whole number"},
    {{"--runs", "1e3"}, "--runs '1e3' is not a whole number"},
    {{"--runs", "18446744073709551621"}, "--runs '18446744073709551621' is not a whole number"},
    {{"--runs", "5", "I=3"}, "give either I or --runs, not both"},
    {{"K=10,10"}, "K list repeats the value '10': for more runs of one setting, give --runs N instead"},
    {{"E=50,$32"}, "E list repeats the value '50' (as '$32')"},
    {{"--yes", "--runs", "100000", "K=1:1000:1", "E=1,2"}, "the sweep has more than 1000000 jobs"},
    {{"--slurm", "-o", "/proc/no-such/s", "I=1"}, "/proc/no-such/s"},
};

// Each case gets a scratch folder of its own, so the emptiness check at the end speaks for that
// case alone. Status 2 marks a sweep refused before it began, apart from 1, which means that jobs
// failed or are not done. Nothing may go to standard output, where a script would take it for a
// result.
TEST(GasweepCommandLine, RefusesBadArgumentsWithStatusTwoBeforeAnything) {
    for (const RefusalCase& c : kRefusals) {
        const scratch_directory dir;
        std::vector<std::string> arguments = c.arguments;
        // Cases that test -o itself keep their own value. For the others a fixed folder name makes
        // sure that anything made by mistake would show up in the scratch folder.
        if (std::find(arguments.begin(), arguments.end(), "-o") == arguments.end())
            arguments.insert(arguments.begin(), {"-o", "s"});
        const child_result r = run_child(sweep_in(dir.path(), arguments));
        const std::string what = c.arguments.front() + (c.arguments.size() > 1 ? " " + c.arguments[1] : "");
        EXPECT_EQ(r.exit_code(), 2) << what;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << what << "\n" << r.err;
        EXPECT_EQ(r.out, "") << what;
        EXPECT_TRUE(fs::is_empty(dir.path())) << what << ": nothing is made";
    }
}

TEST(GasweepCommandLine, AnswersHelpAndVersion) {
    const scratch_directory dir;
    const child_result help = run_child(sweep_in(dir.path(), {"--help"}));
    EXPECT_EQ(help.exit_code(), 0);
    for (const char* part :
         {"--sshloginfile", "--resume", "--slurm", "--dry-run", "--keep-logs", "--yes", "FROM:TO:STEP"})
        EXPECT_NE(help.out.find(part), std::string::npos) << part;
    const child_result version = run_child(sweep_in(dir.path(), {"--version"}));
    EXPECT_EQ(version.exit_code(), 0);
    EXPECT_EQ(version.out, "gasweep " GADEMO_PROJECT_VERSION "\n");
}

TEST(GasweepCommandLine, NamesTheMissingPackageWhenParallelIsAbsentOrAnother) {
    const scratch_directory dir;
    const child_result absent = run_child(sweep_in(dir.path(), {"-o", "s", "I=1"}, {"PATH=" + dir.file("bin")}));
    EXPECT_EQ(absent.exit_code(), 2);
    EXPECT_NE(absent.err.find("GNU parallel is not installed: install the Debian package parallel"), std::string::npos)
        << absent.err;
    fs::create_directory(dir.path() / "bin");
    write_file(dir.path() / "bin" / "parallel", "#!/bin/sh\necho 'parallel from elsewhere'\nexit 1\n");
    ::chmod(dir.file("bin/parallel").c_str(), 0755);
    const child_result other = run_child(sweep_in(dir.path(), {"-o", "s", "I=1"}, {"PATH=" + dir.file("bin")}));
    EXPECT_EQ(other.exit_code(), 2);
    EXPECT_NE(other.err.find("is not GNU parallel, which gasweep needs: install the Debian package parallel (no job "
                             "ran)"),
              std::string::npos)
        << other.err;
    EXPECT_FALSE(fs::exists(dir.path() / "s" / "jobs" / "0001" / "GARESULT.DAT"));
}

// Two refusals. The first folder has a results file of its own at the top, where a sweep keeps
// none, and its lower-case name counts as well. The second is a finished sweep whose lock is held
// by someone else.
TEST(GasweepFolder, RefusesAFolderThatHoldsOtherResultsOrIsInUse) {
    REQUIRE_PARALLEL();
    const scratch_directory dir;
    fs::create_directory(dir.path() / "s");
    write_file(dir.path() / "s" / "garesult.dat", "");
    const child_result foreign = run_child(sweep_in(dir.path(), {"-o", "s", "I=1"}));
    EXPECT_EQ(foreign.exit_code(), 2);
    EXPECT_NE(foreign.err.find("holds a results file that is not a sweep's"), std::string::npos) << foreign.err;

    ASSERT_EQ(run_child(sweep_in(dir.path(), {"-o", "t", "I=1"})).exit_code(), 0);
    // The lock is on the folder itself, opened for reading only. flock belongs to the open file
    // and not to the path, so this descriptor stands in for another gasweep and conflicts with the
    // one the child opens.
    const int held = ::open(dir.file("t").c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    // Gives the resume a job to run. With everything done it would have nothing to start, and the
    // missing file later shows that no job ran while the lock was held.
    fs::remove(dir.path() / "t" / "jobs" / "0001" / "GARESULT.DAT");
    const child_result busy = run_child(sweep_in(dir.path(), {"--resume", "-o", "t"}));
    ::close(held);
    EXPECT_EQ(busy.exit_code(), 2);
    EXPECT_NE(busy.err.find("t is in use by another gasweep or its jobs"), std::string::npos) << busy.err;
    EXPECT_FALSE(fs::exists(dir.path() / "t" / "jobs" / "0001" / "GARESULT.DAT")) << "nothing ran";
}

// ---- whole sweeps -------------------------------------------------------------------

TEST(GasweepDryRun, PrintsTheJobsAndMakesNothing) {
    const scratch_directory dir;
    const child_result r =
        run_child(sweep_in(dir.path(), {"--dry-run", "--seed", "42", "-o", "s", "K=10,20", "G=$(id)", "I=2"}));
    EXPECT_EQ(r.exit_code(), 0) << r.err;
    // Each setting's two runs half the cycle apart, the second setting a quarter on.
    const auto seed = [](std::uint64_t steps) { return std::to_string(sweep::jump_ahead(42, steps)); };
    // The seeds are given as steps from 42. Two settings of two runs put the runs 2^31 apart and
    // the second setting 2^30 on, so its second run lies at 2^30 + 2^31 = 3 * 2^30. The value with
    // shell characters is printed in quotes, so that the line could be pasted into a shell.
    EXPECT_EQ(r.out,
              "jobs/0001: GADEMO_SEEDS=42," + seed(1ull << 31) +
                  " GADEMO_TRAJECTORIES=trajectories.tsv gademo 10 '$(id)' 100 0.9 0.5 0.95 2\n"
              "jobs/0002: GADEMO_SEEDS=" + seed(1ull << 30) + "," + seed(3ull << 30) +
                  " GADEMO_TRAJECTORIES=trajectories.tsv gademo 20 '$(id)' 100 0.9 0.5 0.95 2\n"
              "2 of 2 jobs would run in s (seed 42)\n");
    // The value is only warned about, on standard error, which keeps the list of jobs on standard
    // output free of other text. Afterwards not even the sweep folder exists.
    EXPECT_NE(r.err.find("warning: G value '$(id)' is not a number to gademo"), std::string::npos) << r.err;
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

// Follows a plain sweep from the command line to the reader: the closing message, settings.tsv in
// job order, the files of each job folder, the seeds, and finally the rows garesult makes of the
// folder.
TEST(GasweepRun, RunsOneJobPerSettingInAFolderOfItsOwn) {
    REQUIRE_PARALLEL();
    const scratch_directory dir;
    const child_result r = run_child(sweep_in(dir.path(), {"-o", "s", "-j", "4", "K=10,20", "E=50,100", "I=3"}));
    ASSERT_EQ(r.exit_code(), 0) << r.err;
    EXPECT_EQ(r.out, "4 of 4 jobs done; their results are in s/jobs; see them with: garesult --summary s\n");
    EXPECT_EQ(read_file(dir.path() / "s" / "settings.tsv"),
              "job\tK\tG\tE\tM\tC\tT\tI\n"
              "0001\t10\t3.14159\t50\t0.9\t0.5\t0.95\t3\n0002\t10\t3.14159\t100\t0.9\t0.5\t0.95\t3\n"
              "0003\t20\t3.14159\t50\t0.9\t0.5\t0.95\t3\n0004\t20\t3.14159\t100\t0.9\t0.5\t0.95\t3\n");
    for (const char* job : {"0001", "0002", "0003", "0004"}) {
        const fs::path folder = dir.path() / "s" / "jobs" / job;
        // Compared as a whole set, so a console.log that nobody asked for or a temporary file left
        // in the folder fails as much as a missing file does.
        EXPECT_EQ(entries_of(folder), (std::set<std::string>{"GARESULT.DAT", "seeds.tsv", "trajectories.tsv"})) << job;
        const std::string results = read_file(folder / "GARESULT.DAT");
        EXPECT_EQ(results.size(), 3 * kPair) << job;
    }
    EXPECT_FALSE(fs::exists(dir.path() / "s" / "GARESULT.DAT")) << "garesult reads the job folders themselves";
    EXPECT_EQ(jobs_in_log(dir.path() / "s" / "joblog"), (std::set<std::string>{"0001", "0002", "0003", "0004"}));
    // Every experiment has a seed of its own, recorded beside its results.
    std::set<std::string> seeds;
    for (const char* job : {"0001", "0002", "0003", "0004"}) {
        const std::vector<std::string> lines = lines_of(read_file(dir.path() / "s" / "jobs" / job / "seeds.tsv"));
        // The header and three experiments. Their numbers start at 1 in each job, while the seeds
        // are gathered over all jobs: 4 jobs of 3 must give 12 different ones, since two equal
        // seeds would make two runs copies of each other within a setting.
        ASSERT_EQ(lines.size(), 4u) << job;
        EXPECT_EQ(lines[0], "experiment\tseed");
        for (std::size_t n = 1; n < lines.size(); ++n) {
            EXPECT_EQ(tab_field(lines[n], 0), std::to_string(n));
            seeds.insert(tab_field(lines[n], 1));
        }
    }
    EXPECT_EQ(seeds.size(), 12u);

    // The reader finds every job's results file in the sweep folder: one setting per job.
    const child_result summary = run_child(program_in(dir.path(), {"--summary", "--json", "s"}, GARESULT_BINARY));
    const std::vector<std::string> rows = json_records(summary.out);
    ASSERT_EQ(rows.size(), 4u) << summary.out;
    for (const std::string& row : rows) EXPECT_NE(row.find(",\"runs\":3,"), std::string::npos) << row;
    EXPECT_EQ(rows[3].rfind("{\"capacity\":20,\"goal\":3.14159000,\"error_level\":100,", 0), 0u) << rows[3];
}

// commands.tsv keeps each run of gasweep that ran jobs: when, which gasweep and gademo,
// and its command line as a shell reads it; a folder of an earlier gasweep resumes and
// gains it; a link or a FIFO at its name costs the sweep only the record, with a warning.
TEST(GasweepRecord, KeepsEveryRunsCommandLineInCommandsTsv) {
    REQUIRE_PARALLEL();
    const scratch_directory dir;
    // G needs quotes in a shell, so the recorded command line shows whether gasweep adds them
    // where they are needed and leaves the plain arguments as they are.
    ASSERT_EQ(run_child(sweep_in(dir.path(), {"-o", "s", "--seed", "5", "K=10,20", "G=$(id)", "I=1"})).exit_code(), 0);
    const fs::path commands = dir.path() / "s" / "commands.tsv";
    std::vector<std::string> lines = lines_of(read_file(commands));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "date\tgasweep\tgademo\tcommand");
    // The date has to be UTC with a closing Z, and gademo an absolute path. The two groups catch
    // that path and the command line, which are then checked on their own. The command starts with
    // the plain name gasweep, not with the path it was started by.
    const std::regex line("20[0-9]{2}-[01][0-9]-[0-3][0-9]T[0-2][0-9]:[0-5][0-9]:[0-6][0-9]Z\tgasweep " GADEMO_PROJECT_VERSION
                          "\t(/[^\t]*/gademo)\t(.*)");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(lines[1], m, line)) << lines[1];
    EXPECT_TRUE(fs::exists(std::string(m[1]))) << "the gademo it ran";
    EXPECT_EQ(m[2], "gasweep -o s --seed 5 K=10,20 'G=$(id)' I=1");

    // Without a job to run, a resume would add no line. The record is appended to: one header, the
    // first run and this one make three lines.
    fs::remove(dir.path() / "s" / "jobs" / "0002" / "GARESULT.DAT");
    ASSERT_EQ(run_child(sweep_in(dir.path(), {"--resume", "-o", "s"})).exit_code(), 0);
    lines = lines_of(read_file(commands));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_TRUE(lines[2].ends_with("\tgasweep --resume -o s")) << lines[2];
    const std::size_t before = lines.size();
    ASSERT_EQ(run_child(sweep_in(dir.path(), {"--resume", "-o", "s"})).exit_code(), 0);
    EXPECT_EQ(lines_of(read_file(commands)).size(), before) << "a resume that runs nothing records nothing";

    // A sweep of an earlier gasweep, without the file.
    fs::remove(commands);
    fs::remove(dir.path() / "s" / "jobs" / "0001" / "GARESULT.DAT");
    ASSERT_EQ(run_child(sweep_in(dir.path(), {"--resume", "-o", "s"})).exit_code(), 0);
    EXPECT_EQ(lines_of(read_file(commands)).size(), 2u);

    // Not a regular file of its own: the record is left out, the sweep goes on.
    write_file(dir.path() / "elsewhere", "untouched\n");
    // Opening a FIFO for writing can block until a reader comes, and writing through the link
    // would change a file outside the sweep. In both cases gasweep must warn, leave the record
    // out, and still run the job whose results are removed in each round. The text of `elsewhere`
    // is checked after the loop.
    for (const char* planted : {"link", "fifo"}) {
        SCOPED_TRACE(planted);
        fs::remove(commands);
        if (std::string(planted) == "link") fs::create_symlink(dir.path() / "elsewhere", commands);
        else ASSERT_EQ(::mkfifo(commands.c_str(), 0600), 0);
        fs::remove(dir.path() / "s" / "jobs" / "0001" / "GARESULT.DAT");
        const child_result r = run_child(sweep_in(dir.path(), {"--resume", "-o", "s"}));
        EXPECT_EQ(r.exit_code(), 0) << r.err;
        EXPECT_NE(r.err.find("gasweep: warning: cannot write"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("the sweep goes on without the record of this run"), std::string::npos) << r.err;
        EXPECT_EQ(fs::file_size(dir.path() / "s" / "jobs" / "0001" / "GARESULT.DAT"), kPair);
    }
    EXPECT_EQ(read_file(dir.path() / "elsewhere"), "untouched\n");
}

// Damages a finished sweep in several ways, looks at the resume first as a dry run and then for
// real, and compares with the bytes kept from the first run. The fixed seed makes that comparison
// possible: a job that runs again must give what it gave before.
TEST(GasweepResume, RerunsOnlyTheJobsNotDone) {
    REQUIRE_PARALLEL();
    const scratch_directory dir;
    const std::vector<std::string> grid = {"-o", "s", "--seed", "5", "K=10,20", "E=50,100", "I=2"};
    ASSERT_EQ(run_child(sweep_in(dir.path(), grid)).exit_code(), 0);
    const fs::path jobs = dir.path() / "s" / "jobs";
    const std::string first = read_file(jobs / "0001" / "GARESULT.DAT");
    const std::string second = read_file(jobs / "0002" / "GARESULT.DAT");
    const std::string fourth = read_file(jobs / "0004" / "GARESULT.DAT");
    fs::remove(jobs / "0003" / "GARESULT.DAT");
    fs::resize_file(jobs / "0002" / "GARESULT.DAT", kPair + 40);  // a partial record
    write_file(jobs / "0002" / "left-over", "x");
    const std::string first_seeds = read_file(jobs / "0001" / "seeds.tsv");
    const std::string fourth_seeds = read_file(jobs / "0004" / "seeds.tsv");
    fs::remove(jobs / "0001" / "seeds.tsv");        // done jobs whose seeds the reader
    write_file(jobs / "0004" / "seeds.tsv", "x\n");  // would not know

    const child_result again = run_child(sweep_in(dir.path(), grid));
    EXPECT_EQ(again.exit_code(), 2);
    EXPECT_NE(again.err.find("s already holds a sweep: add --resume"), std::string::npos) << again.err;

    std::vector<std::string> resume = grid;
    resume.insert(resume.begin(), "--resume");
    const child_result dry = run_child(sweep_in(dir.path(), {"--resume", "--dry-run", "-o", "s"}));
    // Job 2 keeps its whole experiment and runs the second with the seed it had.
    // Four settings of two runs: each setting's runs half the cycle apart, setting s an
    // eighth of the cycle (s / 4 of the spacing) from the base.
    const auto seed = [](std::uint64_t steps) { return std::to_string(sweep::jump_ahead(5, steps)); };
    // Job 2 is setting 1, at 2^29 steps from the base, and its second run lies 2^31 further. Its
    // first run is kept, so a single seed is named. Job 3 is setting 2, at 2 * 2^29, and lost its
    // file, so both of its seeds appear.
    EXPECT_EQ(dry.out,
              "jobs/0002: GADEMO_SEEDS=" + seed((1ull << 29) + (1ull << 31)) +
                  " GADEMO_TRAJECTORIES=trajectories.tsv gademo 10 3.14159 100 0.9 0.5 0.95 1\n"
              "jobs/0003: GADEMO_SEEDS=" + seed(2ull << 29) + "," + seed((2ull << 29) + (1ull << 31)) +
                  " GADEMO_TRAJECTORIES=trajectories.tsv gademo 20 3.14159 50 0.9 0.5 0.95 2\n"
              "2 of 4 jobs would run in s (seed 5)\n");
    {
        // A sweep.tsv of the first scheme is resumed with the seeds it had: x * floor(2^32 / 8).
        // Such a sweep kept no trajectories (those here name the seeds of the second scheme,
        // which would make each job another's).
        const std::string settings_tsv = read_file(dir.path() / "s" / "settings.tsv");
        const std::string kept = read_file(dir.path() / "s" / "sweep.tsv");
        for (const char* job : {"0001", "0002", "0003", "0004"})
            fs::rename(jobs / job / "trajectories.tsv", jobs / job / "trajectories.kept");
        // The first scheme numbers the experiments through the whole sweep. Four jobs of two make
        // 8, so job 2 has the experiments 2 and 3 and job 3 has 4 and 5. Job 2 still has its
        // experiment 2, which leaves 3 to run. The record keeps no trajectories, hence no
        // GADEMO_TRAJECTORIES in the commands.
        write_file(dir.path() / "s" / "sweep.tsv",
                   sweep::sweep_text({5, 8, sweep::seed_scheme::over_sweep, false, std::nullopt, ""}, settings_tsv));
        const auto old_seed = [](std::uint64_t x) { return std::to_string(sweep::experiment_seed(5, 8, x)); };
        const child_result old = run_child(sweep_in(dir.path(), {"--resume", "--dry-run", "-o", "s"}));
        EXPECT_EQ(old.out,
                  "jobs/0002: GADEMO_SEEDS=" + old_seed(3) + " gademo 10 3.14159 100 0.9 0.5 0.95 1\n"
                  "jobs/0003: GADEMO_SEEDS=" + old_seed(4) + "," + old_seed(5) +
                      " gademo 20 3.14159 50 0.9 0.5 0.95 2\n"
                  "2 of 4 jobs would run in s (seed 5)\n");
        // Back to the real record and the real trajectories before the true resume. With the other
        // scheme the jobs would get other seeds, and the comparison with the first run's bytes
        // would fail.
        write_file(dir.path() / "s" / "sweep.tsv", kept);
        for (const char* job : {"0001", "0002", "0003", "0004"})
            fs::rename(jobs / job / "trajectories.kept", jobs / job / "trajectories.tsv");
    }
    const child_result r = run_child(sweep_in(dir.path(), resume));
    ASSERT_EQ(r.exit_code(), 0) << r.err;
    // The log names only the jobs of this run, so it proves that 1 and 4 were left alone. Their
    // seeds.tsv is restored all the same, as it can be worked out from sweep.tsv without running
    // anything.
    EXPECT_EQ(jobs_in_log(dir.path() / "s" / "joblog"), (std::set<std::string>{"0002", "0003"}));
    EXPECT_FALSE(fs::exists(jobs / "0002" / "left-over")) << "a job starts again from a folder of its own files only";
    EXPECT_EQ(read_file(jobs / "0002" / "GARESULT.DAT"), second) << "the same experiments as before, byte for byte";
    EXPECT_EQ(read_file(jobs / "0001" / "GARESULT.DAT"), first) << "a done job never runs twice";
    EXPECT_EQ(read_file(jobs / "0004" / "GARESULT.DAT"), fourth);
    EXPECT_EQ(read_file(jobs / "0001" / "seeds.tsv"), first_seeds) << "restored";
    EXPECT_EQ(read_file(jobs / "0004" / "seeds.tsv"), fourth_seeds) << "restored";

    const child_result done = run_child(sweep_in(dir.path(), {"--resume", "-o", "s"}));
    EXPECT_EQ(done.exit_code(), 0) << done.err;
    EXPECT_EQ(done.out, "4 of 4 jobs done; their results are in s/jobs; see them with: garesult --summary s\n");
    // The log still shows the jobs of the run before, because a resume with nothing to do does not
    // start parallel and leaves the log as it was.
    EXPECT_EQ(jobs_in_log(dir.path() / "s" / "joblog"), (std::set<std::string>{"0002", "0003"})) << "nothing ran";
    // Parameters may be repeated with --resume, as the run above did, but they must describe the
    // same grid. K=10 alone would be another sweep, so it is refused and not taken as a part of
    // this one.
    const child_result other = run_child(sweep_in(dir.path(), {"--resume", "-o", "s", "K=10"}));
    EXPECT_EQ(other.exit_code(), 2);
    EXPECT_NE(other.err.find("not those of the sweep in s"), std::string::npos) << other.err;

    // settings.tsv and sweep.tsv are enough to rebuild a sweep: with the whole jobs folder gone, a
    // resume makes it again and runs all four.
    fs::remove_all(jobs);
    const child_result all = run_child(sweep_in(dir.path(), {"--resume", "-o", "s"}));
    EXPECT_EQ(all.exit_code(), 0) << all.err;
    EXPECT_EQ(jobs_in_log(dir.path() / "s" / "joblog"), (std::set<std::string>{"0001", "0002", "0003", "0004"}));
}

// Each of the four job folders gets another kind of entry that a plain open or a plain removal
// would handle badly. All four must count as not done, be replaced by ordinary folders and run
// again, without blocking and without touching what a link points to.
TEST(GasweepResume, RerunsJobsWhoseFoldersHoldHostileFilesWithoutFollowingThem) {
    REQUIRE_PARALLEL();
    const scratch_directory dir;
    const std::vector<std::string> grid = {"-o", "s", "K=10,20", "E=50,100", "I=2"};
    ASSERT_EQ(run_child(sweep_in(dir.path(), grid)).exit_code(), 0);
    const fs::path jobs = dir.path() / "s" / "jobs";
    fs::remove(jobs / "0001" / "GARESULT.DAT");
    ASSERT_EQ(::mkfifo((jobs / "0001" / "GARESULT.DAT").c_str(), 0644), 0);  // would block a reader
    const std::string two = read_file(jobs / "0002" / "GARESULT.DAT");
    // Three experiments in a job that should have two. It does not count as done with some to
    // spare: which of them belong to the job cannot be told, so the job runs again from the start.
    write_file(jobs / "0002" / "GARESULT.DAT", two + two.substr(0, kPair));  // one experiment too many
    fs::create_directory(dir.path() / "elsewhere");
    write_file(dir.path() / "elsewhere" / "keep", "x");
    fs::remove_all(jobs / "0003");
    // Removing the contents of jobs/0003 through this link would delete the file in `elsewhere`.
    // The link itself must go and a real folder take its place.
    fs::create_directory_symlink(dir.path() / "elsewhere", jobs / "0003");
    fs::remove(jobs / "0004" / "GARESULT.DAT");
    fs::create_directory(jobs / "0004" / "garesult.dat");

    child_options o = sweep_in(dir.path(), {"--resume", "-o", "s"});
    const child_result r = run_child(o);
    ASSERT_EQ(r.exit_code(), 0) << r.err;
    EXPECT_EQ(jobs_in_log(dir.path() / "s" / "joblog"), (std::set<std::string>{"0001", "0002", "0003", "0004"}));
    for (const char* job : {"0001", "0002", "0003", "0004"}) {
        EXPECT_FALSE(fs::is_symlink(jobs / job)) << job;
        EXPECT_EQ(read_file(jobs / job / "GARESULT.DAT").size(), 2 * kPair) << job;
    }
    // Just the sweep and `elsewhere`: nothing was moved aside into the scratch folder.
    EXPECT_EQ(dir.entries().size(), 2u);
    EXPECT_EQ(read_file(dir.path() / "elsewhere" / "keep"), "x") << "the folder a link pointed to is left alone";
}

// The four jobs show one success and three different ends. parallel must go on after a failure,
// and each failed job must be named with its values and its own reason, so that it can be found
// and run by hand.
TEST(GasweepFailure, ReportsEachFailedJobAndRunsTheOthers) {
    REQUIRE_PARALLEL();
    const scratch_directory dir;
    // Job 2 is killed by a signal, job 3 ends well without results, job 4 is refused by
    // gademo itself (a goal beyond the 48-bit format: runtime error 205).
    const std::string fake = fake_gademo(dir,
                                         "case \"$2\" in 2) kill -KILL $$ ;; 3) exit 0 ;; esac\n"
                                         "exec " GADEMO_BINARY " \"$@\"\n");
    const child_result r =
        run_child(sweep_in(dir.path(), {"-o", "s", "G=1,2,3,1.8e38", "I=2"}, {"GASWEEP_GADEMO=" + fake}));
    // Status 1: the sweep ran, but jobs are missing. Job 3 shows that an exit status of 0 is not
    // enough, as the results file is counted as well and holds 0 of 2 experiments. Job 1 succeeded
    // and must not be mentioned among the errors.
    EXPECT_EQ(r.exit_code(), 1);
    EXPECT_NE(r.err.find("job 0002 (K=100 G=2 E=100 M=0.9 C=0.5 T=0.95 I=2) was killed by signal 9"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("job 0003 (K=100 G=3 E=100 M=0.9 C=0.5 T=0.95 I=2) ended, but its results file holds 0 of "
                         "its 2 experiments"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("job 0004 (K=100 G=1.8e38 E=100 M=0.9 C=0.5 T=0.95 I=2) failed: exit status 205"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find("job 0001"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("run again with --resume -o s"), std::string::npos);
    EXPECT_EQ(r.out, "1 of 4 jobs done; their results are in s/jobs; see them with: garesult --summary s\n");
    EXPECT_EQ(read_file(dir.path() / "s" / "jobs" / "0001" / "GARESULT.DAT").size(), 2 * kPair);
}

TEST(GasweepInterrupt, StopsTheRunningJobsAndLeavesTheRestToResume) {
    REQUIRE_PARALLEL();
    const scratch_directory dir;
    // Job 2 hangs until it is stopped, after saying so with its process id.
    const std::string fake =
        fake_gademo(dir,
                    "if [ \"$2\" = 2 ]; then echo $$ > pid.tmp; mv pid.tmp pid; exec sleep 3600; fi\n"
                    "exec " GADEMO_BINARY " \"$@\"\n");
    child_process sweep(sweep_in(dir.path(), {"-o", "s", "G=1,2", "I=1"}, {"GASWEEP_GADEMO=" + fake}));
    const fs::path pid_file = dir.path() / "s" / "jobs" / "0002" / "pid";
    const fs::path first_results = dir.path() / "s" / "jobs" / "0001" / "GARESULT.DAT";
    // Job 1 must have finished its experiment first: on a busy machine it can still be
    // running when job 2 has started.
    const auto first_done = [&] {
        std::error_code ignored;
        // With an error code, file_size does not throw when the file is not there yet but returns
        // the largest value of its type, which is not 162, so the wait just goes on.
        return fs::file_size(first_results, ignored) == kPair;
    };
    // One limit for both waits of this test, so a sweep that hangs ends in a failed check after
    // two minutes and not in a test that runs for ever.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!(fs::exists(pid_file) && first_done()) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(fs::exists(pid_file));
    ASSERT_TRUE(first_done());
    const pid_t hanging = std::stoi(read_file(pid_file));
    // Sent to gasweep alone, which has to pass the stop on to parallel and its jobs. The expected
    // status is the shell's form for an end by a signal: 128 + 2 for SIGINT.
    sweep.send(SIGINT);
    const child_result r = sweep.wait();
    EXPECT_EQ(r.exit_code(), 130) << r.err;
    EXPECT_NE(r.err.find("1 job did not run to the end"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "1 of 2 jobs done; their results are in s/jobs; see them with: garesult --summary s\n");
    // The jobs hold the sweep folder's lock until the last of their processes has gone.
    const auto folder_free = [&] {
        // Opened anew for each try, because flock belongs to the open file. LOCK_NB answers at
        // once instead of waiting, and closing the descriptor gives up a lock just taken, so the
        // probe does not itself keep the resume out. O_CLOEXEC keeps the descriptor from programs
        // started meanwhile.
        const int fd = ::open((dir.path() / "s").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const bool free = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        if (fd >= 0) ::close(fd);
        return free;
    };
    // Signal 0 is not delivered and only tells whether the process exists. Both conditions are
    // needed: the job can be gone while a last shell still holds the lock, and a resume started
    // then would be refused because the folder is in use.
    while ((::kill(hanging, 0) == 0 || !folder_free()) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_NE(::kill(hanging, 0), 0) << "the running job was stopped";

    const child_result resumed = run_child(sweep_in(dir.path(), {"--resume", "-o", "s"}));
    EXPECT_EQ(resumed.exit_code(), 0) << resumed.err;
    EXPECT_EQ(jobs_in_log(dir.path() / "s" / "joblog"), (std::set<std::string>{"0002"}));
    for (const char* job : {"0001", "0002"})
        EXPECT_EQ(read_file(dir.path() / "s" / "jobs" / job / "GARESULT.DAT").size(), kPair) << job;
}

TEST(GasweepSafety, PassesValuesThatAShellWouldRunAsPlainArguments) {
    REQUIRE_PARALLEL();
    const scratch_directory dir;
    // Each value reaches gademo as one argument, byte for byte; none runs a command.
    const std::string fake = fake_gademo(dir, "printf '%s\\n' \"$2\" > argument\nexec " GADEMO_BINARY " \"$@\"\n");
    // Spaces are refused in values, so the commands use ${IFS}, which a shell would expand to
    // white space. No value has a comma, as that would split it in two. The others try quotes and
    // redirection, a file pattern, the home folder, parallel's own placeholder {1} and a variable.
    const std::vector<std::string> values = {"$(touch${IFS}pwned1)",
                                             ";touch${IFS}pwned2",
                                             "`touch${IFS}pwned3`",
                                             "'\"\\|>pwned4",
                                             "&&touch${IFS}pwned5",
                                             "*",
                                             "~",
                                             "{1}",
                                             "$GASWEEP_FOLDER"};
    std::string list;
    for (const std::string& v : values) list += (list.empty() ? "" : ",") + v;
    const child_result r = run_child(sweep_in(dir.path(), {"-o", "s", "G=" + list, "I=1"}, {"GASWEEP_GADEMO=" + fake}));
    ASSERT_EQ(r.exit_code(), 0) << r.err;
    for (std::size_t j = 0; j < values.size(); ++j) {
        const fs::path folder = dir.path() / "s" / "jobs" / sweep::job_name(j + 1, values.size());
        EXPECT_EQ(read_file(folder / "argument"), values[j] + "\n");
        EXPECT_NE(read_file(folder / "GARESULT.DAT").find("G:  0.00000000"), std::string::npos) << "read as 0";
    }
    // Looks at file names alone, in every folder below the scratch folder. The texts do appear
    // inside settings.tsv and the like, which is as it should be; a file of such a name would mean
    // that a shell ran one of them.
    for (const auto& entry : fs::recursive_directory_iterator(dir.path()))
        EXPECT_EQ(entry.path().filename().string().find("pwned"), std::string::npos) << entry.path();
}

TEST(GasweepLogs, KeepsEachJobsConsoleOutputOnlyWhenAsked) {
    REQUIRE_PARALLEL();
    const scratch_directory dir;
    ASSERT_EQ(run_child(sweep_in(dir.path(), {"-o", "kept", "--keep-logs", "K=10,20", "I=2"})).exit_code(), 0);
    for (const char* job : {"0001", "0002"}) {
        const std::string log = read_file(dir.path() / "kept" / "jobs" / job / "console.log");
        EXPECT_EQ(log.rfind("Maximum # of generations = ", 0), 0u) << job;
        // The last digit of the job name tells the expected K: job 0001 has 10 and job 0002 has
        // 20. This shows that each log went to its own job's folder. Lines in gademo's output end
        // in "\r\n".
        EXPECT_NE(log.find("\r\nK:" + std::string(job[3] == '1' ? "10" : "20") + " G:  3.14159000 E:100"),
                  std::string::npos)
            << job;
    }
    ASSERT_EQ(run_child(sweep_in(dir.path(), {"-o", "plain", "K=10", "I=1"})).exit_code(), 0);
    EXPECT_EQ(entries_of(dir.path() / "plain" / "jobs" / "0001"),
              (std::set<std::string>{"GARESULT.DAT", "seeds.tsv", "trajectories.tsv"}));
}

// ---- seeded sweeps --------------------------------------------------------------------

// The results file of every job, by job name.
std::map<std::string, std::string> results_of(const fs::path& sweep) {
    // Each entry in jobs/ must be a folder with a GARESULT.DAT in it. Comparing two such maps
    // checks the job names and the bytes of their results in one step.
    std::map<std::string, std::string> all;
    for (const auto& entry : fs::directory_iterator(sweep / "jobs"))
        all[entry.path().filename().string()] = read_file(entry.path() / "GARESULT.DAT");
    return all;
}

TEST(GasweepSeeded, GivesTheSameResultsWhateverTheJobsAtOnce) {
    REQUIRE_PARALLEL();
    const scratch_directory dir;
    const std::vector<std::string> grid = {"--seed", "42", "K=10,20,30", "E=20,40", "I=4"};
    for (const char* folder : {"one", "many", "other"}) {
        std::vector<std::string> arguments = grid;
        arguments.insert(arguments.end(), {"-o", folder, "-j", std::string(folder) == "one" ? "1" : "6"});
        // Index 1 is the value after --seed, as the grid begins with that option and everything
        // else was added at the end. A grid that starts differently would have to change this line
        // too.
        if (std::string(folder) == "other") arguments[1] = "43";
        ASSERT_EQ(run_child(sweep_in(dir.path(), arguments)).exit_code(), 0) << folder;
    }
    const std::map<std::string, std::string> one = results_of(dir.path() / "one");
    EXPECT_EQ(one.size(), 6u);
    EXPECT_EQ(results_of(dir.path() / "many"), one);
    EXPECT_NE(results_of(dir.path() / "other"), one) << "another seed, other experiments";

    // One experiment of the sweep again, by hand: its seed and its values with I=1.
    const std::vector<std::string> seeds = lines_of(read_file(dir.path() / "one" / "jobs" / "0004" / "seeds.tsv"));
    const fs::path alone = dir.path() / "alone";
    fs::create_directory(alone);
    child_options o = program_in(alone, {"20", "3.14159", "40", "0.9", "0.5", "0.95", "1"});
    o.environment = {"GADEMO_SEEDS=" + tab_field(seeds[3], 1)};
    ASSERT_EQ(run_child(o).exit_code(), 0);
    EXPECT_EQ(read_file(alone / "GARESULT.DAT"), one.at("0004").substr(2 * kPair, kPair)) << "its third experiment";

    // The reader names each run's job, place and seed; two sweeps of one seed are copies.
    const child_result listed = run_child(program_in(dir.path(), {"--json", "one"}, GARESULT_BINARY));
    const std::vector<std::string> rows = json_records(listed.out);
    ASSERT_EQ(rows.size(), 24u);
    // Jobs 1 to 3 fill the rows 0 to 11 with four runs each, so row 14 is the third run of job 4.
    EXPECT_NE(rows[14].find(",\"job\":\"0004\",\"experiment\":3,\"seed\":" + tab_field(seeds[3], 1) +
                            ",\"source\":\"one/jobs/0004/GARESULT.DAT\","),
              std::string::npos)
        << rows[14];
    EXPECT_EQ(listed.err, "");
    const child_result both = run_child(program_in(dir.path(), {"--summary", "one", "many"}, GARESULT_BINARY));
    const std::vector<std::string> said = lines_of(both.err);
    // Six settings, and in each the four runs of `many` repeat the seeds of `one`. The reader must
    // say so once per setting, since counting the copies as further runs would make the results
    // look better founded than they are.
    EXPECT_EQ(std::count_if(said.begin(), said.end(), [](const std::string& l) { return l.ends_with("(copies)"); }), 6)
        << both.err;
    EXPECT_NE(
        both.err.find("garesult: setting \"K:20 G:  3.14159000 E:40 M:0.900 CI:0.500 T:0.950\": 4 runs repeat the "
                      "seed of another run (copies)\n"),
        std::string::npos)
        << both.err;
}

TEST(GasweepSeeded, RunsManyRunsOfOneSettingThatAreAllDifferent) {
    REQUIRE_PARALLEL();
    const scratch_directory dir;
    const child_result r = run_child(sweep_in(dir.path(), {"-o", "r", "--runs", "300", "--keep-logs", "K=10", "E=20"}));
    ASSERT_EQ(r.exit_code(), 0) << r.err;
    EXPECT_EQ(r.out, "3 of 3 jobs done; their results are in r/jobs; see them with: garesult --summary r\n");
    EXPECT_EQ(r.err.find("experiments done"), std::string::npos) << "no progress line off a terminal";
    // An experiment that reaches the goal in its first generation shows only the limit and
    // its records, the same for all of them; every other one shows its own progress.
    std::set<std::string> logs, seeds;
    std::size_t at_once = 0;
    for (const char* job : {"0001", "0002", "0003"}) {
        const std::string log = read_file(dir.path() / "r" / "jobs" / job / "console.log");
        std::size_t at = 0, count = 0;
        // Cuts the log at each "Maximum # of generations", the text an experiment starts with. The
        // search goes on from at + 1, so it does not find the same place again, and the last piece
        // runs to the end of the log. The number of pieces must be the 100 experiments of the job.
        for (std::size_t next; at != std::string::npos; at = next, ++count) {
            next = log.find("Maximum # of generations", at + 1);
            const std::string one = log.substr(at, next == std::string::npos ? std::string::npos : next - at);
            // A piece without "Within" has no progress to compare, so it is counted instead of
            // stored. The check on its text makes sure that it really is one that ended in
            // generation 1 and not a broken log.
            if (one.find("Within") == std::string::npos) {
                EXPECT_NE(one.find("Achieved goal in generation      1\r\n"), std::string::npos) << one;
                ++at_once;
            } else {
                logs.insert(one);
            }
        }
        EXPECT_EQ(count, 100u) << job;
        for (const std::string& line : lines_of(read_file(dir.path() / "r" / "jobs" / job / "seeds.tsv")))
            seeds.insert(tab_field(line, 1));
    }
    // Equal pieces fall together in the set, so the sum reaches 300 only if all the stored ones
    // differ. The limit on at_once keeps the check meaningful: more than 285 experiments must have
    // been compared.
    EXPECT_EQ(logs.size() + at_once, 300u) << "every experiment's progress differs from every other's";
    EXPECT_LT(at_once, 15u);
    EXPECT_EQ(seeds.size(), 301u) << "300 seeds and the header";
    const child_result summary = run_child(program_in(dir.path(), {"--summary", "--json", "r"}, GARESULT_BINARY));
    // Three jobs of one setting: the reader joins them into a single row of 300 runs, so splitting
    // a setting into jobs does not show in the summary.
    EXPECT_EQ(json_records(summary.out).size(), 1u) << summary.out;
    EXPECT_NE(summary.out.find("\"runs\":300,"), std::string::npos) << summary.out;
}

// Every process whose working folder lies in `dir`: gasweep, parallel and the jobs.
std::vector<pid_t> processes_in(const fs::path& dir) {
    std::vector<pid_t> found;
    // The slash at the end keeps a neighbour such as /tmp/ab from counting as part of /tmp/a. It
    // is added to the working folder below as well, so a process in `dir` itself is found. The
    // path is resolved first because the links in /proc give resolved paths.
    const std::string root = fs::canonical(dir).string() + "/";
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        // Names in /proc that are not all digits are no processes. For those that are, the link
        // can be unreadable, when the process has ended or belongs to another user, and the error
        // code lets the loop skip them. The test itself must not work inside `dir`, or it would be
        // in the list.
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::error_code error;
        const fs::path cwd = fs::read_symlink(entry.path() / "cwd", error);
        if (!error && (cwd.string() + "/").rfind(root, 0) == 0) found.push_back(std::stoi(name));
    }
    return found;
}

// Kills the sweep and every process working in `work` (gademo, parallel, their shells),
// until none is left.
void kill_everything_in(const fs::path& work, child_process& sweep) {
    // The first round takes gasweep too, whose working folder is `work`, so the wait that follows
    // ends soon and collects it. A process can start another between the listing and the signal,
    // hence the repeated rounds until the list is empty or two minutes have passed.
    for (const pid_t p : processes_in(work)) ::kill(p, SIGKILL);
    sweep.wait();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!processes_in(work).empty() && std::chrono::steady_clock::now() < deadline) {
        for (const pid_t p : processes_in(work)) ::kill(p, SIGKILL);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Runs the sweep of `grid` in work/s to its end: started when it has no folder yet, else
// resumed, at most five times; false with the last run's errors reported when it never ends.
testing::AssertionResult resume_until_done(const fs::path& work, const std::vector<std::string>& grid) {
    std::string last;
    for (int round = 0; round < 5; ++round) {
        std::vector<std::string> arguments = grid;
        arguments.insert(arguments.end(), {"-o", "s"});
        // A kill can come before settings.tsv was written. There is then no sweep to resume, and
        // the same grid is started anew. After that the grid is given along with --resume, which
        // also checks that it still matches the stored one.
        if (fs::exists(work / "s" / "settings.tsv")) arguments.insert(arguments.begin(), "--resume");
        const child_result r = run_child(sweep_in(work, arguments));
        if (r.exit_code() == 0) return testing::AssertionSuccess();
        last = r.err;
    }
    return testing::AssertionFailure() << last;
}

TEST(GasweepSeeded, KilledAtRandomMomentsAndResumedGivesTheSameBytes) {
    REQUIRE_PARALLEL();
    const scratch_directory dir;
    // Experiments of some tens of milliseconds each (a negative goal is never reached, so
    // each runs to its limit), so that the kills land inside jobs.
    const std::vector<std::string> grid = {"--seed", "2026", "-j", "3", "K=10,20", "G=-1,3.14159", "E=1000", "I=5"};
    // The reference sweep has the same seed and grid but is never interrupted. Four settings of
    // five experiments each have to come out equal in both.
    std::vector<std::string> reference = grid;
    reference.insert(reference.end(), {"-o", "whole"});
    ASSERT_EQ(run_child(sweep_in(dir.path(), reference)).exit_code(), 0);

    const fs::path work = dir.path() / "work";
    // A folder only for the interrupted sweep, because kill_everything_in ends every process that
    // works below it.
    fs::create_directory(work);
    // Seeded afresh in each run of the test, so the kills fall at other moments each time. The
    // results must not depend on them.
    std::mt19937 random(std::random_device{}());
    bool started = false;
    for (int kill = 0; kill < 4; ++kill) {
        std::vector<std::string> arguments = grid;
        arguments.insert(arguments.end(), {"-o", "s"});
        if (started) arguments.insert(arguments.begin(), "--resume");
        child_process sweep(sweep_in(work, arguments));
        // A fixed wait could miss the jobs on a fast or a busy machine, so the first kill waits
        // until a results file shows progress. This makes sure that at least one resume finds a
        // job half done; the other kills are left to chance.
        if (kill == 0) {
            // The first kill lands inside a job, between two of its experiments or in one.
            const auto partial = [&] {
                std::error_code error;
                for (const auto& entry : fs::directory_iterator(work / "s" / "jobs", error)) {
                    // At least one whole experiment but less than four of the five, 162 to 647
                    // bytes, so the job still has work left when the kill arrives. A folder or
                    // file that is not there yet gives an error and counts as no progress.
                    const std::uintmax_t size = fs::file_size(entry.path() / "GARESULT.DAT", error);
                    if (!error && size >= kPair && size < 4 * kPair) return true;  // far from done
                }
                return false;
            };
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
            while (!partial() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution<int>(30, 400)(random)));
        }
        kill_everything_in(work, sweep);
        if (kill == 0) {
            // Each printed command ends with the job's I, the number of experiments still to run.
            // " 5" means a job that starts from nothing; a smaller number, such as " 3", means
            // that two were kept.
            const child_result dry = run_child(sweep_in(work, {"--resume", "--dry-run", "-o", "s"}));
            bool kept = false;
            for (const std::string& line : lines_of(dry.out))
                kept = kept || (line.starts_with("jobs/") && !line.ends_with(" 5"));
            EXPECT_TRUE(kept) << "a job keeps some of its experiments\n" << dry.out;
        }
        // Set only once settings.tsv exists, since --resume needs a sweep to go on with. A kill
        // that comes before it leaves the next round to start the sweep again.
        started = started || fs::exists(work / "s" / "settings.tsv");
    }
    ASSERT_TRUE(resume_until_done(work, grid));
    EXPECT_EQ(results_of(work / "s"), results_of(dir.path() / "whole"));
}

// A storm of kills on a sweep that keeps trajectories, each resumed: at the end every job
// holds the results and the trajectories of a sweep never stopped, byte for byte, and
// the anytime views count the runs the summary counts.
TEST(GasweepSeeded, AKillStormWithTrajectoriesEndsAsASweepNeverStopped) {
    REQUIRE_PARALLEL();
    const scratch_directory dir;
    const std::vector<std::string> grid = {"--seed", "77", "-j", "3", "--trajectories", "K=10,20", "G=-1,3.14159",
                                           "E=1000", "I=5"};
    std::vector<std::string> reference = grid;
    reference.insert(reference.end(), {"-o", "whole"});
    ASSERT_EQ(run_child(sweep_in(dir.path(), reference)).exit_code(), 0);
    const fs::path work = dir.path() / "work";
    fs::create_directory(work);
    std::mt19937 random(std::random_device{}());
    for (int kill = 0; kill < 6; ++kill) {
        std::vector<std::string> arguments = grid;
        arguments.insert(arguments.end(), {"-o", "s"});
        if (fs::exists(work / "s" / "settings.tsv")) arguments.insert(arguments.begin(), "--resume");
        child_process sweep(sweep_in(work, arguments));
        // Between 20 and 500 ms, so some kills hit gasweep while it sets up or repairs the folder
        // and others hit running jobs. No round waits for a certain state here.
        std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution<int>(20, 500)(random)));
        kill_everything_in(work, sweep);
    }
    ASSERT_TRUE(resume_until_done(work, grid));
    EXPECT_EQ(results_of(work / "s"), results_of(dir.path() / "whole"));
    for (const auto& entry : fs::directory_iterator(dir.path() / "whole" / "jobs"))
        EXPECT_EQ(read_file(work / "s" / "jobs" / entry.path().filename() / "trajectories.tsv"),
                  read_file(entry.path() / "trajectories.tsv"))
            << entry.path().filename();
    // Reduces each mode's table to the capacity, the goal and the number of runs, which stands in
    // field 6 of the summary and field 8 of the targets. K and G are the only values that vary, so
    // the first two name the setting. The set joins rows that repeat a setting, and the header is
    // skipped by its first field.
    const auto runs = [&](const char* mode) {
        const child_result r = run_child(program_in(work, {mode, "--csv", "s"}, GARESULT_BINARY));
        std::set<std::string> rows;
        for (const std::string& line : lines_of(r.out)) {
            std::vector<std::string> fields;
            std::stringstream split(line);
            for (std::string f; std::getline(split, f, ',');) fields.push_back(f);
            if (fields.size() > 8 && fields[0] != "capacity")
                rows.insert(fields[0] + " " + fields[1] + " " +
                            (std::string(mode) == "--summary" ? fields[6] : fields[8]));
        }
        return rows;
    };
    EXPECT_EQ(runs("--targets"), runs("--summary"));
}

TEST(GasweepDone, CountsOnlyWholeValidExperimentsOfTheJobsOwnSettingInARealFolder) {
    const scratch_directory dir;
    // Real records: three experiments of the setting, and one of another.
    const fs::path made = dir.path() / "made";
    fs::create_directory(made);
    // Both calls work in the same folder, and the second adds its experiment to the results file
    // of the first. That gives four pairs: three of the setting under test and one with K = 11.
    for (const char* values : {"10 3.14159 20 0.9 0.5 0.95 3", "11 3.14159 20 0.9 0.5 0.95 1"}) {
        child_options o = program_in(made, {values});
        o.environment = {"GADEMO_SEEDS=1,2,3"};
        ASSERT_EQ(run_child(o).exit_code(), 0);
    }
    const std::string all = read_file(made / "GARESULT.DAT");
    const std::string own = all.substr(0, 3 * kPair), other = all.substr(3 * kPair);
    const sweep::setting setting = {"10", "3.14159", "20", "0.9", "0.5", "0.95", "3"};
    std::string bad_text = own;
    // Byte 167 lies in the second pair. Reading must stop there and keep experiment 1 alone,
    // although the third pair is intact, because the kept part has to be one unbroken piece from
    // the start of the file.
    bad_text[kPair + 5] = '\x01';  // a byte the reader refuses inside experiment 2

    struct folder_case {
        const char* why;
        // Fills the job folder, which exists and is empty when this is called. Some cases replace
        // the folder or its parent, so they work from the path and not from an open handle.
        std::function<void(const fs::path& job)> make;
        // The number of whole experiments that a resume may keep, counted from the start of the
        // file. It is 0 also where the file has good records but cannot be taken as the job's own.
        int experiments;
        bool done;
    };
    // The rule behind the numbers: experiments count up to the first one that is torn, unreadable
    // or of another setting. Two and a half pairs give 2. Once the file holds more than its three
    // experiments, even by two bytes, nothing counts and the job starts over. The same extra bytes
    // after two experiments are just a torn third one. Files reached through a link of either kind
    // count as nothing, whatever they contain.
    const std::vector<folder_case> cases = {
        {"no results file", [](const fs::path&) {}, 0, false},
        {"all three", [&](const fs::path& j) { write_file(j / "GARESULT.DAT", own); }, 3, true},
        {"a lower-case name, as gademo finds it", [&](const fs::path& j) { write_file(j / "garesult.dat", own); }, 3,
         true},
        {"a torn pair at the end",
         [&](const fs::path& j) { write_file(j / "GARESULT.DAT", own.substr(0, 2 * kPair + 81)); }, 2, false},
        {"a partial record", [&](const fs::path& j) { write_file(j / "GARESULT.DAT", own.substr(0, kPair + 40)); }, 1,
         false},
        {"another setting's experiment",
         [&](const fs::path& j) { write_file(j / "GARESULT.DAT", own.substr(0, kPair) + other); }, 1, false},
        {"a character the reader refuses", [&](const fs::path& j) { write_file(j / "GARESULT.DAT", bad_text); }, 1,
         false},
        {"more than its experiments",
         [&](const fs::path& j) { write_file(j / "GARESULT.DAT", own + own.substr(0, kPair)); }, 0, false},
        {"its experiments and a few bytes more",
         [&](const fs::path& j) { write_file(j / "GARESULT.DAT", own + "\r\n"); }, 0, false},
        {"two experiments and a few bytes more",
         [&](const fs::path& j) { write_file(j / "GARESULT.DAT", own.substr(0, 2 * kPair) + "  \r\n"); }, 2, false},
        {"its experiments and a torn pair",
         [&](const fs::path& j) { write_file(j / "GARESULT.DAT", own + own.substr(0, 81)); }, 0, false},
        {"a second link",
         [&](const fs::path& j) {
             // Two levels above the job folder is the case's own sweep folder, so the second name
             // lies outside the job but on the same file system, as a hard link needs.
             write_file(j / "GARESULT.DAT", own);
             fs::create_hard_link(j / "GARESULT.DAT", j.parent_path().parent_path() / "other-link");
         },
         0, false},
        {"a symbolic link to a good file",
         [&](const fs::path& j) {
             write_file(j.parent_path().parent_path() / "target", own);
             fs::create_symlink(j.parent_path().parent_path() / "target", j / "GARESULT.DAT");
         },
         0, false},
        {"a FIFO", [&](const fs::path& j) { ::mkfifo((j / "GARESULT.DAT").c_str(), 0600); }, 0, false},
        {"the job folder a link",
         [&](const fs::path& j) {
             const fs::path real = j.parent_path().parent_path() / "real";
             fs::create_directory(real);
             write_file(real / "GARESULT.DAT", own);
             // The job folder is still empty, so a plain remove is enough to make room for the
             // link. The file behind the link is complete, which leaves the link as the one reason
             // to refuse it.
             fs::remove(j);
             fs::create_directory_symlink(real, j);
         },
         0, false},
        {"jobs/ a link",
         [&](const fs::path& j) {
             const fs::path sweep = j.parent_path().parent_path();
             write_file(j / "GARESULT.DAT", own);
             // Moves the good folder away and puts a link in its place. The path of the results
             // file still works, so a reader that looks only at the last parts of the path would
             // take it.
             fs::rename(sweep / "jobs", sweep / "elsewhere");
             fs::create_directory_symlink(sweep / "elsewhere", sweep / "jobs");
         },
         0, false},
    };
    int n = 0;
    for (const folder_case& c : cases) {
        // A sweep folder per case, s1, s2 and so on, as several cases leave links or renamed
        // folders behind that would disturb the next one.
        const fs::path sweep = dir.path() / ("s" + std::to_string(++n));
        fs::create_directories(sweep / "jobs" / "0001");
        c.make(sweep / "jobs" / "0001");
        const sweep::job_results r = sweep::read_job_results(sweep, "0001", setting, true);
        EXPECT_EQ(r.experiments, c.experiments) << c.why;
        EXPECT_EQ(sweep::is_done(r, 3), c.done) << c.why;
        // `kept` has to be exactly the bytes of the counted experiments: 2 experiments mean the
        // first 324 bytes, without the torn rest. A resume goes on from this text, so one byte
        // more would shift the records after it.
        EXPECT_EQ(r.kept, own.substr(0, static_cast<std::size_t>(r.experiments) * kPair)) << c.why;
        // Each file that is present but not done must come with a reason. A missing file is no
        // trouble, as it is the normal state of a job that has not run.
        EXPECT_EQ(r.trouble.empty(), c.done || std::string(c.why) == "no results file") << c.why << ": " << r.trouble;
    }
}

// In a sweep that keeps trajectories, a job is done only when its trajectories.tsv tells
// of each experiment of its results once, and of nothing else.
TEST(GasweepDone, TakesTheTrajectoriesOfASweepThatKeepsThem) {
    const scratch_directory dir;
    const fs::path made = dir.path() / "made";
    fs::create_directory(made);
    for (const char* values : {"10 3.14159 20 0.9 0.5 0.95 3", "11 3.14159 20 0.9 0.5 0.95 1"}) {
        child_options o = program_in(made, {values});
        o.environment = {"GADEMO_SEEDS=1,2,3", "GADEMO_TRAJECTORIES=t.tsv"};
        ASSERT_EQ(run_child(o).exit_code(), 0);
    }
    const std::string own = read_file(made / "GARESULT.DAT").substr(0, 3 * kPair);
    const std::vector<std::string> lines = lines_of(read_file(made / "t.tsv"));
    ASSERT_EQ(lines.size(), 6u);  // the header, three of the setting, one of another numbered 4
    // The header has two lines: the first names the format and its version, the second the
    // columns. The cases put files together from this and the three lines of the setting.
    const std::string header = lines[0] + "\n" + lines[1] + "\n";
    const std::string one = lines[2] + "\n", two = lines[3] + "\n", three = lines[4] + "\n";
    std::string other = lines[5] + "\n";
    // Without the new number the line would be refused as experiment 4, which the job does not
    // have. As number 3 it can be told apart only by its setting.
    other.replace(0, 1, "3");  // another setting's line as experiment 3
    const sweep::setting setting = {"10", "3.14159", "20", "0.9", "0.5", "0.95", "3"};

    struct lines_case {
        const char* why;
        std::function<void(const fs::path& file)> make;
        // How many of the three experiments have no line to go with them. It can be 0 while the
        // file is still not done, when the file has something more than the lines it should have.
        std::size_t missing;
        bool done;
    };
    // Order does not matter, but each experiment needs exactly one valid line. A number that
    // appears twice leaves its experiment without one, so 1 is missing. An extra or a malformed
    // line takes nothing from the others, so 0 are missing, yet the file is not done. A header of
    // another version or a file that is not an ordinary one of its own makes all 3 missing.
    const std::vector<lines_case> cases = {
        {"one line per experiment", [&](const fs::path& f) { write_file(f, header + one + two + three); }, 0, true},
        {"in another order", [&](const fs::path& f) { write_file(f, header + three + one + two); }, 0, true},
        {"no trajectories file", [](const fs::path&) {}, 3, false},
        {"short: two lines", [&](const fs::path& f) { write_file(f, header + one + two); }, 1, false},
        {"only the header", [&](const fs::path& f) { write_file(f, header); }, 3, false},
        {"an orphan after them (a line without its pair)",
         [&](const fs::path& f) { write_file(f, header + one + two + three + "4" + three.substr(1)); }, 0, false},
        {"a number twice", [&](const fs::path& f) { write_file(f, header + one + two + two + three); }, 1, false},
        {"a line of another setting", [&](const fs::path& f) { write_file(f, header + one + two + other); }, 1, false},
        {"a last line cut short", [&](const fs::path& f) { write_file(f, header + one + two + three.substr(0, 20)); },
         1, false},
        {"a malformed line among them",
         [&](const fs::path& f) { write_file(f, header + one + "x\ty\n" + two + three); }, 0, false},
        {"another version's header",
         [&](const fs::path& f) { write_file(f, "# gademo trajectories 9\n" + lines[1] + "\n" + one + two + three); },
         3, false},
        {"a symbolic link to a good file",
         [&](const fs::path& f) {
             write_file(f.parent_path() / "elsewhere.tsv", header + one + two + three);
             // The relative target is looked up from the folder of the link, where the good file
             // was just written. The link does work, so it is refused for being a link.
             fs::create_symlink("elsewhere.tsv", f);
         },
         3, false},
        {"a second link",
         [&](const fs::path& f) {
             write_file(f, header + one + two + three);
             fs::create_hard_link(f, f.parent_path() / "second.tsv");
         },
         3, false},
        {"a FIFO", [](const fs::path& f) { ::mkfifo(f.c_str(), 0600); }, 3, false},
        {"a folder", [](const fs::path& f) { fs::create_directory(f); }, 3, false},
    };
    int n = 0;
    for (const lines_case& c : cases) {
        const fs::path sweep = dir.path() / ("s" + std::to_string(++n));
        fs::create_directories(sweep / "jobs" / "0001");
        write_file(sweep / "jobs" / "0001" / "GARESULT.DAT", own);
        c.make(sweep / "jobs" / "0001" / "trajectories.tsv");
        const sweep::job_results r = sweep::read_job_results(sweep, "0001", setting, true);
        // The results file is complete in each case. If this failed, the missing lines below could
        // come from missing experiments and not from the trajectories file under test.
        ASSERT_TRUE(sweep::is_done(r, 3)) << c.why;
        const sweep::job_trajectories t = reading::read_job_trajectories(sweep, "0001", r);
        EXPECT_EQ(t.missing.size(), c.missing) << c.why;
        EXPECT_EQ(sweep::trajectories_done(t), c.done) << c.why;
    }
}

// A job's records are accepted only if they belong to its setting, and that is judged by the text
// gademo writes for it. gasweep must therefore predict the text exactly, also for hexadecimal and
// signed numbers, very large goals, values with more digits than are printed, and a G that is no
// number. Here real runs supply the text to compare with.
TEST(GasweepDone, KnowsTheParameterTextGademoWritesForEachSetting) {
    const std::vector<sweep::setting> settings = {
        {"10", "3.14159", "20", "0.9", "0.5", "0.95", "1"}, {"$A", "-1e3", "+5", ".9", "1", "0.0005", "1"},
        {"1000", "1e36", "100", "1", "1", "1", "1"},        {"10", "-2e36", "20", "1", "1", "1", "1"},
        {"7", "abc", "9", "0.12345", "2", "-3", "1"},       {"3", "123456789.123456789", "1", "1e-3", ".5", "1.", "1"}};
    for (const sweep::setting& s : settings) {
        const scratch_directory dir;
        std::vector<std::string> arguments(s.begin(), s.end());
        child_options o = program_in(dir.path(), arguments);
        o.environment = {"GADEMO_SEEDS=9"};
        ASSERT_EQ(run_child(o).exit_code(), 0) << s[1];
        const reading::scan_result found = reading::scan_bytes(read_file(dir.path() / "GARESULT.DAT"));
        // One run must give one experiment; the next check reads its first element and would
        // otherwise reach into an empty list.
        ASSERT_EQ(found.experiments.size(), 1u) << s[1];
        EXPECT_EQ(sweep::expected_settings_text(s),
                  std::string(reading::settings_text(found.experiments[0].parameter_text)))
            << s[1];
    }
}

TEST(GasweepResume, RefusesSettingsChangedSinceTheSweepWasMade) {
    REQUIRE_PARALLEL();
    const scratch_directory dir;
    ASSERT_EQ(run_child(sweep_in(dir.path(), {"-o", "s", "K=10,20", "E=20", "I=1"})).exit_code(), 0);
    const std::string settings = read_file(dir.path() / "s" / "settings.tsv");
    std::string edited = settings;
    // The first "\t20\t" in the file is the E of job 1, since K = 20 comes only in the row after
    // it. The edited file is still valid by itself, so nothing but the check value in sweep.tsv
    // can show the change.
    edited.replace(edited.find("\t20\t"), 4, "\t30\t");
    write_file(dir.path() / "s" / "settings.tsv", edited);
    for (const char* mode : {"--resume", "--status"}) {
        const child_result r = run_child(sweep_in(dir.path(), {mode, "-o", "s"}));
        EXPECT_EQ(r.exit_code(), 2) << mode;
        EXPECT_NE(r.err.find("s/sweep.tsv: its check value does not match: settings.tsv or sweep.tsv was changed"),
                  std::string::npos)
            << mode << r.err;
    }
    // With the old text back the status is 0 again: a refusal changes nothing in the folder, so
    // undoing the edit is enough.
    write_file(dir.path() / "s" / "settings.tsv", settings);
    EXPECT_EQ(run_child(sweep_in(dir.path(), {"--status", "-o", "s"})).exit_code(), 0);
    const child_result other_seed = run_child(sweep_in(dir.path(), {"--resume", "--seed", "1", "-o", "s"}));
    EXPECT_EQ(other_seed.exit_code(), 2);
    EXPECT_NE(other_seed.err.find("has the seed"), std::string::npos) << other_seed.err;

    // A sweep of an earlier gasweep, without sweep.tsv, resumes with seeds from the clock.
    fs::remove(dir.path() / "s" / "sweep.tsv");
    fs::remove(dir.path() / "s" / "jobs" / "0002" / "GARESULT.DAT");
    const child_result old = run_child(sweep_in(dir.path(), {"--resume", "-o", "s"}));
    EXPECT_EQ(old.exit_code(), 0) << old.err;
    // The file from the first run is gone, because the job started from an emptied folder and
    // nothing records which seeds it used now. Leaving it there would name seeds that do not
    // belong to the new results.
    EXPECT_FALSE(fs::exists(dir.path() / "s" / "jobs" / "0002" / "seeds.tsv"));
    EXPECT_EQ(read_file(dir.path() / "s" / "jobs" / "0002" / "GARESULT.DAT").size(), kPair);
}

// --slurm makes the job folders and their seeds.tsv without running anything, so the test can
// bring single jobs into a chosen state by running gademo in them, with the recorded seeds, as a
// task would.
TEST(GasweepStatus, CountsTheJobsAndListsAtMostTen) {
    const scratch_directory dir;
    // A Slurm sweep of 30 jobs that never ran, but for one whole job and one partial one.
    ASSERT_EQ(
        run_child(sweep_in(dir.path(), {"--slurm", "--seed", "3", "-o", "s", "K=1:30:1", "E=20", "I=2"})).exit_code(),
        0);
    for (const char* job : {"0001", "0002"}) {
        const fs::path folder = dir.path() / "s" / "jobs" / job;
        child_options o =
            program_in(folder, {std::string(job) == "0001" ? "1" : "2", "3.14159", "20", "0.9", "0.5", "0.95", "2"});
        const std::vector<std::string> seeds = lines_of(read_file(folder / "seeds.tsv"));
        o.environment = {"GADEMO_SEEDS=" + tab_field(seeds[1], 1) + "," + tab_field(seeds[2], 1),
                         "GADEMO_TRAJECTORIES=trajectories.tsv"};
        ASSERT_EQ(run_child(o).exit_code(), 0);
    }
    // Job 2 keeps one whole experiment and 100 bytes of the next. Its trajectories.tsv is not cut
    // and still covers the experiment that is left, so the summary counts 2 + 1 = 3 experiments,
    // all with trajectories.
    fs::resize_file(dir.path() / "s" / "jobs" / "0002" / "GARESULT.DAT", kPair + 100);
    const child_result r = run_child(sweep_in(dir.path(), {"--status", "-o", "s"}));
    EXPECT_EQ(r.exit_code(), 1);
    EXPECT_EQ(r.out, "1 of 30 jobs done; their results are in s/jobs; see them with: garesult --summary s\n");
    const std::vector<std::string> lines = lines_of(r.err);
    // Ten lines for the jobs 0002 to 0011, one for the other 19 of the 29 that are not done, one
    // with the totals and one with the command to go on: 13 in all. The list is cut so that a
    // large sweep does not flood the terminal.
    ASSERT_EQ(lines.size(), 13u) << r.err;
    EXPECT_EQ(lines[0], "gasweep: job 0002 (K=2 G=3.14159 E=20 M=0.9 C=0.5 T=0.95 I=2) is not done: its results file "
                        "holds 1 of its 2 experiments (its results file holds bytes that are not whole experiments)");
    EXPECT_EQ(lines[9].rfind("gasweep: job 0011 ", 0), 0u) << lines[9];
    EXPECT_EQ(lines[10], "gasweep: and 19 more jobs not done");
    EXPECT_EQ(lines[11], "gasweep: jobs: 1 done, 1 partial, 28 missing; experiments: 3 of 60 done, 3 of them with "
                         "their trajectories");
    EXPECT_EQ(lines[12],
              "gasweep: write the Slurm array for the jobs that are not done with: gasweep --slurm --resume -o s");

    const child_result dry = run_child(sweep_in(dir.path(), {"--slurm", "--dry-run", "--resume", "-o", "s"}));
    EXPECT_EQ(dry.exit_code(), 0) << dry.err;
    EXPECT_EQ(dry.out.rfind("#!/bin/bash\n", 0), 0u);
    // Job 1 is done and left out. Job 2 is partial and stays in, as its task has an experiment to
    // add.
    EXPECT_NE(dry.out.find("\n#SBATCH --array=2-30\n"), std::string::npos) << dry.out;
}

// Where Slurm cannot run, the array script still runs: each task by bash with its
// SLURM_ARRAY_TASK_ID, from the sweep folder.
TEST(GasweepSlurm, WritesAnArrayScriptWhoseTasksRunEachJobOnce) {
    const scratch_directory dir;
    const child_result r =
        run_child(sweep_in(dir.path(), {"--slurm", "-j", "2", "-o", "s", "K=10,20", "E=50,100", "I=2"}));
    ASSERT_EQ(r.exit_code(), 0) << r.err;
    // gasweep does not submit the script but prints the command for it. --chdir=s makes the tasks
    // start in the sweep folder, which is why the script is run from there below.
    EXPECT_EQ(r.out, "sbatch --chdir=s s/sweep.sbatch\n");
    const std::string script = read_file(dir.path() / "s" / "sweep.sbatch");
    EXPECT_NE(script.find("\n#SBATCH --array=1-4%2\n"), std::string::npos) << script;
    EXPECT_TRUE(fs::is_directory(dir.path() / "s" / "jobs" / "0004"));
    EXPECT_FALSE(fs::exists(dir.path() / "s" / "jobs" / "0001" / "GARESULT.DAT")) << "nothing runs";

    // Task 3 comes twice, as Slurm may start a task again. The second time it must find its job
    // done and add nothing, or the job would hold four experiments and no longer count.
    for (const char* task : {"1", "2", "3", "4", "3"}) {
        child_options o = program_in(dir.path() / "s", {"sweep.sbatch"}, "bash");
        o.environment = {std::string("SLURM_ARRAY_TASK_ID=") + task, "PATH=" + kBuild + ":/usr/bin:/bin"};
        const child_result t = run_child(o);
        EXPECT_EQ(t.exit_code(), 0) << task << t.err;
    }
    // A number with no row in the settings must fail and not run with empty values. No PATH to
    // gademo is given, as the task should not get that far.
    child_options stray = program_in(dir.path() / "s", {"sweep.sbatch"}, "bash");
    stray.environment = {"SLURM_ARRAY_TASK_ID=5"};
    EXPECT_EQ(run_child(stray).exit_code(), 2) << "no job 5";

    const child_result collected = run_child(sweep_in(dir.path(), {"--status", "-o", "s"}));
    EXPECT_EQ(collected.exit_code(), 0) << collected.err;
    EXPECT_EQ(collected.out, "4 of 4 jobs done; their results are in s/jobs; see them with: garesult --summary s\n")
        << "task 3 ran twice, cleanly";

    fs::remove(dir.path() / "s" / "jobs" / "0002" / "GARESULT.DAT");
    fs::remove(dir.path() / "s" / "jobs" / "0004" / "GARESULT.DAT");
    const child_result missing = run_child(sweep_in(dir.path(), {"--status", "-o", "s"}));
    EXPECT_EQ(missing.exit_code(), 1);
    EXPECT_EQ(missing.out, "2 of 4 jobs done; their results are in s/jobs; see them with: garesult --summary s\n");
    EXPECT_NE(missing.err.find("job 0004 (K=20 G=3.14159 E=100 M=0.9 C=0.5 T=0.95 I=2) is not done: its results file "
                               "holds 0 of its 2 experiments"),
              std::string::npos)
        << missing.err;
    // The array of the new script lists just the two jobs whose results were removed, as single
    // numbers because 2 and 4 are not neighbours.
    ASSERT_EQ(run_child(sweep_in(dir.path(), {"--slurm", "--resume", "-o", "s"})).exit_code(), 0);
    EXPECT_NE(read_file(dir.path() / "s" / "sweep.sbatch").find("\n#SBATCH --array=2,4\n"), std::string::npos);
}

// A task of the array runs its job's experiments with their recorded seeds, and one that
// runs again after a kill keeps the whole experiments and runs only the others.
TEST(GasweepSlurm, TasksGiveTheBytesOfALocalSweepAndResumeByExperiment) {
    REQUIRE_PARALLEL();
    const scratch_directory dir;
    const std::vector<std::string> grid = {"--seed", "99", "K=10,20", "E=30", "I=3"};
    std::vector<std::string> local = grid, slurm = grid;
    local.insert(local.end(), {"-o", "here"});
    slurm.insert(slurm.end(), {"--slurm", "-o", "s"});
    ASSERT_EQ(run_child(sweep_in(dir.path(), local)).exit_code(), 0);
    ASSERT_EQ(run_child(sweep_in(dir.path(), slurm)).exit_code(), 0);
    // Plays one task of the array: the script by bash, in the sweep folder, with the task number
    // Slurm would set. PATH leads to the gademo of this build, the same that the local sweep used,
    // so the bytes can be compared.
    const auto task = [&](const char* id) {
        child_options o = program_in(dir.path() / "s", {"sweep.sbatch"}, "bash");
        o.environment = {std::string("SLURM_ARRAY_TASK_ID=") + id, "PATH=" + kBuild + ":/usr/bin:/bin"};
        return run_child(o);
    };
    for (const char* id : {"1", "2"}) ASSERT_EQ(task(id).exit_code(), 0) << id;
    EXPECT_EQ(results_of(dir.path() / "s"), results_of(dir.path() / "here"));

    const fs::path second = dir.path() / "s" / "jobs" / "0002" / "GARESULT.DAT";
    // 162 + 100 bytes: the first experiment is whole, the second torn, the third not begun. The
    // task must drop the torn part, then run experiments 2 and 3 with their own recorded seeds, or
    // the file would differ from that of the local sweep.
    fs::resize_file(second, kPair + 100);  // killed inside its second experiment
    ASSERT_EQ(task("2").exit_code(), 0);
    EXPECT_EQ(results_of(dir.path() / "s"), results_of(dir.path() / "here"));
    ASSERT_EQ(task("2").exit_code(), 0) << "a task of a done job runs nothing";
    EXPECT_EQ(results_of(dir.path() / "s"), results_of(dir.path() / "here"));
}

}  // namespace
