// The executables as a user runs them: gademo's --help and --version, and garesult on
// results files and logs.
#include <fcntl.h>
#include <pty.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <filesystem>
#include <sstream>

#include <gtest/gtest.h>

#include "support/child_process.hpp"
#include "support/json_lines.hpp"
#include "tools/reading/hand_made_records.hpp"

using tools_test::record;
using tools_test::record_with_length;

namespace {

// The two texts agree with each other: 256 / 35 = 7.314, where 256 is the generation limit that
// the miss texts below give. A change to one figure should keep the others in step.
const std::string kParameters = "K:100 G:  3.14159000 E:100 M:0.900 CI:0.500 T:0.950 FOM:   7.314";
const std::string kOutcome = "Achieved goal in generation     35";

struct LoneArgumentCase {
    const char* argument;
    const char* first_line;  // nullptr: nothing is printed
};

// The last three are near misses. They print nothing and still exit with 0, so a caller cannot
// tell them from an answered option by the exit code.
const LoneArgumentCase kLoneArguments[] = {
    {"--help", "Usage: gademo K G E M C T I\n"},
    {"--version", "gademo " GADEMO_PROJECT_VERSION "\n"},
    {"--helpx", nullptr},
    {"-h", nullptr},
    {" --help", nullptr},
};

TEST(GademoLoneArgument, AnswersOnlyHelpAndVersionAndRunsNothing) {
    for (const LoneArgumentCase& c : kLoneArguments) {
        // A new directory for each argument, so that a file left by one run cannot make the
        // emptiness check of the next one fail.
        const scratch_directory dir;
        const child_result r = run_child(program_in(dir.path(), {c.argument}));
        EXPECT_EQ(r.exit_code(), 0) << c.argument;
        EXPECT_EQ(r.err, "") << c.argument;
        if (c.first_line == nullptr) {
            EXPECT_EQ(r.out, "") << c.argument;
        } else {
            // When there is no line end, find gives npos and adding 1 wraps to 0. The part
            // compared is then empty and the test fails, instead of passing on an unfinished line.
            EXPECT_EQ(r.out.substr(0, r.out.find('\n') + 1), c.first_line) << c.argument;
            EXPECT_EQ(r.out.find('\r'), std::string::npos) << "plain line ends";
        }
        EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << c.argument << ": no experiment ran";
    }
}

// Whole lines are compared, with their spacing and line end, so a change to a range or to the
// column layout of the help has to be made here too.
TEST(GademoHelp, ShowsTheSevenParametersWithTheirRanges) {
    const scratch_directory dir;
    const std::string help = run_child(program_in(dir.path(), {"--help"})).out;
    for (const char* line : {"  K  carrying capacity (population size)   1..1000\n",
                             "  E  error level (larger = less error)     1..32501\n",
                             "  I  number of experiments                 1..100\n",
                             "  gademo 100 3.14159 100 0.9 0.5 0.95 3\n"})
        EXPECT_NE(help.find(line), std::string::npos) << line;
}

// With seven words the command line is complete, so --help stands in the place of K and is read as
// a number.
TEST(GademoHelp, IsNotTakenFromAFullCommandLine) {
    const scratch_directory dir;
    const child_result r = run_child(program_in(dir.path(), {"--help", "3.14", "100", "0.9", "0.5", "0.95", "1"}));
    EXPECT_EQ(r.exit_code(), 2) << "K is 0 and I is 1: refused, as without --help";
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("carrying capacity"), std::string::npos);
}

// The directory holds no results file: --version and --help are answered without one. Usage errors
// share exit code 2.
TEST(GaresultCommandLine, AnswersVersionAndRefusesBadOptions) {
    const scratch_directory dir;
    const child_result version = run_child(program_in(dir.path(), {"--version"}, GARESULT_BINARY));
    EXPECT_EQ(version.exit_code(), 0);
    EXPECT_EQ(version.out, "garesult " GADEMO_PROJECT_VERSION "\n");
    EXPECT_EQ(run_child(program_in(dir.path(), {"--help"}, GARESULT_BINARY)).exit_code(), 0);
    EXPECT_EQ(run_child(program_in(dir.path(), {"--csv", "--json"}, GARESULT_BINARY)).exit_code(), 2);
    EXPECT_EQ(run_child(program_in(dir.path(), {"--png", "x.png"}, GARESULT_BINARY)).exit_code(), 2)
        << "--png needs --plot";
    EXPECT_EQ(run_child(program_in(dir.path(), {"--bogus"}, GARESULT_BINARY)).exit_code(), 2);
}

