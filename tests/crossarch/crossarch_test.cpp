// Whole runs of this build's program (a cross build, run under the emulator) against the
// same program built for the build machine itself, byte for byte: standard output,
// standard error, exit status and the results file. The build machine's program runs
// twice, with its own working type (the x87's on x86-64) and with the program's own type.
// Every run is seeded through GADEMO_SEEDS, so all make the same draws without a fake
// clock; any difference is a difference of the arithmetic, or of a runtime error's report.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "support/child_process.hpp"
#include "support/scratch_directory.hpp"

namespace {

struct cross_run {
    std::string name;
    std::vector<std::string> arguments;  // empty: the program prompts
    std::string seeds;                   // GADEMO_SEEDS
    std::string stdin_text;
    bool traced = false;
    int status = 0;  // the exit status the run ends with: 0, or the runtime error's code
};

void PrintTo(const cross_run& run, std::ostream* os) { *os << run.name; }

// The seed of a frozen clock reading "HH:MM:SS.cc": seconds and hundredths in the high
// half, hours and minutes in the low one.
std::uint32_t seed_of_time(const std::string& time) {
    const auto field = [&](std::size_t at) { return static_cast<std::uint32_t>(std::stoi(time.substr(at, 2))); };
    return (field(6) * 256 + field(9)) << 16 | (field(0) * 256 + field(3));
}

std::string repeated(std::uint32_t seed, int times) {
    std::string seeds;
    for (int n = 0; n < times; ++n) seeds += (n ? " " : "") + std::to_string(seed);
    return seeds;
}

std::vector<std::string> split_words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> result;
    for (std::string word; in >> word;) result.push_back(word);
    return result;
}

// The reference runs of the whole-run tests, each experiment seeded as its frozen clock
// seeded it.
std::vector<cross_run> reference_runs() {
    struct reference {
        const char* name;
        const char* time;
        const char* arguments;
        int experiments;
        bool traced;
    };
    const reference references[] = {
        {"readme-example", "10:11:12.34", "100 3.14159 100 0.9 0.5 0.95 3", 3, false},
        {"negative-goal-to-limit", "01:02:03.04", "10 -2.5 20 0.9 0.5 0.95 1", 1, false},
        {"one-member", "07:08:09.10", "1 3.14 2 0.9 0.5 0.95 2", 2, false},
        {"prompts", "23:59:59.99", "", 1, false},
        {"traces", "12:00:00.01", "6 3.14 4 0.9 0.5 0.95 1", 1, true},
    };
    std::vector<cross_run> runs;
    for (const reference& r : references) {
        const std::filesystem::path folder = std::filesystem::path(GOLDEN_DIRECTORY) / r.name;
        runs.push_back({r.name, split_words(r.arguments), repeated(seed_of_time(r.time), r.experiments),
                        read_file(folder / "stdin"), r.traced});
    }
    return runs;
}

// Settings drawn from a fixed seed: population sizes over 1..1000 with most runs small,
// goals of every magnitude and sign written with 1 to 12 digits, thresholds over (0, 1]
// with their edges, and error levels held so that a run to its generation limit stays
// within a hundred thousand evaluations per experiment (the emulator is slow) while its
// limit still ranges from below one generation to thousands.
std::vector<cross_run> drawn_runs(int count) {
    std::mt19937_64 draw(20261220);
    const auto uniform = [&](long low, long high) { return std::uniform_int_distribution<long>(low, high)(draw); };
    const auto real = [&](double low, double high) { return std::uniform_real_distribution<double>(low, high)(draw); };
    const auto text = [](const char* format, double value) {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, format, value);
        return std::string(buffer);
    };
    const auto threshold = [&] {
        switch (uniform(0, 9)) {
        case 0: return std::string("1");
        case 1: return std::string("0.001");
        default: return text("%.3f", static_cast<double>(uniform(1, 1000)) / 1000);
        }
    };
    std::vector<cross_run> runs;
    for (int n = 0; n < count; ++n) {
        const int share = n % 20;
        const long k = share < 11 ? uniform(1, 12) : share < 16 ? uniform(13, 200) : share < 19 ? uniform(201, 999) : 1000;
        const double magnitude = std::pow(10.0, real(-8, 12));
        const double goal = (uniform(0, 4) == 0 ? -magnitude : magnitude);
        const int digits = static_cast<int>(uniform(1, 12));
        const std::string goal_text = uniform(0, 19) == 0 ? "0" : text(("%." + std::to_string(digits) + "g").c_str(), goal);
        const long experiments = uniform(1, 3);
        // A limit of L generations costs up to K x L evaluations per experiment.
        const long budget = std::min<long>(3000, 100000 / k);
        const long limit = uniform(0, 9) == 0 ? 1 : uniform(1, budget);
        const long error = std::clamp<long>(limit * k / 256, 1, 32501);
        std::string seeds;
        for (long e = 0; e < experiments; ++e) {
            const long choice = uniform(0, 29);
            const std::uint32_t seed = choice == 0 ? 0u : choice == 1 ? 4294967295u : static_cast<std::uint32_t>(draw());
            seeds += (e ? "," : "") + std::to_string(seed);
        }
        runs.push_back({"drawn " + std::to_string(n + 1),
                        {std::to_string(k), goal_text, std::to_string(error), threshold(), threshold(), threshold(),
                         std::to_string(experiments)},
                        seeds,
                        "",
                        false});
    }
    return runs;
}

