#pragma once
// The exact decimal expansion of a finite working value: slow, simple, and written
// independently of the program's number text, so that it can judge it; and the number
// text written from it by the rules alone (the program works on the binary value instead).
#include <cstdint>
#include <string>

#include "numeric/real.hpp"

struct exact_decimal {
    std::string digits;  // every significant digit of |x|, no leading or trailing zeros; empty for 0
    int exponent = 0;    // |x| = d.ddd... * 10^exponent
};

exact_decimal exact_decimal_of(WORKING x);

namespace plain {

// The first 18 significant digits of a finite x other than 0: the exact expansion
// rounded with ties to even (a carry out of the first digit raises the exponent),
// padded with zeros; exponent is the decimal exponent of the first digit.
struct digits18 {
    std::string digit;
    int exponent;
};
digits18 significant_digits(WORKING x);

// A real with a width and a count of decimals (above 18 counts as 18, below 0 as 0);
// "Inf", "-Inf" and "NaN" for the values a REAL never holds.
std::string real_text(WORKING x, int width, int decimals);
// An integer in decimal, right-aligned in the width.
std::string integer_text(std::int32_t value, int width);

}  // namespace plain