// With no file named, garesult looks in its working directory. Later tests rely on this and write
// the file as GaResult.Dat or garesult.dat, so the search does not depend on letter case.
TEST(GaresultResults, ComplainsWhenThereIsNoResultsFile) {
    const scratch_directory dir;
    const child_result r = run_child(program_in(dir.path(), {}, GARESULT_BINARY));
    EXPECT_EQ(r.exit_code(), 2);
    EXPECT_NE(r.err.find("no results file"), std::string::npos) << r.err;
}

// Runs both programs in one directory and compares the CSV with what gademo printed. The outcome
// of a run is not known beforehand, so the expected cost is worked out from each row. The columns
// are then taken off from the right, which makes the next one to check the last.
TEST(GaresultResults, ReadsWhatGademoWrote) {
    const scratch_directory dir;
    const child_result demo = run_child(program_in(dir.path(), {"20", "3.14", "50", "0.9", "0.5", "0.95", "2"}));
    ASSERT_EQ(demo.exit_code(), 0) << demo.err;
    const child_result csv = run_child(program_in(dir.path(), {"--csv"}, GARESULT_BINARY));
    ASSERT_EQ(csv.exit_code(), 0) << csv.err;
    EXPECT_EQ(csv.err, "");
    // Each CSV row ends with the two record texts, which the program also echoed, the
    // run's place, its source and its cost: K=20 E=50 stops a miss at 640 generations.
    std::istringstream rows(csv.out);
    std::string row;
    std::getline(rows, row);
    int experiments = 0;
    // getline splits at the LF and leaves the CR of the CSV line end, which is checked and removed
    // before the last column is looked at.
    while (std::getline(rows, row)) {
        ASSERT_EQ(row.back(), '\r');
        row.pop_back();
        // Finds the comma in front of the true or false column. It serves as the anchor for the
        // generation, which is the column right after it.
        const std::size_t achieved = row.find(",true,") != std::string::npos ? row.find(",true,") : row.find(",false,");
        ASSERT_NE(achieved, std::string::npos) << row;
        const bool reached = row.compare(achieved, 6, ",true,") == 0;
        const std::size_t generation = row.find(',', achieved + 1) + 1;
        // A hit costs capacity times generation: one in generation 12 gives 20 * 12 = 240, and the
        // row ends in ,evaluations,240,12800. A miss costs the full budget, 20 * 640 = 12800.
        const long long cost = 20 * (reached ? std::stoll(row.substr(generation, row.find(',', generation) - generation)) : 640);
        const std::string costs = ",evaluations," + std::to_string(cost) + ",12800";
        ASSERT_EQ(row.substr(row.size() - costs.size()), costs) << "the cost and the budget come last: " << row;
        row.erase(row.size() - costs.size());
        ASSERT_EQ(row.substr(row.rfind(',')), ",GARESULT.DAT") << "then the source";
        row.erase(row.rfind(','));
        // For the first run this is ,,1, and reads as an empty job, experiment number 1 and an
        // empty seed.
        const std::string place = ",," + std::to_string(experiments + 1) + ",";  // no job, no seed recorded
        ASSERT_EQ(row.substr(row.size() - place.size()), place) << row;
        row.erase(row.size() - place.size());
        // The outcome and parameter texts are now the last two columns. Searching back for commas
        // finds their starts because neither text contains one.
        const std::size_t outcome = row.rfind(',');
        const std::size_t parameters = row.rfind(',', outcome - 1);
        // Puts the two texts together as gademo prints them, one line right after the other, so
        // that finding them also proves that they belong to the same run.
        const std::string echoed = row.substr(parameters + 1, outcome - parameters - 1) + "\r\n" +
                                   row.substr(outcome + 1) + "\r\n";
        EXPECT_NE(demo.out.find(echoed), std::string::npos) << row;
        EXPECT_EQ(row.substr(0, 8), "20,3.140") << row;
        ++experiments;
    }
    EXPECT_EQ(experiments, 2);
    EXPECT_EQ(run_child(program_in(dir.path(), {"--check"}, GARESULT_BINARY)).exit_code(), 0);
}

