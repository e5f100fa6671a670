#include "driver/params.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>

#include "console/console.hpp"
#include "driver/experiment.hpp"
#include "numeric/number_syntax.hpp"
#include "numeric/runtime_error.hpp"

PARAM_REC_ PARAMS;

namespace {

constexpr std::size_t kIntegerExamined = 32;
constexpr std::size_t kRealExamined = 64;
constexpr int kUsageStatus = 2;

bool fits_16_bits(std::int32_t v) {
    return v >= std::numeric_limits<std::int16_t>::min() && v <= std::numeric_limits<std::int16_t>::max();
}

std::int32_t read_integer_answer() {
    const std::optional<std::string> answer = console::read_answer(kIntegerExamined);
    if (!answer) RUNTIME_ERROR(106);
    const std::optional<std::int32_t> value = parse_integer(*answer);
    if (!value) RUNTIME_ERROR(106);
    return *value;
}

REAL read_real_answer() {
    const std::optional<std::string> answer = console::read_answer(kRealExamined);
    if (!answer) RUNTIME_ERROR(106);
    const std::optional<WORKING> value = parse_real(*answer);
    if (!value) RUNTIME_ERROR(106);
    return REAL(*value);
}

// Repeats the prompt until the answer lies in lo..hi; answers outside 16 bits never do.
std::int16_t prompt_integer(std::string_view prompt, std::int32_t lo, std::int32_t hi) {
    for (;;) {
        console::write(prompt);
        const std::int32_t v = read_integer_answer();
        if (fits_16_bits(v) && v >= lo && v <= hi) return static_cast<std::int16_t>(v);
    }
}

// Repeats the prompt until the stored answer lies in (0, 1].
REAL prompt_threshold(std::string_view prompt) {
    for (;;) {
        console::write(prompt);
        const REAL v = read_real_answer();
        if (static_cast<WORKING>(v) > 0.0L && static_cast<WORKING>(v) <= 1.0L) return v;
    }
}

std::string out_of_range(const char* what, std::int32_t value, const char* range) {
    char text[160];
    std::snprintf(text, sizeof text, "gademo: %s %d is out of range (%s)", what, static_cast<int>(value), range);
    return text;
}

}  // namespace

std::vector<std::string> split_command_line(int argc, const char* const* argv) {
    std::vector<std::string> runs;
    std::string current;
    auto end_run = [&] {
        if (!current.empty()) runs.push_back(std::move(current));
        current.clear();
    };
    for (int a = 1; a < argc; ++a) {
        for (const char* p = argv[a]; *p != '\0'; ++p) {
            if (static_cast<unsigned char>(*p) <= 32)
                end_run();
            else
                current.push_back(*p);
        }
        end_run();
    }
    return runs;
}

namespace {
std::string_view skip_leading_spaces(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    return text;
}
}  // namespace

std::int32_t integer_argument(std::string_view text) { return parse_integer(skip_leading_spaces(text)).value_or(0); }

WORKING real_argument(std::string_view text) { return parse_real(skip_leading_spaces(text)).value_or(0.0L); }

std::optional<std::string> PARAMS_FROM_ARGUMENTS(const std::vector<std::string>& arguments) {
    auto argument = [&](std::size_t n) -> std::string_view {
        return n < arguments.size() ? std::string_view(arguments[n]) : std::string_view();
    };
    // All seven conversions first, so that a real beyond the range stops the program with 205.
    const std::int32_t k = integer_argument(argument(0));
    PARAMS.G = real_argument(argument(1));
    const std::int32_t e = integer_argument(argument(2));
    PARAMS.M = real_argument(argument(3));
    PARAMS.C = real_argument(argument(4));
    PARAMS.T = real_argument(argument(5));
    const std::int32_t i = integer_argument(argument(6));

    if (!fits_16_bits(k)) return out_of_range("carrying capacity K", k, "1..1000");
    if (!fits_16_bits(e)) return out_of_range("error level E", e, "-32768..32767, not 0");
    if (!fits_16_bits(i)) return out_of_range("number of experiments I", i, "-32768..32767; 1..100 when prompted");
    PARAMS.K = static_cast<std::int16_t>(k);
    PARAMS.E = static_cast<std::int16_t>(e);
    PARAMS.I = static_cast<std::int16_t>(i);
    if (PARAMS.I >= 1) {
        if (k < 1 || k > 1000) return out_of_range("carrying capacity K", k, "1..1000");
        if (e == 0) return out_of_range("error level E", e, "-32768..32767, not 0");
    }
    return std::nullopt;
}