// Runs that end in a runtime error. Goals near the top of the REAL range, of either sign:
// a member of the other sign bred far enough out puts the distance beyond the range (205),
// in the first generation or after hundreds, in the first experiment or a later one.
// Arguments beyond the range (205 before any experiment). Prompts answered with what is
// not a number of their kind (106), with a real beyond the range (205), or left when the
// input ends (106).
std::vector<cross_run> error_runs() {
    std::mt19937_64 draw(20270105);
    const auto uniform = [&](long low, long high) { return std::uniform_int_distribution<long>(low, high)(draw); };
    const auto text = [](const char* format, double value) {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, format, value);
        return std::string(buffer);
    };
    const auto seeds_for = [&](long experiments) {
        std::string seeds;
        for (long e = 0; e < experiments; ++e)
            seeds += (e ? "," : "") + std::to_string(static_cast<std::uint32_t>(draw()));
        return seeds;
    };
    std::vector<cross_run> runs;
    for (int n = 0; n < 30; ++n) {
        const long k = n % 3 == 0 ? uniform(1, 3) : n % 3 == 1 ? uniform(4, 60) : uniform(61, 1000);
        const double magnitude = 1.0e38 + static_cast<double>(uniform(0, 7014)) * 1.0e34;
        const std::string digits = std::to_string(uniform(2, 11));
        const std::string goal = text(("%." + digits + "g").c_str(), uniform(0, 1) == 0 ? magnitude : -magnitude);
        const long experiments = uniform(1, 3);
        // The tolerance G / E stays below the starting minimum 10^37, so no run meets it at once.
        const long error = std::clamp<long>(std::min<long>(2000, 60000 / k) * k / 256, 20, 32501);
        const std::vector<std::string> arguments{std::to_string(k), goal, std::to_string(error), "0.9", "0.5", "0.95",
                                                 std::to_string(experiments)};
        runs.push_back({"distance beyond the range " + std::to_string(n + 1), arguments, seeds_for(experiments), "",
                        false, 205});
    }
    const char* const too_large[] = {"1.7014118347e38", "-1.8e38", "1e39", "1.701411834604e38", "-3.4e38", "2e38"};
    for (int n = 0; n < 6; ++n) {
        std::vector<std::string> arguments{"10", "3.14", "10", "0.9", "0.5", "0.95", "1"};
        arguments[static_cast<std::size_t>(n < 3 ? 1 : 2 + n - 2)] = too_large[n];
        runs.push_back({"argument beyond the range " + std::to_string(n + 1), arguments, seeds_for(1), "", false, 205});
    }
    const char* const good[7] = {"10", "3.14", "20", "0.9", "0.5", "0.95", "2"};
    struct bad_answer {
        int prompt;
        const char* typed;  // null: the input ends there
        int status;
    };
    const bad_answer bad[] = {
        {0, "ten", 106}, {0, nullptr, 106}, {0, "1.5", 106}, {1, "pi", 106},     {1, nullptr, 106},
        {1, "1e39", 205}, {2, "$G", 106},   {2, nullptr, 106}, {3, "0,9", 106},  {3, "2e38", 205},
        {4, "half", 106}, {5, nullptr, 106}, {6, "1e1", 106},  {6, nullptr, 106},
    };
    for (const bad_answer& b : bad) {
        std::string typed;
        for (int p = 0; p < b.prompt; ++p) typed += std::string(p == 0 ? "1001\n" : "") + good[p] + "\n";
        if (b.typed != nullptr) typed += std::string(b.typed) + "\n";
        runs.push_back({"prompt " + std::to_string(b.prompt + 1) + " answered " + (b.typed ? b.typed : "(input ends)"),
                        {}, seeds_for(2), typed, false, b.status});
    }
    return runs;
}

struct outcome {
    child_result result;
    std::string results_file;
};

outcome run_on(const std::string& binary, const cross_run& run) {
    scratch_directory directory;
    child_options options = program_in(directory.path(), run.arguments, binary);
    options.environment.push_back("GADEMO_SEEDS=" + run.seeds);
    options.stdin_text = run.stdin_text;
    outcome o{run_child(options), ""};
    o.results_file = read_file(directory.path() / "GARESULT.DAT");
    return o;
}

// The command that repeats the run, for the report of a difference.
std::string command_of(const cross_run& run) {
    std::string command = "GADEMO_SEEDS='" + run.seeds + "' " + std::string(run.traced ? "gademo_traced" : "gademo");
    for (const std::string& word : run.arguments) command += " '" + word + "'";
    if (!run.stdin_text.empty()) command += " < stdin";
    return command;
}

