#include "numeric/number_text.hpp"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace {

constexpr int kSignificantDigits = 18;
constexpr int kScientificFrom = 36;  // decimal exponent from which the scientific form is used

void append_aligned(std::string& out, std::string_view text, int width) {
    if (width > 0 && static_cast<std::size_t>(width) > text.size()) out.append(static_cast<std::size_t>(width) - text.size(), ' ');
    out.append(text);
}

// The first 18 significant digits of |x| (exact expansion, ties to even) and the
// decimal exponent of the first one.
struct decimal_digits {
    char digit[kSignificantDigits];
    int exponent;
};

decimal_digits significant_digits(WORKING magnitude) {
    char text[64];
    std::snprintf(text, sizeof text, "%.17Le", magnitude);  // d.ddddddddddddddddde±x, exactly rounded
    decimal_digits d{};
    d.digit[0] = text[0];
    std::memcpy(d.digit + 1, text + 2, kSignificantDigits - 1);
    d.exponent = std::atoi(text + 2 + kSignificantDigits - 1 + 1);
    return d;
}

void append_scientific(std::string& out, bool negative, const decimal_digits& d) {
    char text[48];
    const int e = d.exponent;
    std::snprintf(text, sizeof text, "%c%c.%.17sE%c%04d", negative ? '-' : ' ', d.digit[0], d.digit + 1,
                  e < 0 ? '-' : '+', e < 0 ? -e : e);
    out.append(text);
}

// Fixed form with `decimals` places. `kept` holds the digits that survive rounding:
// the value is kept * 10^-decimals.
void append_fixed(std::string& out, bool negative, const decimal_digits* d, int decimals) {
    char kept[kScientificFrom + 1 + kSignificantDigits + 2];
    int count = 0;
    if (d != nullptr) {
        const int wanted = d->exponent + 1 + decimals;
        if (wanted >= 0) {
            kept[0] = '0';  // room for a carry out of the first digit
            for (int i = 0; i < wanted; ++i) kept[1 + i] = i < kSignificantDigits ? d->digit[i] : '0';
            count = wanted + 1;
            if (wanted < kSignificantDigits && d->digit[wanted] >= '5') {
                int i = wanted;
                while (kept[i] == '9') kept[i--] = '0';
                ++kept[i];
            }
        }
    }
    // Strip leading zeros of the kept digits, keeping the last `decimals` places.
    int first = 0;
    while (first < count && kept[first] == '0') ++first;
    std::string_view digits(kept + first, static_cast<std::size_t>(count - first));
    if (negative) out.push_back('-');
    const auto places = static_cast<std::size_t>(decimals);
    if (digits.size() > places) {
        out.append(digits.substr(0, digits.size() - places));
        digits.remove_prefix(digits.size() - places);
    } else {
        out.push_back('0');
    }
    if (decimals > 0) {
        out.push_back('.');
        out.append(places - digits.size(), '0');
        out.append(digits);
    }
}

}  // namespace

void append_integer(std::string& out, std::int32_t value, int width) {
    char text[16];
    const int n = std::snprintf(text, sizeof text, "%d", static_cast<int>(value));
    append_aligned(out, std::string_view(text, static_cast<std::size_t>(n)), width);
}

void append_real(std::string& out, WORKING x, int width, int decimals) {
    if (decimals > kSignificantDigits) decimals = kSignificantDigits;
    if (decimals < 0) decimals = 0;
    std::string text;
    if (std::isnan(x)) {
        text = "NaN";
    } else if (std::isinf(x)) {
        text = x < 0 ? "-Inf" : "Inf";
    } else {
        const bool negative = x < 0;  // -0 is not negative
        if (x == 0) {
            append_fixed(text, negative, nullptr, decimals);
        } else {
            const decimal_digits d = significant_digits(std::fabs(x));
            if (d.exponent >= kScientificFrom)
                append_scientific(text, negative, d);
            else
                append_fixed(text, negative, &d, decimals);
        }
    }
    append_aligned(out, text, width);
}

std::string integer_text(std::int32_t value, int width) {
    std::string s;
    append_integer(s, value, width);
    return s;
}

std::string real_text(WORKING x, int width, int decimals) {
    std::string s;
    append_real(s, x, width, decimals);
    return s;
}

namespace {
int capped(int width) { return width > static_cast<int>(STRING_CAPACITY) ? static_cast<int>(STRING_CAPACITY) : width; }
std::string cut(std::string s) {
    if (s.size() > STRING_CAPACITY) s.resize(STRING_CAPACITY);
    return s;
}
}  // namespace

std::string integer_string(std::int32_t value, int width) { return cut(integer_text(value, capped(width))); }
std::string real_string(WORKING x, int width, int decimals) { return cut(real_text(x, capped(width), decimals)); }