void PARAMS_FROM_PROMPTS() {
    console::line_end();
    PARAMS.K = prompt_integer("Enter carrying capacity (1 <= k <= 1000) : ", 1, 1000);
    console::write("Enter goal value (real number) : ");
    PARAMS.G = read_real_answer();
    PARAMS.E = prompt_integer("Enter error level (larger = less error) : ", 1, 32501);
    PARAMS.M = prompt_threshold("Enter mutation threshold : ");
    PARAMS.C = prompt_threshold("Enter crossover/inversion ratio : ");
    PARAMS.T = prompt_threshold("Enter transcription threshold : ");
    PARAMS.I = prompt_integer("Enter number of experiments : ", 1, 100);
}

namespace {

// "--help" or "--version" as the only argument answers on standard output with plain
// line ends, as Unix tools do; any other lone argument still runs nothing.
constexpr char kHelpText[] =
    "Usage: gademo K G E M C T I\n"
    "       gademo                 (asks for the seven values at prompts)\n"
    "       gademo --help | --version\n"
    "\n"
    "Evolves a population of 48-bit reals toward the goal G, once per experiment, prints\n"
    "the distance to the goal per generation, and appends two records per experiment to\n"
    "the results file garesult.dat (GARESULT.DAT) in the current directory.\n"
    "\n"
    "  K  carrying capacity (population size)   1..1000\n"
    "  G  goal value                            any real number\n"
    "  E  error level (larger = less error)     1..32501\n"
    "  M  mutation threshold                    greater than 0, at most 1\n"
    "  C  crossover/inversion ratio             greater than 0, at most 1\n"
    "  T  transcription threshold               greater than 0, at most 1\n"
    "  I  number of experiments                 1..100\n"
    "\n"
    "The prompts repeat until a value lies in its range. Arguments are taken as given,\n"
    "except that these end the program with status 2: K, E or I outside -32768..32767,\n"
    "and, when experiments are to run, K outside 1..1000 or E = 0. An argument that is\n"
    "not a number counts as 0.\n"
    "\n"
    "Example (three experiments toward 3.14159):\n"
    "  gademo 100 3.14159 100 0.9 0.5 0.95 3\n";

// The exit status after answering "--help" or "--version", if that was asked;
// a failed write is reported as every other console write error is.
std::optional<int> answered_help_or_version(int argc, const char* const* argv) {
    if (argc != 2) return std::nullopt;
    const char* text = nullptr;
    if (std::strcmp(argv[1], "--help") == 0)
        text = kHelpText;
    else if (std::strcmp(argv[1], "--version") == 0)
        text = "gademo " GADEMO_VERSION "\n";
    else
        return std::nullopt;
    errno = 0;
    if (std::fputs(text, stdout) < 0 || std::fflush(stdout) != 0) {
        std::fprintf(stderr, "gademo: write error: %s\n", std::strerror(errno));
        return 1;
    }
    return 0;
}

}  // namespace

int run_program(int argc, const char* const* argv) {
    if (const std::optional<int> status = answered_help_or_version(argc, argv)) return *status;
    console::start();
    const std::vector<std::string> arguments = split_command_line(argc, argv);
    if (!arguments.empty()) {
        if (const std::optional<std::string> problem = PARAMS_FROM_ARGUMENTS(arguments)) {
            console::flush();
            std::fprintf(stderr, "%s\n", problem->c_str());
            return kUsageStatus;
        }
    } else {
        PARAMS_FROM_PROMPTS();
    }
    const int experiments = PARAMS.I;
    for (int TJJ = 1; TJJ <= experiments; ++TJJ) DEMO();
    return console::finish();
}