TEST(GaresultResults, ReadsEveryFieldARecordCutAtEightyCharactersHolds) {
    // A goal of 1e30 makes the parameter text run past 80 characters: the cut takes the
    // figure of merit, and the threshold before it is still read.
    const scratch_directory dir;
    child_options demo = program_in(dir.path(), {"10", "1e30", "1", "0.9", "0.5", "0.95", "1"});
    demo.frozen_time = "10:00:00.05";
    ASSERT_EQ(run_child(demo).exit_code(), 0);
    const child_result r = run_child(program_in(dir.path(), {"--json"}, GARESULT_BINARY));
    EXPECT_EQ(r.exit_code(), 0) << r.err;
    EXPECT_EQ(r.err, "");
    // The lost figure appears as null, not as 0 or an empty text, and the fields in front of the
    // cut keep their values.
    EXPECT_NE(r.out.find("\"error_level\":1,\"mutation\":0.900,\"crossover\":0.500,\"transcription\":0.950,"
                         "\"fom\":null,"),
              std::string::npos)
        << r.out;
    // A figure lost to the cut is no fault of the file, so the strict mode passes too.
    EXPECT_EQ(run_child(program_in(dir.path(), {"--check"}, GARESULT_BINARY)).exit_code(), 0);
}

TEST(GaresultResults, CheckReportsEveryFaultWithItsOffsetAndFails) {
    const scratch_directory dir;
    // Records of 81 bytes start at 0, 81, 162, 243, 324 and 405. The first two form the good
    // experiment. The record with the false length byte still takes up 81 bytes, so the reader
    // stays in step and finds the next one at 324. The 7 bytes of partial are too few for a
    // record.
    write_file(dir.path() / "GaResult.Dat", record(kParameters) + record(kOutcome) + record(kOutcome) +
                                                record_with_length(kParameters, 200) + record("x") + "partial");
    const child_result check = run_child(program_in(dir.path(), {"--check"}, GARESULT_BINARY));
    EXPECT_EQ(check.exit_code(), 1);
    EXPECT_EQ(check.out, "");
    EXPECT_EQ(check.err,
              "garesult: GaResult.Dat: byte 162: outcome record without its parameter record\n"
              "garesult: GaResult.Dat: byte 243: length byte 200 above 80\n"
              "garesult: GaResult.Dat: byte 324: text does not parse: \"x\"\n"
              "garesult: GaResult.Dat: byte 405: trailing partial record of 7 bytes\n");

    // The same file, now named on the command line: the messages repeat the name as it was given,
    // here with its directory.
    const child_result listing =
        run_child(program_in(dir.path(), {"--json", dir.file("GaResult.Dat")}, GARESULT_BINARY));
    EXPECT_EQ(listing.exit_code(), 0) << "without --check the problems are only reported";
    EXPECT_EQ(json_records(listing.out).size(), 1u) << "the one good experiment";
    EXPECT_NE(listing.err.find("garesult: " + dir.file("GaResult.Dat") + ": byte 405: trailing partial record"),
              std::string::npos)
        << listing.err;
}

