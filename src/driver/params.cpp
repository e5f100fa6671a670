#include "driver/params.hpp"
#include "driver/trajectory.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "console/console.hpp"
#include "driver/clock_record.hpp"
#include "driver/experiment.hpp"
#include "driver/seeds.hpp"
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
    if (!answer) RUNTIME_ERROR(106, error_site::integer_answer_missing);
    const std::optional<std::int32_t> value = parse_integer(*answer);
    if (!value) RUNTIME_ERROR(106, error_site::integer_answer_not_a_number);
    return *value;
}

REAL read_real_answer() {
    const std::optional<std::string> answer = console::read_answer(kRealExamined);
    if (!answer) RUNTIME_ERROR(106, error_site::real_answer_missing);
    const std::optional<WORKING> value = parse_real(*answer);
    if (!value) RUNTIME_ERROR(106, error_site::real_answer_not_a_number);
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
        if (static_cast<WORKING>(v) > 0.0_w && static_cast<WORKING>(v) <= 1.0_w) return v;
    }
}

// An integer field of the command line, as its refusals name it.
struct integer_field {
    const char* what;
    const char* range;
};
constexpr integer_field kCapacity{"carrying capacity K", "1..1000"};
constexpr integer_field kErrorLevel{"error level E", "-32768..32767, not 0"};
constexpr integer_field kExperiments{"number of experiments I", "-32768..32767; 1..100 when prompted"};

// An argument longer than kQuotedAtMost bytes is quoted by its first kQuotedCut or so.
constexpr std::size_t kQuotedAtMost = 40;
constexpr std::size_t kQuotedCut = 24;

// The length of the well-formed UTF-8 character at the start of text, 0 if none is.
std::size_t utf8_character(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) return 1;
    std::size_t length;
    unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (text.size() < length || byte(1) < low || byte(1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
    return length;
}

}  // namespace

// Bytes that are not text are control characters (which no command-line word holds, but
// an environment variable may), DEL and broken UTF-8.
std::string quoted_word(std::string_view text) {
    const bool cut = text.size() > kQuotedAtMost;
    std::string out = "\"";
    std::size_t at = 0;
    while (at < text.size() && (!cut || at < kQuotedCut)) {
        const std::size_t length = utf8_character(text.substr(at));
        if (length == 0 || static_cast<unsigned char>(text[at]) < 0x20 || text[at] == 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned char>(text[at]));
            out += hex;
            ++at;
        } else {
            out.append(text.substr(at, length));
            at += length;
        }
    }
    if (!cut) return out + '"';
    std::size_t characters = 0;
    for (std::size_t i = 0; i < text.size(); ++characters) i += std::max<std::size_t>(1, utf8_character(text.substr(i)));
    return out + "...\" (" + std::to_string(characters) + " characters)";
}

