#pragma once
// How the curves of a chart are told apart: a mark per curve in the text charts, a colour,
// dash type and point type per curve in gnuplot's.
#include <cstddef>
#include <string>

namespace views {

// Curve n (from 0) has a colour and a dash type that no other of the first kStyledCurves
// curves has in the same pair, and neighbours differ in both (ten colours, each solid,
// dashed and dotted); later curves repeat them.
constexpr std::size_t kStyledCurves = 30;
struct curve_style {
    const char* colour;  // "#rrggbb"
    const char* dash;    // a gnuplot dash type: "1" (solid) or a pattern "(8,5)"
    int point;           // a gnuplot point type
};
curve_style style_of(std::size_t curve);
// The style as gnuplot plot options: "linecolor rgb '#rrggbb' dashtype 1 pointtype 7";
// without the point type for lines and steps, which take none.
std::string gnuplot_style(std::size_t curve);
std::string gnuplot_line_style(std::size_t curve);

// The mark of curve n in a text chart: 1-9, a-z, A-Z, then '#' for all later ones.
char curve_mark(std::size_t curve);
// Where curves of different marks meet.
inline constexpr char kOverlapMark = '*';

}  // namespace views