TEST(GaresultResults, SummaryGroupsRepeatedRuns) {
    const scratch_directory dir;
    write_file(dir.path() / "garesult.dat",
               record(kParameters) + record(kOutcome) +
                   record("K:100 G:  3.14159000 E:100 M:0.900 CI:0.500 T:0.950 FOM:   1.000") +
                   record("No better than ave. random search              256"));
    const child_result r = run_child(program_in(dir.path(), {"--summary", "--json"}, GARESULT_BINARY));
    EXPECT_EQ(r.exit_code(), 0);
    // Costs in evaluations: 35 generations of 100 members, and a miss that ran 256.
    EXPECT_EQ(json_records_text(r.out).rfind("{\"capacity\":100,\"goal\":3.14159000,\"error_level\":100,\"mutation\":0.900,"
                          "\"crossover\":0.500,\"transcription\":0.950,\"runs\":2,\"successes\":1,"
                          "\"success_rate\":0.5,\"success_rate_low\":0.09453120573423074,"
                          "\"success_rate_high\":0.9054687942657693,\"unit\":\"evaluations\",\"ert\":29100,",
                          0),
              0u)
        << r.out;
    // The cost quartiles and the mean cost come from the single success, so they are equal. The
    // mean figure of merit takes in the miss: (7.314 + 1.000) / 2 = 4.157.
    EXPECT_NE(r.out.find(",\"cost_q1\":3500,\"cost_median\":3500,\"cost_q3\":3500,\"mean_cost\":3500,"
                         "\"budget\":25600,\"mean_fom\":4.157,\"experiments\":2,"
                         "\"settings\":\"K:100 G:  3.14159000 E:100 M:0.900 CI:0.500 T:0.950\",\"files\":1,"
                         "\"source\":\"garesult.dat\"}\n"),
              std::string::npos)
        << r.out;
}

// Two progress lines, then the texts of a run that reached its goal in generation 3, with 256 / 3
// = 85.333. The plot tests count on exactly two progress lines, from 50% in generation 1 to 5% in
// generation 2.
const char kLog[] =
    "Maximum # of generations =  256.000\r\n"
    "Within 50.00000% of goal condition in generation 1\r\n"
    "Within  5.00000% of goal condition in generation 2\r\n"
    "K:100 G:  3.14159000 E:100 M:0.900 CI:0.500 T:0.950 FOM:  85.333\r\n"
    "Achieved goal in generation      3\r\n";

TEST(GaresultPlot, DrawsATextChartWhenGnuplotIsMissing) {
    const scratch_directory dir;
    write_file(dir.path() / "run.log", kLog);
    child_options options = program_in(dir.path(), {"--plot", "run.log", "--png", "run.png"}, GARESULT_BINARY);
    // A search path without gnuplot gives the same result on machines that have it installed. The
    // missing program is a warning and not an error: the chart goes to standard output, the exit
    // code is 0 and no image is made.
    options.environment = {"PATH=/nonexistent"};
    const child_result r = run_child(options);
    EXPECT_EQ(r.exit_code(), 0);
    EXPECT_NE(r.err.find("gnuplot is not installed"), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("  1  experiment 1: 2 progress lines, generations 1..2, 50% to 5%\n"), std::string::npos)
        << r.out;
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "run.png"));
}

// The exit code tells two failures apart: 1 for a log that was read but has nothing to draw, 2 for
// one that could not be opened.
TEST(GaresultPlot, FailsOnALogWithoutProgressLines) {
    const scratch_directory dir;
    write_file(dir.path() / "run.log", "Maximum # of generations =    0.256\r\n");
    EXPECT_EQ(run_child(program_in(dir.path(), {"--plot", "run.log"}, GARESULT_BINARY)).exit_code(), 1);
    EXPECT_EQ(run_child(program_in(dir.path(), {"--plot", "absent.log"}, GARESULT_BINARY)).exit_code(), 2);
}


const std::string kMiss = "No better than ave. random search              256";

