// gasweep --race: rounds over a grid that drop the settings told apart as dearer, its
// race.tsv, the closing line, the same files whatever -j and however often the race is
// killed and resumed, the dry run and the status, and what it refuses.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <random>
#include <thread>

#include <gtest/gtest.h>

#include "sweep/runner.hpp"
#include "support/child_process.hpp"

namespace fs = std::filesystem;

namespace {

// A race of four settings that runs seven rounds, drops one and ends at its most runs
// with three, in about a second: K=40 M=0.5 is the best, K=30 M=0.7 is 14 % dearer.
const std::vector<std::string> kRace = {"--race", "--seed", "3", "--max-runs", "2000", "K=30,40", "M=0.5,0.7", "E=20"};
// The 7,500 runs are 4 settings at 1,500 runs each up to round 5, which is 6,000, and then 3
// settings with 500 more each, from 1,500 to 2,000. The full grid is 4 times 2,000.
const std::string kClosing =
    "race over after 7 rounds: 3 settings left, each at its most runs: K=40 M=0.5 (best), K=30 M=0.5, K=40 M=0.7; "
    "7,500 runs spent, where the full grid of the 4 settings at the 2,000 runs each that the race ended with takes "
    "8,000\n";

// The home for GNU parallel's own files is a function-local static: made at the first call, shared
// by the tests of this program, and outside `dir`, so it never shows up in a test's folder.
child_options gasweep_in(const fs::path& dir, std::vector<std::string> arguments) {
    static const scratch_directory parallel_home;
    child_options o = program_in(dir, std::move(arguments), GASWEEP_BINARY);
    o.environment = {"PARALLEL_HOME=" + parallel_home.path().string(), std::string("GASWEEP_GADEMO=") + GADEMO_BINARY};
    return o;
}

// `a` is a copy, so kRace stays as it is from test to test, and the additions come after its own
// arguments.
std::vector<std::string> with(std::vector<std::string> a, const std::vector<std::string>& more) {
    a.insert(a.end(), more.begin(), more.end());
    return a;
}

// GTEST_SKIP returns from the function it stands in, so this belongs directly in a test's body,
// not in a helper. The caller's semicolon ends the statement.
#define REQUIRE_PARALLEL()                          \
    if (!sweep::find_program("parallel").has_value()) \
    GTEST_SKIP() << "GNU parallel is not installed (Debian package parallel)"

// Only lines closed by a newline count: "a\nb" gives just "a", and empty text gives none. A last
// line still being written is therefore not seen while a test polls race.tsv.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

// Empty fields are kept and the result is never empty: "a\t" gives "a" and "". At the last field
// `tab` is npos, and the huge length that `tab - start` then gives is cut by substr to the rest of
// the line.
std::vector<std::string> fields_of(const std::string& line) {
    std::vector<std::string> fields;
    for (std::size_t start = 0;;) {
        const std::size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab - start));
        if (tab == std::string::npos) return fields;
        start = tab + 1;
    }
}

// Every file of a folder (by its path inside) with its bytes, but parallel's job log,
// which holds times.
// The race's files; the logs of its runs (GNU parallel's, and commands.tsv with each run's
// time and command line) are not the race's and differ by design.
std::map<std::string, std::string> files_of(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const fs::path name = entry.path().filename();
        if (!entry.is_regular_file() || name == "joblog" || name == "commands.tsv") continue;
        // The key is the path inside the folder, so two races in folders of different names
        // compare equal. A file that only one of them has, such as a leftover temporary file,
        // makes them differ.
        files[fs::relative(entry.path(), folder).string()] = read_file(entry.path());
    }
    return files;
}

// The processes whose working folder lies in `dir`: gasweep, parallel and the jobs.
std::vector<pid_t> processes_in(const fs::path& dir) {
    std::vector<pid_t> found;
    // The cwd links in /proc show resolved paths, so `dir` is resolved too, which throws if it
    // does not exist. With a slash at the end of both sides, /x/work matches itself and /x/work/r
    // but not /x/work2.
    const std::string root = fs::canonical(dir).string() + "/";
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        // Entries of /proc that are not process ids, such as "self", are passed over.
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::error_code error;
        const fs::path cwd = fs::read_symlink(entry.path() / "cwd", error);
        // The link cannot be read for a process that has just ended, is a zombie or belongs to
        // another user. Such a process is left out instead of failing the test. A caller working
        // inside `dir` would find itself in the list.
        if (!error && (cwd.string() + "/").rfind(root, 0) == 0) found.push_back(std::stoi(name));
    }
    return found;
}

