/*
 * Turns a curve's index into its look by table lookup and modular arithmetic alone, so an index
 * gets the same look on every call.
 */
#include "views/styles.hpp"

#include <string_view>

namespace views {

namespace {

constexpr std::string_view kMarks = "123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";

}  // namespace

curve_style style_of(std::size_t curve) {
    static constexpr const char* kColours[] = {"#1f5fbf", "#e06c00", "#2e9e44", "#c8102e", "#7b3fb5",
                                               "#8c5a2b", "#e0489b", "#4d4d4d", "#a3a300", "#00a0b8"};
    static constexpr const char* kDashes[] = {"1", "(8,5)", "(2,4)"};
    static constexpr int kPoints[] = {7, 5, 9, 11, 13, 1, 2, 3, 4, 6};
    // Curve 42 wraps to n = 12: colour entry 2, dash entry (12 + 1) % 3 = 1, point entry (12 + 3)
    // % 10 = 5.
    const std::size_t n = curve % kStyledCurves;
    // Curves n and n + 10 share a colour; their dash types differ by one or two steps.
    return {kColours[n % 10], kDashes[(n + n / 10) % 3], kPoints[(n + 3 * (n / 10)) % 10]};
}

std::string gnuplot_line_style(std::size_t curve) {
    const curve_style s = style_of(curve);
    // Only the colour is quoted: gnuplot takes a dash number or a parenthesised pattern bare.
    return std::string("linecolor rgb '") + s.colour + "' dashtype " + s.dash;
}

std::string gnuplot_style(std::size_t curve) {
    return gnuplot_line_style(curve) + " pointtype " + std::to_string(style_of(curve).point);
}

// Index 9 gives 'a' and 60 'Z', the last mark; the bound check keeps 61 onwards inside the table.
char curve_mark(std::size_t curve) { return curve < kMarks.size() ? kMarks[curve] : '#'; }

}  // namespace views