// The folder s is searched down to the files two levels below it, and their runs are added to
// those of the loose file. The three files share their settings and so make one row: 3 runs, 2
// successes, rate 2/3.
TEST(GaresultInputs, MergesFoldersAndLooseFilesAndGoesOnPastWhatCannotBeRead) {
    const scratch_directory dir;
    std::filesystem::create_directories(dir.path() / "s" / "jobs" / "0001");
    std::filesystem::create_directories(dir.path() / "s" / "jobs" / "0002");
    write_file(dir.path() / "s" / "jobs" / "0001" / "GARESULT.DAT", record(kParameters) + record(kOutcome));
    write_file(dir.path() / "s" / "jobs" / "0002" / "GARESULT.DAT", record(kParameters) + record(kMiss));
    write_file(dir.path() / "loose.dat", record(kParameters) + record(kOutcome));
    ASSERT_EQ(::mkfifo((dir.path() / "fifo.dat").c_str(), 0600), 0);

    const child_result all =
        run_child(program_in(dir.path(), {"--summary", "--csv", "s", "loose.dat"}, GARESULT_BINARY));
    EXPECT_EQ(all.exit_code(), 0) << all.err;
    // The line end in front ties the match to the start of a row, so the numbers cannot be found
    // in the middle of another one.
    EXPECT_NE(all.out.find("\r\n100,3.14159000,100,0.900,0.500,0.950,3,2,0.6666666666666666,"), std::string::npos)
        << all.out;
    EXPECT_NE(all.out.find(",3,\r\n"), std::string::npos) << "three files, no single source";

    // A FIFO would block in open and an absent file cannot be read: both reported, the rest read.
    const child_result some =
        run_child(program_in(dir.path(), {"--json", "fifo.dat", "absent.dat", "loose.dat"}, GARESULT_BINARY));
    EXPECT_EQ(some.exit_code(), 1);
    EXPECT_EQ(some.err,
              "garesult: fifo.dat: is a FIFO, not a regular file; skipped\n"
              "garesult: absent.dat: cannot open: No such file or directory\n");
    EXPECT_NE(some.out.find("\"source\":\"loose.dat\","), std::string::npos) << some.out;

    const child_result none = run_child(program_in(dir.path(), {"fifo.dat"}, GARESULT_BINARY));
    EXPECT_EQ(none.exit_code(), 2) << "nothing could be read";
}

// Plays the part of a program that is still writing. The file holds a parameter record without its
// outcome, so a reader that did not wait would find half an experiment.
TEST(GaresultInputs, SaysOnceThatItWaitsForALockedFile) {
    const scratch_directory dir;
    write_file(dir.path() / "garesult.dat", record(kParameters));
    // O_APPEND places the later write behind the first record; without it the outcome would
    // overwrite the parameters at offset 0.
    const int writer = ::open(dir.file("garesult.dat").c_str(), O_RDWR | O_APPEND);
    ASSERT_EQ(::flock(writer, LOCK_EX), 0);
    int err[2];
    ASSERT_EQ(::pipe(err), 0);
    child_options options = program_in(dir.path(), {"--csv"}, GARESULT_BINARY);
    options.stderr_fd = err[1];
    // Started in the background, because the child cannot end until this test gives up the lock.
    // The test's own copy of the write end is closed right after, so that a child that ends early
    // gives end of file below instead of a read that blocks for good.
    child_process reader(options);
    ::close(err[1]);
    const std::string expected = "garesult: garesult.dat is locked by another process; waiting\n";
    std::string said;
    // Reads single bytes and stops at the expected length. Waiting for the end of the pipe would
    // hang, since the waiting child still holds it open.
    char c;
    while (said.size() < expected.size() && ::read(err[0], &c, 1) == 1) said += c;
    EXPECT_EQ(said, expected);
    EXPECT_TRUE(reader.running()) << "it goes on waiting";
    // One record is 81 bytes. It has to be written whole before the close that follows, while the
    // lock still keeps the reader out.
    ASSERT_EQ(::write(writer, record(kOutcome).data(), 81), 81);
    ::close(writer);
    const child_result r = reader.wait();
    ::close(err[0]);
    EXPECT_EQ(r.exit_code(), 0);
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 2) << "the header and the whole experiment";
}

