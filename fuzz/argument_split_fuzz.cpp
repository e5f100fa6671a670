// The command line: NUL bytes of the input separate the arguments. The split keeps every
// character above code 32 in order and in maximal runs; each run converts exactly as the
// number syntax says, or to 0; the parameter checks accept only values the run can use.
#include <cstdint>
#include <string>
#include <vector>

#include "driver/params.hpp"
#include "fuzz/fuzz_check.hpp"
#include "numeric/number_syntax.hpp"

namespace {

bool separates(char c) { return static_cast<unsigned char>(c) <= 32; }

std::vector<std::string> arguments_of(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> args{"gademo"};
    std::string current;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            args.push_back(current);
            current.clear();
        } else {
            current.push_back(static_cast<char>(data[i]));
        }
    }
    args.push_back(current);
    return args;
}

void check_runs(const std::vector<std::string>& args, const std::vector<std::string>& runs) {
    std::string joined;
    for (std::size_t a = 1; a < args.size(); ++a) joined += (a > 1 ? " " : "") + args[a];
    std::vector<std::string> expected;
    std::size_t i = 0;
    while (i < joined.size()) {
        while (i < joined.size() && separates(joined[i])) ++i;
        const std::size_t start = i;
        while (i < joined.size() && !separates(joined[i])) ++i;
        if (i > start) expected.push_back(joined.substr(start, i - start));
    }
    FUZZ_CHECK(runs == expected);
}

void check_conversions(const std::vector<std::string>& runs) {
    for (const std::string& run : runs) {
        FUZZ_CHECK(integer_argument(run) == parse_integer(run).value_or(0));
        const WORKING r = real_argument(run);
        const std::optional<WORKING> p = parse_real(run);
        FUZZ_CHECK(p ? r == *p : r == 0);
    }
}

// The real arguments must be storable, or storing them ends the process with 205.
void check_parameters(const std::vector<std::string>& runs) {
    for (std::size_t n : {1u, 3u, 4u, 5u})
        if (n < runs.size() && !storable(real_argument(runs[n]))) return;
    const std::optional<std::string> problem = PARAMS_FROM_ARGUMENTS(runs);
    if (problem) {
        FUZZ_CHECK(problem->rfind("gademo: ", 0) == 0 && problem->find('\n') == std::string::npos);
        return;
    }
    if (PARAMS.I >= 1) FUZZ_CHECK(PARAMS.K >= 1 && PARAMS.K <= 1000 && PARAMS.E != 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::string> args = arguments_of(data, size);
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    const std::vector<std::string> runs = split_command_line(static_cast<int>(argv.size()), argv.data());
    check_runs(args, runs);
    check_conversions(runs);
    check_parameters(runs);
    return 0;
}