namespace {

// Whether the text has the form of an integer (sign, then digits or "$" and hex digits)
// even if it lies beyond 32 bits.
bool integer_form(std::string_view text) {
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) text.remove_prefix(1);
    const bool hex = !text.empty() && text[0] == '$';
    if (hex) text.remove_prefix(1);
    if (text.empty()) return false;
    for (char c : text) {
        const bool digit = c >= '0' && c <= '9';
        const bool hex_letter = (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
        if (!digit && !(hex && hex_letter)) return false;
    }
    return true;
}

std::string refusal(const integer_field& field, std::string_view typed, const char* problem) {
    return std::string("gademo: ") + field.what + " " + quoted_word(typed) + " " + problem + " (" + field.range + ")";
}

constexpr char kOutOfRange[] = "is out of range";
constexpr char kNotWhole[] = "is not a whole number";

std::string_view skip_leading_spaces(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    return text;
}

// A given integer argument: its value, and why it cannot be used if it cannot. A whole
// number outside 16 bits (also one beyond 32 bits) is out of range; anything else that
// is not one number counts as 0, and is not a whole number. A missing argument is 0.
struct integer_argument_value {
    std::int32_t value = 0;
    const char* problem = nullptr;
};
integer_argument_value check_integer(std::string_view typed) {
    typed = skip_leading_spaces(typed);
    if (typed.empty()) return {};
    const std::optional<std::int32_t> parsed = parse_integer(typed);
    if (!parsed) return {0, integer_form(typed) ? kOutOfRange : kNotWhole};
    if (!fits_16_bits(*parsed)) return {0, kOutOfRange};
    return {*parsed, nullptr};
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

std::int32_t integer_argument(std::string_view text) { return parse_integer(skip_leading_spaces(text)).value_or(0); }

WORKING real_argument(std::string_view text) { return parse_real(skip_leading_spaces(text)).value_or(0.0_w); }

std::optional<std::string> PARAMS_FROM_ARGUMENTS(const std::vector<std::string>& arguments) {
    auto argument = [&](std::size_t n) -> std::string_view {
        return n < arguments.size() ? std::string_view(arguments[n]) : std::string_view();
    };
    // All real conversions first, so that a real beyond the range stops the program with 205.
    PARAMS.G = real_argument(argument(1));
    PARAMS.M = real_argument(argument(3));
    PARAMS.C = real_argument(argument(4));
    PARAMS.T = real_argument(argument(5));

    // Beyond 16 bits is refused whatever runs; I decides whether anything runs, so an I
    // that is not a whole number is refused too. K and E matter only when experiments run.
    const integer_argument_value k = check_integer(argument(0));
    const integer_argument_value e = check_integer(argument(2));
    const integer_argument_value i = check_integer(argument(6));
    if (k.problem == kOutOfRange) return refusal(kCapacity, argument(0), kOutOfRange);
    if (e.problem == kOutOfRange) return refusal(kErrorLevel, argument(2), kOutOfRange);
    if (i.problem != nullptr) return refusal(kExperiments, argument(6), i.problem);
    PARAMS.K = static_cast<std::int16_t>(k.value);
    PARAMS.E = static_cast<std::int16_t>(e.value);
    PARAMS.I = static_cast<std::int16_t>(i.value);
    if (PARAMS.I >= 1) {
        if (k.problem != nullptr) return refusal(kCapacity, argument(0), k.problem);
        if (k.value < 1 || k.value > 1000) return refusal(kCapacity, argument(0), kOutOfRange);
        if (e.problem != nullptr) return refusal(kErrorLevel, argument(2), e.problem);
        if (e.value == 0) return refusal(kErrorLevel, argument(2), kOutOfRange);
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
    "  G  goal value                            any real number (never reached below 0)\n"
    "  E  error level (larger = less error)     1..32501\n"
    "  M  mutation threshold                    greater than 0, at most 1\n"
    "  C  crossover/inversion ratio             greater than 0, at most 1\n"
    "  T  transcription threshold               greater than 0, at most 1\n"
    "  I  number of experiments                 1..100\n"
    "\n"
    "The prompts repeat until a value lies in its range. The words of the command line\n"
    "are taken as given, except that these end the program with status 2: an I that is\n"
    "not a whole number, K, E or I outside -32768..32767, and, when experiments are to\n"
    "run, K outside 1..1000 or E = 0 (or not whole numbers). A real word that is not a\n"
    "number counts as 0, a missing word too.\n"
    "\n"
    "Each experiment seeds its random source from the time of day, or, when the\n"
    "environment variable GADEMO_SEEDS holds a list of seeds (whole numbers\n"
    "0..4294967295, one per experiment), from its seed in the list. When\n"
    "GADEMO_TRAJECTORIES names a file, each experiment's trajectory (the generations\n"
    "where its best distance improved, and its seed) is appended to it.\n"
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

int usage_error(const std::string& problem) {
    console::flush();
    std::fprintf(stderr, "%s\n", problem.c_str());
    return kUsageStatus;
}

// A trajectories file that cannot be used stops the program before anything runs, with
// a status of its own: the run would otherwise lose or mix up its trajectories.
int trajectories_refused(const std::string& problem) {
    console::flush();
    std::fprintf(stderr, "gademo: %s\n", problem.c_str());
    return TRAJECTORIES_REFUSED_STATUS;
}

// GADEMO_SEEDS, when set, gives the experiments their seeds; a list that cannot be used
// stops the program before anything runs. Returns the message if it does.
std::optional<std::string> seeds_from_environment() {
    use_clock_seeds();
    const char* text = std::getenv(SEEDS_VARIABLE);
    if (text == nullptr) return std::nullopt;
    seed_list list = parse_seed_list(text);
    if (list.problem) return list.problem;
    use_seeds(std::move(list.seeds));
    return std::nullopt;
}

}  // namespace

int run_program(int argc, const char* const* argv) {
    if (const std::optional<int> status = answered_help_or_version(argc, argv)) return *status;
    console::start();
    if (const std::optional<std::string> problem = seeds_from_environment()) return usage_error(*problem);
    if (const std::optional<std::string> problem = start_trajectories()) return trajectories_refused(*problem);
    const std::vector<std::string> arguments = split_command_line(argc, argv);
    if (!arguments.empty()) {
        if (const std::optional<std::string> problem = PARAMS_FROM_ARGUMENTS(arguments)) return usage_error(*problem);
    } else {
        PARAMS_FROM_PROMPTS();
    }
    const int experiments = PARAMS.I;
    if (seeds_given()) {
        if (const std::optional<std::string> problem = seed_count_problem(seeds_in_hand(), experiments))
            return usage_error(*problem);
    } else {
        use_clock_record();
    }
    for (int TJJ = 1; TJJ <= experiments; ++TJJ) DEMO();
    return console::finish();
}