// Two kinds of failure are tried in each mode: /dev/full accepts the open and fails each write for
// lack of space, and a closed standard output has no valid descriptor. Even the single line of
// --version must not be lost without an error.
TEST(GaresultOutput, ReportsAFailedWriteInEveryMode) {
    const scratch_directory dir;
    write_file(dir.path() / "garesult.dat", record(kParameters) + record(kOutcome));
    write_file(dir.path() / "run.log", kLog);
    const std::vector<std::vector<std::string>> modes = {
        {}, {"--csv"}, {"--json"}, {"--summary"}, {"--summary", "--json"}, {"--ecdf"}, {"--response", "K"},
        {"--plot", "run.log"}, {"--help"}, {"--version"}};
    const int full = ::open("/dev/full", O_WRONLY);
    ASSERT_GE(full, 0);
    // The one descriptor for /dev/full serves the runs of the whole loop, so it is closed after
    // the loop and not inside it.
    for (const auto& mode : modes) {
        for (const bool closed : {false, true}) {
            child_options options = program_in(dir.path(), mode, GARESULT_BINARY);
            if (closed) options.close_stdout = true;
            else options.stdout_fd = full;
            const child_result r = run_child(options);
            const std::string what =
                (mode.empty() ? std::string("(table)") : mode[0]) + (closed ? " >&-" : " >/dev/full");
            EXPECT_EQ(r.exit_code(), 2) << what;
            EXPECT_EQ(r.err, closed ? "garesult: write error: Bad file descriptor\n"
                                    : "garesult: write error: No space left on device\n")
                << what;
        }
    }
    ::close(full);
}

// A lone - stands for standard input. A folder is refused by its kind with exit code 2, like a log
// that cannot be opened.
TEST(GaresultPlot, ReadsStandardInputAndRefusesWhatIsNotARegularFile) {
    const scratch_directory dir;
    std::filesystem::create_directory(dir.path() / "folder");
    child_options piped = program_in(dir.path(), {"--plot", "-"}, GARESULT_BINARY);
    piped.stdin_text = kLog;
    const child_result r = run_child(piped);
    EXPECT_EQ(r.exit_code(), 0) << r.err;
    EXPECT_NE(r.out.find("experiment 1: 2 progress lines"), std::string::npos);
    const child_result folder = run_child(program_in(dir.path(), {"--plot", "folder"}, GARESULT_BINARY));
    EXPECT_EQ(folder.exit_code(), 2);
    EXPECT_EQ(folder.err, "garesult: folder: is not a regular file\n");
    // The line has the form of a progress line, but Inf is no value that can be drawn. The log was
    // read, so this ends with 1 and a message of its own.
    write_file(dir.path() / "zero.log", "Within Inf% of goal condition in generation 1\r\n");
    const child_result zero = run_child(program_in(dir.path(), {"--plot", "zero.log"}, GARESULT_BINARY));
    EXPECT_EQ(zero.exit_code(), 1);
    EXPECT_NE(zero.err.find("every progress line reads Inf%"), std::string::npos) << zero.err;
}

TEST(GaresultPlot, NeverReplacesADeviceOrFifoWithTheImage) {
    const scratch_directory dir;
    write_file(dir.path() / "run.log", kLog);
    // The FIFO stands where the image should go. Putting the finished image in place by a rename
    // would silently remove it, so the program has to look at the target first.
    ASSERT_EQ(::mkfifo((dir.path() / "out.png").c_str(), 0600), 0);
    const child_result r =
        run_child(program_in(dir.path(), {"--plot", "run.log", "--png", "out.png"}, GARESULT_BINARY));
    // Without gnuplot a text chart is drawn and no image is put in place, so there would be
    // nothing to test.
    if (r.err.find("gnuplot is not installed") != std::string::npos) GTEST_SKIP() << "gnuplot is not installed";
    EXPECT_EQ(r.exit_code(), 2);
    EXPECT_EQ(r.err, "garesult: out.png exists and is not a regular file; not replaced\n");
    EXPECT_TRUE(std::filesystem::is_fifo(dir.path() / "out.png"));
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"out.png", "run.log"})) << "no temporary file left";
}

