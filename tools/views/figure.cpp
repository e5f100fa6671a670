#include "views/figure.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace views {

namespace {

// The shortest text of `v` into `text` (64 bytes); its end.
char* shortest_text(char* text, double v) {
    // A whole number of at most six digits reads back only from all its digits, and the
    // general form writes them in full (it turns to scientific notation from an exponent
    // of 6 on, as %g does). Costs and counts are whole, and mostly that short: their digits
    // come several times as fast this way.
    if (v == std::floor(v) && std::fabs(v) < 1e6 && !(v == 0 && std::signbit(v))) {
        char* end = text;
        if (v < 0) *end++ = '-';
        return std::to_chars(end, text + 64, static_cast<std::uint64_t>(std::fabs(v))).ptr;
    }
    return std::to_chars(text, text + 64, v, std::chars_format::general).ptr;
}

}  // namespace

std::string round_trip_text(double v) {
    char text[64];
    return std::string(text, shortest_text(text, v));
}

void append_round_trip_text(std::string& out, double v) {
    char text[64];
    out.append(text, shortest_text(text, v));
}

std::string fixed_text(double v, int decimals) {
    if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
    char text[512];
    std::snprintf(text, sizeof text, "%.*f", decimals, v);
    return text;
}

std::string table_figure(const std::optional<double>& v, int decimals) {
    if (!v || std::isnan(*v)) return "?";
    return fixed_text(*v, decimals);
}

std::string general_text(double v, int digits) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*g", digits, v);
    return text;
}

std::string chart_figure(double v, int digits) {
    if (std::isnan(v)) return "?";
    if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
    return general_text(v, digits);
}

std::string csv_figure(double v) {
    std::string text;
    append_csv_figure(text, v);
    return text;
}

void append_csv_figure(std::string& out, double v) {
    if (std::isnan(v)) return;
    if (std::isinf(v)) out += v > 0 ? "inf" : "-inf";
    else append_round_trip_text(out, v);
}

const char* json_note(std::string_view csv) {
    return csv.empty() ? "unknown" : csv == "inf" ? "infinite" : "minus infinite";
}

void append_json_figure(std::string& out, std::string_view key, double v) {
    out += '"';
    out += key;
    out += "\":";
    if (std::isfinite(v)) {
        append_round_trip_text(out, v);
        return;
    }
    out += "null,\"";
    out += key;
    out += "_note\":\"";
    out += json_note(csv_figure(v));
    out += '"';
}

std::string gnuplot_figure(double v) { return general_text(v, 17); }

}  // namespace views
