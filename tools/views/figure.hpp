#pragma once
// One way to print a computed figure in each format. A figure that is not a finite number
// (an unbounded interval, a ratio without a best, a cost that needs the lost K) has its
// own form in each.
#include <optional>
#include <string>
#include <string_view>

namespace views {

// The shortest text that reads back as the same double (finite v): CSV, JSON and the
// gnuplot data blocks' full-precision form (fixed or scientific notation, whichever is
// shorter, fixed on a tie).
std::string round_trip_text(double v);
void append_round_trip_text(std::string& out, double v);

// Tables: a fixed number of decimals; "inf" / "-inf" for infinities.
std::string fixed_text(double v, int decimals);
// The same, and "?" for a figure not known (NaN, or none).
std::string table_figure(const std::optional<double>& v, int decimals);

// A number in C's %g form with `digits` significant digits (axis labels, chart legends).
std::string general_text(double v, int digits);
// The same, with "?" for NaN and "inf" / "-inf" for infinities.
std::string chart_figure(double v, int digits);

// CSV: round_trip_text, "inf" / "-inf", and an empty field for NaN.
std::string csv_figure(double v);
void append_csv_figure(std::string& out, double v);

// JSON: `"key":figure`, or for a figure that is not finite `"key":null,"key_note":NOTE`
// with NOTE "infinite", "minus infinite" or "unknown" (NaN).
void append_json_figure(std::string& out, std::string_view key, double v);
// The note of such a figure from its CSV form ("", "inf", "-inf").
const char* json_note(std::string_view csv);

// gnuplot data: 17 significant digits (%.17g), which gnuplot reads back exactly.
std::string gnuplot_figure(double v);

}  // namespace views