// Where two texts first differ: the line number and both lines.
std::string first_difference(const std::string& here, const std::string& there) {
    std::size_t at = 0;
    while (at < here.size() && at < there.size() && here[at] == there[at]) ++at;
    const auto line_at = [at](const std::string& text) {
        const std::size_t begin = text.rfind('\n', at == 0 ? 0 : at - 1);
        const std::size_t start = begin == std::string::npos || at == 0 ? 0 : begin + 1;
        return text.substr(start, text.find('\n', at) - start);
    };
    const auto line = std::count(here.begin(), here.begin() + static_cast<long>(at), '\n') + 1;
    return "line " + std::to_string(line) + "\n  this build:    " + line_at(here) + "\n  build machine: " + line_at(there);
}

void expect_same_as(const char* which, const outcome& here, const outcome& there, const cross_run& run) {
    SCOPED_TRACE(which);
    ASSERT_FALSE(here.result.timed_out) << command_of(run);
    EXPECT_EQ(here.result.status, there.result.status) << command_of(run);
    if (here.result.out != there.result.out)
        ADD_FAILURE() << "standard output differs at " << first_difference(here.result.out, there.result.out) << "\n"
                      << command_of(run);
    EXPECT_EQ(here.result.err, there.result.err) << command_of(run);
    if (here.results_file != there.results_file)
        ADD_FAILURE() << "GARESULT.DAT differs at " << first_difference(here.results_file, there.results_file) << "\n"
                      << command_of(run);
}

void expect_same_on_both(const cross_run& run) {
    const outcome there = run_on(run.traced ? BUILD_MACHINE_TRACED_GADEMO : BUILD_MACHINE_GADEMO, run);
    ASSERT_FALSE(there.result.timed_out) << command_of(run);
    // Every run ends as it is meant to: runs refused alike, or ended early alike, would
    // prove nothing.
    EXPECT_EQ(there.result.exit_code(), run.status) << there.result.err << there.result.out.substr(0, 2000)
                                                     << command_of(run);
    if (run.status == 0) {
        EXPECT_FALSE(there.results_file.empty()) << command_of(run);
    } else {
        EXPECT_NE(there.result.out.find("Runtime error "), std::string::npos) << command_of(run);
    }
    expect_same_as("this build against the build machine's",
                   run_on(run.traced ? GADEMO_TRACED_BINARY : GADEMO_BINARY, run), there, run);
    expect_same_as("the build machine's with the own type against the same with its own",
                   run_on(run.traced ? BUILD_MACHINE_OWN_TYPE_TRACED_GADEMO : BUILD_MACHINE_OWN_TYPE_GADEMO, run),
                   there, run);
}

// The emulated tests start this build's programs themselves, which the kernel can do only
// once the emulator is registered for them.
TEST(Emulator, StartsThisBuildsProgramFromAnEmulatedProcess) {
    scratch_directory directory;
    const child_result result = run_child(program_in(directory.path(), {"--version"}));
    EXPECT_EQ(result.exit_code(), 0)
        << "the kernel cannot start " << GADEMO_BINARY << " from an emulated process: register the emulator with "
        << "binfmt_misc (as root: .ci/install-deps --tests)";
}

class ReferenceRun : public testing::TestWithParam<cross_run> {};

TEST_P(ReferenceRun, IsTheSameOnBothMachines) { expect_same_on_both(GetParam()); }

std::string run_name(const testing::TestParamInfo<cross_run>& info) {
    std::string name;
    for (char c : info.param.name) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}
INSTANTIATE_TEST_SUITE_P(Reference, ReferenceRun, testing::ValuesIn(reference_runs()), run_name);

// The drawn runs in batches, so that the test runner spreads them over the cores.
constexpr int kDrawnRuns = 240, kBatches = 12;

class DrawnRuns : public testing::TestWithParam<int> {};

TEST_P(DrawnRuns, AreTheSameOnBothMachines) {
    static const std::vector<cross_run> runs = drawn_runs(kDrawnRuns);
    for (std::size_t n = static_cast<std::size_t>(GetParam()); n < runs.size(); n += kBatches) {
        SCOPED_TRACE(runs[n].name);
        expect_same_on_both(runs[n]);
    }
}
INSTANTIATE_TEST_SUITE_P(Drawn, DrawnRuns, testing::Range(0, kBatches));

constexpr int kErrorBatches = 4;

class ErrorRuns : public testing::TestWithParam<int> {};

TEST_P(ErrorRuns, EndInTheSameReportOnBothMachines) {
    static const std::vector<cross_run> runs = error_runs();
    for (std::size_t n = static_cast<std::size_t>(GetParam()); n < runs.size(); n += kErrorBatches) {
        SCOPED_TRACE(runs[n].name);
        expect_same_on_both(runs[n]);
    }
}
INSTANTIATE_TEST_SUITE_P(Errors, ErrorRuns, testing::Range(0, kErrorBatches));

}  // namespace
