#pragma once
// Numbers as text, for the console and the results file.
//
// Integers: decimal, a minus sign only, right-aligned in the width (a longer text widens it).
// Reals: the exact value's first 18 significant digits (ties to even), then rounded to the
// decimals with halves away from zero; from 10^36 up the 26-character scientific form
// " d.dddddddddddddddddE+dddd" whatever the decimals. Inf, -Inf and NaN are written as such.
#include <cstdint>
#include <string>

#include "numeric/real.hpp"

void append_integer(std::string& out, std::int32_t value, int width = 0);
void append_real(std::string& out, WORKING x, int width, int decimals);

std::string integer_text(std::int32_t value, int width = 0);
std::string real_text(WORKING x, int width, int decimals);

// The same texts written into a string variable: the width is capped at the
// variable's capacity and a longer text keeps only its leftmost characters.
constexpr std::size_t STRING_CAPACITY = 80;
std::string integer_string(std::int32_t value, int width = 0);
std::string real_string(WORKING x, int width, int decimals);

// The first 18 significant digits of a finite magnitude above 0 (its exact binary value
// rounded to 18 digits, ties to even) and the decimal exponent of the first digit.
struct decimal_digits {
    char digit[18];
    int exponent;
};
// By integer arithmetic on the binary value.
decimal_digits significant_digits(WORKING magnitude);