// The kernel cuts this name to 15 bytes, which "gasweep" and "parallel" both fit. For a script
// started through its #! line it is the script's name, not the interpreter's.
std::string command_of(pid_t pid) {
    std::string comm = read_file("/proc/" + std::to_string(pid) + "/comm");
    return comm.substr(0, comm.find('\n'));
}

// One pass is not enough, since a process can start another between the scan and its own death.
// The scan is repeated until it finds nobody, or given up without a word after two minutes.
void kill_all_in(const fs::path& dir) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (!processes_in(dir).empty() && std::chrono::steady_clock::now() < deadline) {
        for (const pid_t p : processes_in(dir)) ::kill(p, SIGKILL);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

std::size_t results_files_in(const fs::path& race) {
    std::size_t n = 0;
    std::error_code error;
    // With the error code, a race folder that has no jobs folder yet counts as 0 instead of
    // throwing; the kill test asks before the first start has made one.
    for (const auto& entry : fs::directory_iterator(race / "jobs", error))
        n += fs::exists(entry.path() / "GARESULT.DAT", error) ? 1 : 0;
    return n;
}

TEST(GasweepRace, RunsRoundsThatDropTheDearerAndEndsWithItsClosingLine) {
    REQUIRE_PARALLEL();
    const scratch_directory dir;
    const child_result r = run_child(gasweep_in(dir.path(), with(kRace, {"-o", "r"})));
    ASSERT_EQ(r.exit_code(), 0) << r.err;
    EXPECT_EQ(r.out, kClosing);
    // The whole interval lies above 1, its low end only just at 1.002, and that is what puts the
    // setting out in this round.
    EXPECT_NE(r.err.find("gasweep: round 5: K=30 M=0.7 out at 1,500 runs: its ert is 1.137 times the best's "
                         "(1.002..1.290 at 99.94 %)\n"),
              std::string::npos)
        << r.err;

    // race.tsv: a header, then per round a row for each setting in it, in the grid's order.
    const std::vector<std::string> table = lines_of(read_file(dir.path() / "r" / "race.tsv"));
    ASSERT_FALSE(table.empty());
    EXPECT_EQ(table[0], "round\tsetting\truns\tstate");
    // The setting is named as in the results files, with fixed digits (M=0.5 becomes 0.500) and
    // with the G, C and T that kRace does not give.
    EXPECT_EQ(table[1], "1\tK:30 G:  3.14159000 E:20 M:0.500 CI:0.500 T:0.950\t300\tracing");
    // Runs of each setting after each round. A round adds max(100, 1200 / settings left): 300
    // while four race, 400 once three do (1,500 to 1,900), and the last step is cut to 100 by the
    // limit of 2,000.
    const std::uint64_t runs[] = {300, 600, 900, 1200, 1500, 1900, 2000};
    std::size_t row = 1;
    for (std::size_t round = 1; round <= 7; ++round) {
        // The setting dropped in round 5 still has its row there, marked "out", and is missing
        // from round 6 on.
        const std::size_t in = round <= 5 ? 4 : 3;
        for (std::size_t k = 0; k < in; ++k, ++row) {
            ASSERT_LT(row, table.size());
            const std::vector<std::string> f = fields_of(table[row]);
            ASSERT_EQ(f.size(), 4u) << table[row];
            EXPECT_EQ(f[0], std::to_string(round)) << table[row];
            EXPECT_EQ(f[2], std::to_string(runs[round - 1])) << table[row];
            // "out" is looked at first, and "left" appears only in the last round. The space after
            // K:30 keeps the match to that exact value.
            const bool dropped = round == 5 && f[1].find("K:30 ") == 0 && f[1].find("M:0.700") != std::string::npos;
            EXPECT_EQ(f[3], dropped ? "out" : round == 7 ? "left" : "racing") << table[row];
        }
    }
    // 5 rounds of 4 rows and 2 rounds of 3 make 26; with the header, `row` ends at 27, so no
    // further row may follow.
    EXPECT_EQ(row, table.size());
    // The rules are kept in the folder, which lets the later --resume and --status calls name
    // nothing but the folder. No --within was given, and no line stands for it.
    EXPECT_EQ(read_file(dir.path() / "r" / "race-rules.tsv"),
              "name\tvalue\nmax-runs\t2000\nround-runs\t1200\nleast-runs\t100\njob-runs\t25\n");

    // garesult reads the runs as any sweep's, by setting.
    const child_result summary =
        run_child(program_in(dir.path(), {"--summary", "--csv", "r"}, GARESULT_BINARY));
    ASSERT_EQ(summary.exit_code(), 0) << summary.err;
    const std::vector<std::string> rows = lines_of(summary.out);
    // A header and the four settings. The dropped one stays in the summary with the 1,500 runs it
    // had, while the others show 2,000.
    ASSERT_EQ(rows.size(), 5u) << summary.out;
    for (std::size_t i = 1; i < rows.size(); ++i)
        EXPECT_NE(rows[i].find(rows[i].rfind("30,", 0) == 0 && rows[i].find(",0.700,") != std::string::npos
                                   ? ",1500,"
                                   : ",2000,"),
                  std::string::npos)
            << rows[i];

    // Resumed when over, it runs nothing and says the same.
    const std::map<std::string, std::string> before = files_of(dir.path() / "r");
    const child_result again = run_child(gasweep_in(dir.path(), {"--resume", "-o", "r"}));
    EXPECT_EQ(again.exit_code(), 0) << again.err;
    EXPECT_EQ(again.out, kClosing);
    EXPECT_EQ(files_of(dir.path() / "r"), before);
    const std::vector<std::string> commands = lines_of(read_file(dir.path() / "r" / "commands.tsv"));
    // The header and a single line: the resume above ran no jobs and so added none.
    ASSERT_EQ(commands.size(), 2u) << "one line for the run that ran the race's rounds";
    EXPECT_TRUE(commands[1].ends_with("\tgasweep --race --seed 3 --max-runs 2000 K=30,40 M=0.5,0.7 E=20 -o r"))
        << commands[1];
    const child_result status = run_child(gasweep_in(dir.path(), {"--status", "-o", "r"}));
    // Status 0 means the race is over. For a race that can still go on, --status ends with 1, as
    // the table test below checks.
    EXPECT_EQ(status.exit_code(), 0);
    EXPECT_EQ(status.out, kClosing);
}

// A round's runs depend on the settings left, never on the jobs at once.
TEST(GasweepRace, GivesTheSameFilesWhateverTheJobsAtOnce) {
    REQUIRE_PARALLEL();
    const scratch_directory dir;
    for (const char* j : {"2", "8"}) {
        // Each race gets a folder of its own, j2 and j8, so that the second starts afresh and the
        // two can be compared file by file.
        const child_result r = run_child(gasweep_in(dir.path(), with(kRace, {"-j", j, "-o", std::string("j") + j})));
        ASSERT_EQ(r.exit_code(), 0) << r.err;
        EXPECT_EQ(r.out, kClosing);
    }
    EXPECT_EQ(files_of(dir.path() / "j2"), files_of(dir.path() / "j8"));
}

// Kills land where the files show the race to be: inside a round's jobs, between rounds,
// as race.tsv is written; each of gasweep alone, parallel alone, or every process.
TEST(GasweepRace, KilledAtRandomMomentsAndResumedEndsAsARaceNeverStopped) {
    REQUIRE_PARALLEL();
    const scratch_directory dir;
    ASSERT_EQ(run_child(gasweep_in(dir.path(), with(kRace, {"-j", "3", "-o", "whole"}))).exit_code(), 0);
    // The race to be killed has a folder apart from "whole", because processes_in picks its
    // victims by working folder.
    const fs::path work = dir.path() / "work";
    fs::create_directory(work);
    const fs::path race = work / "r";
    // A new seed at each run of the test, so the kills land at other moments each time and a
    // failure need not come back on the next run.
    std::mt19937 random(std::random_device{}());
    for (int kill = 0; kill < 6; ++kill) {
        // settings.tsv decides between a start and a resume: a kill that came before it was
        // written leaves nothing to resume, and the race is started again.
        const bool started = fs::exists(race / "settings.tsv");
        std::vector<std::string> arguments = with(kRace, {"-j", "3", "-o", "r"});
        if (started) arguments.push_back("--resume");
        child_process sweep(gasweep_in(work, arguments));
        // The moment: a number of jobs' results files more than now, or a round more in race.tsv.
        const std::size_t files = results_files_in(race) + std::uniform_int_distribution<std::size_t>(1, 60)(random);
        const std::size_t rows = lines_of(read_file(race / "race.tsv")).size() + 1;
        const bool by_rounds = random() % 2 == 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        // The loop also ends when the sweep does, since a race near its end may never reach the
        // chosen count. It yields instead of sleeping so that the kill falls close to the chosen
        // moment.
        while (sweep.running() && std::chrono::steady_clock::now() < deadline &&
               (by_rounds ? lines_of(read_file(race / "race.tsv")).size() < rows : results_files_in(race) < files))
            std::this_thread::yield();
        // 0 is gasweep alone, 1 is parallel alone, 2 is every process found.
        const int whom = static_cast<int>(random() % 3);
        for (const pid_t p : processes_in(work)) {
            const std::string command = command_of(p);
            if (whom == 2 || (whom == 0 && command == "gasweep") || (whom == 1 && command == "parallel"))
                ::kill(p, SIGKILL);
        }
        // The sweep is waited for first, so that a gasweep that lost only its parallel can end in
        // its own way. Whatever still works in the folder is then killed, or its jobs could go on
        // writing while the next round resumes the race.
        sweep.wait();
        kill_all_in(work);
    }
    // The resume may fail three times; the fourth attempt (attempt 3) must succeed, or the
    // assertion ends the test with its error text.
    for (int attempt = 0;; ++attempt) {
        const child_result r = run_child(gasweep_in(work, with(kRace, {"-j", "3", "-o", "r", "--resume"})));
        if (r.exit_code() == 0) {
            EXPECT_EQ(r.out, kClosing);
            break;
        }
        ASSERT_LT(attempt, 3) << r.err;
    }
    // Equal bytes in the same set of files: six interruptions may leave no trace outside the two
    // logs that files_of skips.
    EXPECT_EQ(files_of(race), files_of(dir.path() / "whole"));
}

// race.tsv follows from the jobs' results: removed, it is made again; cut to its first
// round, the race goes on from there; hostile, it is refused with its name.
TEST(GasweepRace, MakesItsTableAgainFromTheResultsAndRefusesAHostileOne) {
    REQUIRE_PARALLEL();
    const scratch_directory dir;
    ASSERT_EQ(run_child(gasweep_in(dir.path(), with(kRace, {"-o", "r"}))).exit_code(), 0);
    const fs::path table = dir.path() / "r" / "race.tsv";
    const std::string whole = read_file(table);
    fs::remove(table);
    child_result r = run_child(gasweep_in(dir.path(), {"--resume", "-o", "r"}));
    EXPECT_EQ(r.exit_code(), 0) << r.err;
    EXPECT_EQ(r.out, kClosing);
    EXPECT_EQ(read_file(table), whole);

    const std::vector<std::string> lines = lines_of(whole);
    // The header and the four rows of round 1. The results of the later rounds stay in the jobs'
    // folders, so only the table falls behind them: 4 settings at 300 runs are the 1,200 that
    // --status reports.
    write_file(table, lines[0] + "\n" + lines[1] + "\n" + lines[2] + "\n" + lines[3] + "\n" + lines[4] + "\n");
    r = run_child(gasweep_in(dir.path(), {"--status", "-o", "r"}));
    EXPECT_EQ(r.exit_code(), 1);
    EXPECT_EQ(r.out, "race in r: 1 round done, 4 of 4 settings racing at 300 runs each, 1,200 runs spent; go on "
                     "with: gasweep --resume -o r\n");
    r = run_child(gasweep_in(dir.path(), {"--resume", "-o", "r"}));
    EXPECT_EQ(r.exit_code(), 0) << r.err;
    EXPECT_EQ(read_file(table), whole);

    struct hostile {
        const char* why;
        std::string text;
        const char* says;
    };
    // Each case keeps the valid header and spoils what follows: two fields instead of four, 350
    // runs where round 1 has 300, and a K that is not in the grid. The last "300" of a row is its
    // runs field, so rfind cuts exactly there.
    const hostile cases[] = {
        {"garbled", lines[0] + "\n1\tK:30\n", "race.tsv: line 2 does not hold four fields"},
        {"other runs", lines[0] + "\n" + lines[1].substr(0, lines[1].rfind("300")) + "350\tracing\n",
         "does not follow the race's plan"},
        {"a setting of another race", lines[0] + "\n1\tK:99 G:  3.14159000 E:20 M:0.500 CI:0.500 T:0.950\t300\tout\n",
         "does not follow the race's plan"},
    };
    for (const hostile& c : cases) {
        // The table is written anew for each case, and a refusal is status 2, apart from the 1 of
        // an unfinished race.
        write_file(table, c.text);
        r = run_child(gasweep_in(dir.path(), {"--resume", "-o", "r"}));
        EXPECT_EQ(r.exit_code(), 2) << c.why;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.why << ": " << r.err;
        EXPECT_NE(r.err.find("remove it to make it again from the jobs' results"), std::string::npos) << r.err;
    }
    fs::remove(table);
    // The target is relative, so it names the race's own race-rules.tsv. Even a link that stays
    // inside the folder is refused. The old table has to be removed first, as a link cannot be
    // made over an existing name.
    fs::create_symlink("race-rules.tsv", table);
    r = run_child(gasweep_in(dir.path(), {"--resume", "-o", "r"}));
    EXPECT_EQ(r.exit_code(), 2);
    EXPECT_NE(r.err.find("r/race.tsv is a symbolic link"), std::string::npos) << r.err;
}

// On a terminal one line tells the round, the settings left and the runs spent.
TEST(GasweepRace, ShowsItsRoundsOnATerminal) {
    REQUIRE_PARALLEL();
    if (!sweep::find_program("script")) GTEST_SKIP() << "script (Debian package bsdutils) is not installed";
    const scratch_directory dir;
    // script runs the command in a shell on a terminal of its own, and -e hands back the command's
    // exit status. The words are joined without quotes, which works because kRace holds nothing
    // that a shell would treat specially.
    std::string command = GASWEEP_BINARY;
    for (const std::string& a : with(kRace, {"-j", "2", "-o", "r"})) command += " " + a;
    child_options o = gasweep_in(dir.path(), {"-qec", command, "/dev/null"});
    // gasweep_in is used for its folder and environment, which gasweep inherits through script;
    // only the program to start is replaced.
    o.binary = "script";
    const child_result r = run_child(o);
    ASSERT_EQ(r.exit_code(), 0) << r.err;
    // The carriage return redraws the same line. Round 1 holds 4 times 300 experiments; when round
    // 6 opens, 4 times 1,500 runs are already spent.
    EXPECT_NE(r.out.find("\rgasweep: round 1, 4 of 4 settings left, 0 runs spent: 0 of 1200 experiments done (0 %)"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("\rgasweep: round 6, 3 of 4 settings left, 6,000 runs spent: "), std::string::npos) << r.out;
}

// This needs no GNU parallel, so it also runs where the tests of real races are skipped.
TEST(GasweepRace, DryRunSaysWhatTheFirstRoundWouldRunAndMakesNothing) {
    const scratch_directory dir;
    const child_result r = run_child(gasweep_in(dir.path(), with(kRace, {"--dry-run", "-o", "r"})));
    ASSERT_EQ(r.exit_code(), 0) << r.err;
    EXPECT_FALSE(fs::exists(dir.path() / "r"));
    const std::vector<std::string> lines = lines_of(r.out);
    ASSERT_EQ(lines.size(), 4u * 12u + 1u) << r.out;  // 300 runs of each setting, 12 jobs of 25
    EXPECT_EQ(lines[0].rfind("jobs/0001: GADEMO_SEEDS=", 0), 0u) << lines[0];
    EXPECT_TRUE(lines[0].ends_with(" gademo 30 3.14159 20 0.5 0.5 0.95 25")) << lines[0];
    // Job numbers are set aside for the most runs a setting can get: 2,000 / 25 = 80 jobs. The
    // first setting's 12 jobs of this round are 0001 to 0012, and the next setting begins at 0081.
    EXPECT_EQ(lines[12].rfind("jobs/0081: ", 0), 0u) << "the second setting's jobs start after the first's 80\n"
                                                     << lines[12];
    EXPECT_EQ(lines.back(),
              "round 1 would run 1,200 runs in 48 jobs in r (seed 3), taking each of the 4 settings racing from 0 to "
              "300 runs; each round adds max(100, 1200 / settings left) runs to each, in jobs of 25, until one "
              "setting is left or each has 2,000 runs");
}

// A command line that must be refused and a piece of the message that must appear on standard
// error.
struct Refusal {
    std::vector<std::string> arguments;
    const char* says;
};

TEST(GasweepRace, RefusesWhatItCannotRace) {
    const scratch_directory dir;
    // Some cases sit at an edge: 52,513 is one above the 52,512 allowed; 1e1 is above 1 as a
    // number but refused for its form; M=0.5 and 0.5001 both become 0.500 in the results files and
    // could not be told apart there.
    const Refusal cases[] = {
        {{"--race", "K=10"}, "a race needs at least two settings; this grid has one"},
        {{"--race", "K=10,20", "I=5"}, "a race gives each setting its runs: leave I out"},
        {{"--race", "--runs", "5", "K=10,20"}, "--runs excludes --race"},
        {{"--race", "K=10,20", "--within", "1"}, "--within '1' is not a ratio above 1"},
        {{"--race", "K=10,20", "--within", "0.95"}, "--within '0.95' is not a ratio above 1"},
        {{"--race", "K=10,20", "--within", "1e1"}, "--within '1e1' is not a ratio above 1"},
        {{"--race", "K=10,20", "E=20", "--max-runs", "52513"},
         "--max-runs 52513 is more than the random source's cycle holds apart for K=10 G=3.14159 E=20 M=0.9 C=0.5 "
         "T=0.95: one of its runs can make up to 81,790 draws, so at most 52,512 of its runs share no draw"},
        {{"--race", "K=10,20", "--max-runs", "0"}, "--max-runs '0' is not a whole number in 1..100000"},
        {{"--race", "M=0.5,0.5001"}, "are the same setting in the results files (both \"K:100 G:  3.14159000 E:100 "
                                     "M:0.500 CI:0.500 T:0.950\")"},
        {{"K=10,20", "--within", "1.05"}, "--within and --max-runs are options of a race (--race)"},
        {{"K=10,20", "--max-runs", "100"}, "--within and --max-runs are options of a race (--race)"},
    };
    for (const Refusal& c : cases) {
        // The cases share the folder name r, so a refusal that left the folder behind would also
        // disturb the cases after it.
        const child_result r = run_child(gasweep_in(dir.path(), with(c.arguments, {"-o", "r"})));
        EXPECT_EQ(r.exit_code(), 2) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(dir.path() / "r")) << "nothing made";
    }
}

TEST(GasweepRace, ResumesOnlyARaceAsARace) {
    REQUIRE_PARALLEL();
    const scratch_directory dir;
    // A plain sweep, with runs given by I, to be taken for a race by the next command.
    ASSERT_EQ(run_child(gasweep_in(dir.path(), {"--seed", "1", "-o", "s", "K=10,20", "E=5", "I=2"})).exit_code(), 0);
    child_result r = run_child(gasweep_in(dir.path(), {"--race", "--resume", "-o", "s"}));
    EXPECT_EQ(r.exit_code(), 2);
    EXPECT_NE(r.err.find("s holds a sweep, not a race: resume it without --race"), std::string::npos) << r.err;
    ASSERT_EQ(run_child(gasweep_in(dir.path(), with(kRace, {"-o", "r"}))).exit_code(), 0);
    // Its own grid, rules and seed only.
    const Refusal cases[] = {
        {{"--resume", "-o", "r", "K=30,40", "M=0.5,0.9", "E=20"}, "these settings are not those of the race in r"},
        {{"--resume", "-o", "r", "--max-runs", "1000"}, "the race in r runs each setting at most 2000 times, not 1000"},
        {{"--resume", "-o", "r", "--within", "1.1"}, "the race in r has no --within, not 1.1"},
        {{"--resume", "-o", "r", "--seed", "4"}, "the sweep in r has the seed 3, not 4"},
        {{"--resume", "-o", "r", "--runs", "50"}, "a race gives each setting its runs: leave --runs out"},
    };
    for (const Refusal& c : cases) {
        r = run_child(gasweep_in(dir.path(), c.arguments));
        EXPECT_EQ(r.exit_code(), 2) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
    // Naming the grid and the seed again is allowed as long as they match those of the race.
    r = run_child(gasweep_in(dir.path(), {"--resume", "-o", "r", "K=30,40", "M=0.5,0.7", "E=20", "--seed", "3"}));
    EXPECT_EQ(r.exit_code(), 0) << "the same grid, repeated: " << r.err;
}

// Two nearly equal settings (M 0.5 and 0.501) are told apart in hardly any race: under
// ten seeds, at most one drops either (bench/race.sh runs 30 races of 2000 runs each).
TEST(GasweepRace, SeldomDropsEitherOfTwoNearlyEqualSettings) {
    REQUIRE_PARALLEL();
    const scratch_directory dir;
    int dropped = 0;
    // With fixed seeds the ten races draw the same numbers at each run of the test, so the count
    // does not change by chance.
    for (int seed = 1; seed <= 10; ++seed) {
        const std::string folder = "t" + std::to_string(seed);
        const child_result r = run_child(gasweep_in(dir.path(), {"--race", "--seed", std::to_string(seed),
                                                                 "--max-runs", "400", "K=30", "M=0.5,0.501", "E=100",
                                                                 "-o", folder}));
        ASSERT_EQ(r.exit_code(), 0) << r.err;
        // A closing line that does not say "2 settings left" means that one of the two was
        // dropped.
        dropped += r.out.find("2 settings left") == std::string::npos ? 1 : 0;
    }
    EXPECT_LE(dropped, 1);
}

}  // namespace

namespace {

// Slurm's commands are not the race's jobs: a driver killed while squeue runs leaves its
// folder free at once, for a resume (here Slurm's commands are stand-ins: sbatch takes
// the array, squeue answers slowly that it still runs).
TEST(GasweepRace, ADriverKilledWhileSqueueRunsLeavesItsFolderFree) {
    const scratch_directory dir;
    const fs::path bin = dir.path() / "bin";
    fs::create_directory(bin);
    // squeue writes its process id and then turns into sleep by exec, which keeps the id, so
    // squeue.pid names the sleeping process itself. Its 30 seconds have to outlast the check of
    // the lock below.
    const std::pair<const char*, const char*> commands[] = {
        {"sbatch", "#!/bin/sh\necho 7\n"},
        {"squeue", "#!/bin/sh\necho $$ > \"$STAND_IN\"/squeue.pid\nexec sleep 30\n"},
        {"scancel", "#!/bin/sh\nexit 0\n"}};
    for (const auto& [name, body] : commands) {
        write_file(bin / name, body);
        fs::permissions(bin / name, fs::perms::owner_all);
    }
    child_options o = gasweep_in(dir.path(), with(kRace, {"--slurm", "-o", "r"}));
    // The scripts' folder comes first in PATH, so they are found before a real Slurm installation.
    o.environment.push_back("PATH=" + bin.string() + ":/usr/bin:/bin");
    o.environment.push_back("STAND_IN=" + dir.path().string());
    child_process driver(o);
    const fs::path pid_file = dir.path() / "squeue.pid";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    // The pid file shows that squeue has been started. The loop also stops if the driver ends
    // early, so as not to wait out the limit for nothing.
    while (!fs::exists(pid_file) && driver.running()) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the driver never asked squeue";
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the pid is written before the sleep starts
    // SIGKILL cannot be caught, so the driver gets no chance to end squeue or to release the
    // folder itself.
    driver.send(SIGKILL);
    driver.wait();
    // A flock lasts until every inherited copy of the descriptor is closed, so a squeue that had
    // inherited the driver's would still hold the lock. The folder is opened afresh here to
    // compete for it, and LOCK_NB makes a held lock fail at once instead of waiting out the sleep.
    const int folder = ::open((dir.path() / "r").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    EXPECT_EQ(::flock(folder, LOCK_EX | LOCK_NB), 0) << "squeue, still running, holds the race's folder";
    ::close(folder);
    // The sleeping process has outlived its driver and is ended here, so that it does not outlast
    // the test.
    const pid_t squeue = std::stoi(read_file(pid_file));
    ::kill(squeue, SIGKILL);
}

}  // namespace
