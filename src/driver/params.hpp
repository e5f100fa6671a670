#pragma once
// Program entry: the run parameters, from seven command-line arguments or from the
// prompts, then one experiment after another.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "numeric/real.hpp"

struct PARAM_REC_ {
    std::int16_t K = 0;  // carrying capacity (population size)
    REAL G;              // goal value
    std::int16_t E = 0;  // error level (larger = less error)
    REAL M;              // mutation threshold
    REAL C;              // crossover/inversion ratio
    REAL T;              // transcription threshold
    std::int16_t I = 0;  // number of experiments
};

extern PARAM_REC_ PARAMS;

// The command line as the program sees it: the arguments joined with one space and
// split again into maximal runs of characters above code 32.
std::vector<std::string> split_command_line(int argc, const char* const* argv);

// A command-line argument as a number: the whole argument must be one number,
// otherwise it counts as 0.
std::int32_t integer_argument(std::string_view text);
WORKING real_argument(std::string_view text);

// A word in double quotes as it was typed, a long one cut (with its length said after
// the quotes), bytes that are not text shown as \xNN, as the usage errors quote words.
std::string quoted_word(std::string_view text);

// Fills PARAMS from the arguments (runtime error 205 for a real beyond the range).
// Returns a message for standard error when a value cannot be run with.
std::optional<std::string> PARAMS_FROM_ARGUMENTS(const std::vector<std::string>& arguments);

// Fills PARAMS from the prompts, repeating each until its value is in range.
void PARAMS_FROM_PROMPTS();

// The main sequence; returns the exit status.
int run_program(int argc, const char* const* argv);
