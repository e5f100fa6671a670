#pragma once
// The exact decimal expansion of a finite working value: slow, simple, and written
// independently of the program's number text, so that it can judge it.
#include <string>

#include "numeric/real.hpp"

struct exact_decimal {
    std::string digits;  // every significant digit of |x|, no leading or trailing zeros; empty for 0
    int exponent = 0;    // |x| = d.ddd... * 10^exponent
};

exact_decimal exact_decimal_of(WORKING x);