// A break while the image is written removes the temporary file. strace sends SIGTERM as
// the program enters its first fchmod, which it calls on the temporary file it has just
// made, so the signal comes in between whatever the machine's load.
TEST(GaresultPlot, ABreakRemovesTheTemporaryImage) {
    if (::access("/usr/bin/strace", X_OK) != 0) GTEST_SKIP() << "strace is not installed";
    const scratch_directory dir;
    write_file(dir.path() / "run.log", kLog);
    // The words before the program's path belong to strace. Its own output goes to trace.txt,
    // which keeps it out of the standard error that is searched for the gnuplot message below.
    const child_result r = run_child(program_in(dir.path(),
                                                {"-o", "trace.txt", "-e", "trace=fchmod", "-e",
                                                 "inject=fchmod:signal=SIGTERM:when=1", GARESULT_BINARY, "--plot",
                                                 "run.log", "--png", "out.png"},
                                                "/usr/bin/strace"));
    if (r.err.find("gnuplot is not installed") != std::string::npos) GTEST_SKIP() << "gnuplot is not installed";
    // The trace proves that fchmod was reached. Without it, a directory with no image could also
    // mean that none was ever begun.
    EXPECT_NE(read_file(dir.path() / "trace.txt").find("fchmod("), std::string::npos) << "the signal came at fchmod";
    EXPECT_NE(r.exit_code(), 0) << r.err;
    // This file is strace's and not the program's; it goes first so that the listing shows what
    // garesult itself left behind.
    std::filesystem::remove(dir.path() / "trace.txt");
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"run.log"});
}

TEST(GaresultCharts, DrawTextChartsAndWarnWithoutGnuplot) {
    const scratch_directory dir;
    // The two settings differ in the capacity alone, so the curves are named by K. K=10 is listed
    // first although its records come second. Both have an error level of 100 and show the same
    // budget of 25600, in spite of their different capacities.
    write_file(dir.path() / "garesult.dat",
               record(kParameters) + record(kOutcome) +
                   record("K:10 G:  3.14159000 E:100 M:0.900 CI:0.500 T:0.950 FOM:   1.000") + record(kMiss));
    child_options ecdf = program_in(dir.path(), {"--ecdf", "--svg", "e.svg"}, GARESULT_BINARY);
    ecdf.environment = {"PATH=/nonexistent"};
    const child_result r = run_child(ecdf);
    EXPECT_EQ(r.exit_code(), 0);
    EXPECT_EQ(r.err, "garesult: gnuplot is not installed; drawing a text chart instead of e.svg\n");
    EXPECT_NE(r.out.find("  1  K=10: no run reached the goal (budget 25600)\n  2  K=100 (budget 25600)\n"),
              std::string::npos)
        << r.out;
    const child_result bad = run_child(program_in(dir.path(), {"--response", "X"}, GARESULT_BINARY));
    EXPECT_EQ(bad.exit_code(), 2);
    EXPECT_EQ(run_child(program_in(dir.path(), {"--svg", "x.svg"}, GARESULT_BINARY)).exit_code(), 2)
        << "an image of what?";
    // The report is named GaResult.Dat while the file on disk is garesult.dat. On a file system
    // that tells letter case apart these are two names, so the refusal has to go by the name
    // without its case. The contents are compared to show that the data was not touched.
    const std::string before = read_file(dir.path() / "garesult.dat");
    const child_result over = run_child(program_in(dir.path(), {"--report", "GaResult.Dat"}, GARESULT_BINARY));
    EXPECT_EQ(over.exit_code(), 2);
    EXPECT_EQ(over.err, "garesult: GaResult.Dat is named like a results file; not written\n");
    EXPECT_EQ(read_file(dir.path() / "garesult.dat"), before);
}

