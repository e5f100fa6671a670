#pragma once
// How typed answers and command-line arguments become numbers.
//
// Integer: [+|-] then decimal digits, or "$" and up to 8 significant hexadecimal digits
// taken as a 32-bit pattern before the sign applies. A decimal magnitude above
// 2147483647 is not a number.
// Real: [+|-] digits [. digits] [E|e integer], with at least one digit or the point
// before the exponent, which lies in -4998..4998. The digits are accumulated as an
// integer in the working precision, then multiplied or divided once by the nearest
// working value to the power of ten; a result that overflows the working format is
// not a number.
#include <cstdint>
#include <optional>
#include <string_view>

#include "numeric/real.hpp"

std::optional<std::int32_t> parse_integer(std::string_view text);
std::optional<WORKING> parse_real(std::string_view text);

// The working value nearest to 10^n (+inf beyond the working range, 0 far below it).
WORKING power_of_ten(int n);
