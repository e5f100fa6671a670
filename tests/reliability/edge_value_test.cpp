// Values at the very edges of the number syntax, the 16-bit fields and the REAL range,
// at every prompt and in every argument: each has its decided result, never a crash or
// a hang.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "reliability/result_records.hpp"
#include "support/child_process.hpp"

namespace reliability {
namespace {

const std::vector<std::string> kPrompts = {
    "Enter carrying capacity (1 <= k <= 1000) : ", "Enter goal value (real number) : ",
    "Enter error level (larger = less error) : ",  "Enter mutation threshold : ",
    "Enter crossover/inversion ratio : ",          "Enter transcription threshold : ",
    "Enter number of experiments : "};
const std::vector<std::string> kGoodAnswers = {"1000", "3.14", "1", "0.9", "0.5", "0.95", "1"};

std::size_t count(const std::string& text, const std::string& piece) {
    std::size_t n = 0;
    for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
    return n;
}

constexpr int kRepeats = -1;  // the prompt comes again, then the good answer is taken
constexpr int kAccepted = 0;

struct prompt_case {
    int prompt;  // index into kPrompts
    const char* answer;
    int result;  // kRepeats, kAccepted or the runtime error code
};

std::string describe(const prompt_case& c) { return std::to_string(c.prompt) + " " + c.answer; }

// The answers in order, with the edge value in its place followed by the good answer.
std::string answers_with(const prompt_case& c) {
    std::string text;
    for (std::size_t i = 0; i < kGoodAnswers.size(); ++i) {
        if (static_cast<int>(i) == c.prompt) {
            text += std::string(c.answer) + "\n";
            if (c.result == kAccepted) continue;
        }
        text += kGoodAnswers[i] + "\n";
    }
    return text;
}

std::vector<prompt_case> prompt_cases() {
    std::vector<prompt_case> cases;
    // 16-bit fields: anything outside -32768..32767 is out of range; 2147483648 and
    // nine significant hexadecimal digits are not 32-bit numbers at all.
    for (int prompt : {0, 2, 6}) {
        for (const char* v : {"-32769", "-32768", "32767", "32768", "2147483647", "$FFFFFFFF"})
            cases.push_back({prompt, v, kRepeats});
        cases.push_back({prompt, "2147483648", 106});
        cases.push_back({prompt, "$100000000", 106});
    }
    // The goal takes any REAL; beyond the exponent range or the working range it is no
    // number; beyond the REAL range storing it stops the program.
    cases.push_back({1, "1e-4998", kAccepted});
    cases.push_back({1, "1e4998", 106});
    cases.push_back({1, "1e4999", 106});
    cases.push_back({1, "1.7014118347e38", 205});
    cases.push_back({1, "2.9e-39", kAccepted});
    cases.push_back({1, "3e-39", kAccepted});
    // Thresholds: below the smallest REAL they are stored as 0 and rejected.
    for (int prompt : {3, 4, 5}) {
        cases.push_back({prompt, "1e-4998", kRepeats});
        cases.push_back({prompt, "1e4998", 106});
        cases.push_back({prompt, "1e4999", 106});
        cases.push_back({prompt, "1.7014118346e38", kRepeats});
        cases.push_back({prompt, "1.7014118347e38", 205});
        cases.push_back({prompt, "2.9e-39", kRepeats});
        cases.push_back({prompt, "3e-39", kAccepted});
    }
    return cases;
}

TEST(EdgeValuesAtPrompts, EachHasItsDecidedResult) {
    for (const prompt_case& c : prompt_cases()) {
        SCOPED_TRACE(describe(c));
        scratch_directory dir;
        child_options o = program_in(dir.path(), {});
        o.stdin_text = answers_with(c);
        const child_result r = run_child(o);
        ASSERT_FALSE(r.timed_out);
        const std::string& prompt = kPrompts[static_cast<std::size_t>(c.prompt)];
        if (c.result == kRepeats || c.result == kAccepted) {
            EXPECT_EQ(r.exit_code(), 0) << r.out;
            EXPECT_EQ(count(r.out, prompt), c.result == kRepeats ? 2u : 1u);
            EXPECT_EQ(echoed_records(r.out).size(), 2u);
        } else {
            EXPECT_EQ(r.exit_code(), c.result) << r.out;
            EXPECT_EQ(count(r.out, prompt), 1u);
            char report[32];
            std::snprintf(report, sizeof report, "Runtime error %03d at ", c.result);
            EXPECT_EQ(count(r.out, report), 1u);
            EXPECT_TRUE(echoed_records(r.out).empty());
        }
    }
}

struct argument_case {
    int position;  // 0..6 in K G E M C T I
    const char* value;
    int status;           // exit status
    const char* marker;   // text the output or the message must hold; null where only the count of experiments shows
};

// Arguments for a run that ends fast whatever the edge value: K 1000 and E 1 end each
// experiment in its first generation; experiment counts use K 1, E -1.
std::vector<std::string> arguments_with(const argument_case& c) {
    std::vector<std::string> a = c.position == 6 ? std::vector<std::string>{"1", "1", "-1", "0.9", "0.5", "0.95", "1"}
                                                 : quick_run(1);
    a[static_cast<std::size_t>(c.position)] = c.value;
    return a;
}

const argument_case kArgumentCases[] = {
    // K: outside 16 bits, or outside 1..1000, stops the program before any experiment.
    {0, "-32769", 2, "carrying capacity K \"-32769\" is out of range"},
    {0, "-32768", 2, "carrying capacity K \"-32768\" is out of range"},
    {0, "32767", 2, "carrying capacity K \"32767\" is out of range"},
    {0, "32768", 2, "carrying capacity K \"32768\" is out of range"},
    {0, "2147483647", 2, "carrying capacity K \"2147483647\" is out of range"},
    {0, "2147483648", 2, "carrying capacity K \"2147483648\" is out of range"},
    {0, "$FFFFFFFF", 2, "carrying capacity K \"$FFFFFFFF\" is out of range"},
    {0, "$100000000", 2, "carrying capacity K \"$100000000\" is out of range"},
    // E: negative levels are taken as given; 0 and values outside 16 bits stop the program.
    {2, "-32769", 2, "error level E \"-32769\" is out of range"},
    {2, "-32768", 0, " E:-32768 "},
    {2, "32767", 0, " E:32767 "},
    {2, "32768", 2, "error level E \"32768\" is out of range"},
    {2, "2147483647", 2, "error level E \"2147483647\" is out of range"},
    {2, "2147483648", 2, "error level E \"2147483648\" is out of range"},
    {2, "$FFFFFFFF", 0, " E:-1 "},
    {2, "$100000000", 2, "error level E \"$100000000\" is out of range"},
    // I: nothing runs below 1; 32767 experiments all run; beyond 16 or 32 bits is refused.
    {6, "-32769", 2, "number of experiments I \"-32769\" is out of range"},
    {6, "-32768", 0, nullptr},
    {6, "32767", 0, nullptr},
    {6, "32768", 2, "number of experiments I \"32768\" is out of range"},
    {6, "2147483647", 2, "number of experiments I \"2147483647\" is out of range"},
    {6, "2147483648", 2, "number of experiments I \"2147483648\" is out of range"},
    {6, "$FFFFFFFF", 0, nullptr},
    {6, "$100000000", 2, "number of experiments I \"$100000000\" is out of range"},
    // G: out-of-syntax values give 0; beyond the REAL range 205 before any experiment.
    {1, "1e-4998", 0, " G:  0.00000000 "},
    {1, "1e4998", 0, " G:  0.00000000 "},
    {1, "1e4999", 0, " G:  0.00000000 "},
    {1, "1.7014118347e38", 205, "Runtime error 205 at "},
    {1, "2.9e-39", 0, " G:  0.00000000 "},
    {1, "3e-39", 0, " G:  0.00000000 "},
    // M: thresholds are taken as given.
    {3, "1e4999", 0, " M:0.000 "},
    {3, "1.7014118346e38", 0, " M: 1.70141183460005004E+0038 "},
    {3, "1.7014118347e38", 205, "Runtime error 205 at "},
    {3, "3e-39", 0, " M:0.000 "},
};

TEST(EdgeValuesInArguments, EachHasItsDecidedResult) {
    for (const argument_case& c : kArgumentCases) {
        SCOPED_TRACE(std::to_string(c.position) + " " + c.value);
        scratch_directory dir;
        // Each experiment waits for the next hundredth of a second before it seeds: the
        // 32767 experiments run under a clock that goes a thousand times as fast.
        child_options o = program_in(dir.path(), arguments_with(c));
        o.arguments.insert(o.arguments.begin(), {"-f", "+0 x1000", o.binary});
        o.binary = "faketime";
        const child_result r = run_child(o);
        ASSERT_FALSE(r.timed_out);
        EXPECT_EQ(r.exit_code(), c.status) << r.out << r.err;
        const std::string& where = c.status == 2 ? r.err : r.out;
        if (c.marker != nullptr) {
            EXPECT_NE(where.find(c.marker), std::string::npos) << where.substr(0, 300);
        }
        const std::size_t records = read_results(read_file(dir.file("GARESULT.DAT"))).texts.size();
        if (c.status != 0) {
            EXPECT_EQ(records, 0u);
        } else if (c.position == 6) {
            const std::size_t experiments = std::string(c.value) == "32767" ? 32767 : 0;
            EXPECT_EQ(count(r.out, "Maximum # of generations = "), experiments);
            if (experiments == 0) {
                EXPECT_EQ(r.out, "") << "nothing runs, nothing is shown";
            }
            EXPECT_EQ(records, 2 * experiments);
        } else {
            EXPECT_EQ(records, 2u);
        }
        if (c.status == 205) {
            EXPECT_EQ(r.out.find("Maximum #"), std::string::npos) << "205 must come before any experiment";
        }
    }
}

// A goal at the top of the REAL range against members of the opposite sign: the
// distance itself is beyond the range and stops the run with 205.
TEST(DistanceOverflow, StopsTheRunWith205) {
    for (const char* goal : {"1.7014118346e38", "-1.7014118346e38"}) {
        SCOPED_TRACE(goal);
        scratch_directory dir;
        const child_result r = run_child(program_in(dir.path(), {"1000", goal, "1", "0.9", "0.5", "0.95", "1"}));
        EXPECT_EQ(r.exit_code(), 205);
        EXPECT_EQ(r.out.rfind("Maximum # of generations =    0.256\r\nRuntime error 205 at ", 0), 0u) << r.out;
        EXPECT_FALSE(std::filesystem::exists(dir.file("GARESULT.DAT")));
    }
}

}  // namespace
}  // namespace reliability