// A copied job folder: told on standard error, and its runs still counted.
TEST(GaresultInputs, TellsOfFilesWithTheSameContentsAndCountsBoth) {
    const scratch_directory dir;
    for (const char* job : {"a", "a.bak"}) {
        std::filesystem::create_directory(dir.path() / job);
        write_file(dir.path() / job / "GARESULT.DAT", record(kParameters) + record(kOutcome));
    }
    const child_result r = run_child(program_in(dir.path(), {"--summary", "--csv", "a", "a.bak"}, GARESULT_BINARY));
    EXPECT_EQ(r.exit_code(), 0) << r.err;
    // The first file is the one referred to and the later one gets the message. Equal contents may
    // also come from two real runs, so this is a remark and the exit code stays 0.
    EXPECT_EQ(r.err, "garesult: a.bak/GARESULT.DAT: the same contents as a/GARESULT.DAT (a copy?); the runs of both "
                     "are counted\n");
    EXPECT_NE(r.out.find(",2,2,1,"), std::string::npos) << "two runs, both successes: " << r.out;
}

// On a terminal narrower than the table, the summary leaves out columns (the source
// first) instead of wrapping; --wide, or output that is not a terminal, keeps them all.
TEST(GaresultSummary, FitsTheTerminalUnlessWide) {
    {
        // Tries out a pseudo-terminal before the real work. The skip has to stand here, in the
        // test's own body, because it returns from the function it is in, and the helper below
        // returns a string.
        int master = -1, slave = -1;
        if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) GTEST_SKIP() << "no pseudo-terminal here";
        ::close(master);
        ::close(slave);
    }
    const scratch_directory dir;
    // With the file name behind it the source takes 60 characters, so it does not fit beside the
    // other columns in a width of 90.
    const std::filesystem::path job = dir.path() / "a-rather-long-folder-name-for-the-source-column";
    std::filesystem::create_directory(job);
    write_file(job / "GARESULT.DAT", record(kParameters) + record(kOutcome));
    // Runs garesult with its standard output on a terminal of 90 columns and gives back what it
    // printed. The output has to fit in the terminal's buffer, since reading starts after the
    // child has ended.
    auto on_terminal = [&](std::vector<std::string> arguments) {
        int master = -1, slave = -1;
        struct winsize size {};
        size.ws_col = 90;
        size.ws_row = 24;
        EXPECT_EQ(::openpty(&master, &slave, nullptr, nullptr, &size), 0);
        child_options o = program_in(dir.path(), std::move(arguments), GARESULT_BINARY);
        o.stdout_fd = slave;
        const child_result r = run_child(o);
        ::close(slave);
        std::string text;
        char buffer[4096];
        // Once the last slave descriptor is closed, a read on the master of a Linux terminal fails
        // with an error instead of giving 0, so the loop ends on both. With the slave still open
        // in this process the read would block.
        for (ssize_t n; (n = ::read(master, buffer, sizeof buffer)) > 0;)
            text.append(buffer, static_cast<std::size_t>(n));
        ::close(master);
        EXPECT_EQ(r.exit_code(), 0) << r.err;
        // The terminal turns each LF into CR LF on output. The CRs are removed so that the line
        // lengths below count only the characters of the table.
        text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
        return text;
    };
    const std::string narrow = on_terminal({"--summary", job.filename().string()});
    std::istringstream lines(narrow);
    // The limit is the ws_col set above. A longer line would wrap on the terminal.
    for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 90u) << line;
    EXPECT_NE(narrow.find("(not shown: source"), std::string::npos) << narrow;
    EXPECT_EQ(narrow.find("a-rather-long"), std::string::npos) << narrow;
    // The terminal is as narrow as before; --wide alone brings the source back and removes the
    // note about hidden columns.
    const std::string wide = on_terminal({"--summary", "--wide", job.filename().string()});
    EXPECT_NE(wide.find("a-rather-long-folder-name-for-the-source-column/GARESULT.DAT"), std::string::npos) << wide;
    EXPECT_EQ(wide.find("not shown"), std::string::npos);
    // The same arguments as in the narrow run, but with the output captured and not on a terminal:
    // there is no width to fit, so the source stays.
    const child_result piped =
        run_child(program_in(dir.path(), {"--summary", job.filename().string()}, GARESULT_BINARY));
    EXPECT_NE(piped.out.find("a-rather-long-folder-name-for-the-source-column/GARESULT.DAT"), std::string::npos);
}

}  // namespace
