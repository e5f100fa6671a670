#include "views/figure.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace views {

std::string round_trip_text(double v) {
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, v, std::chars_format::general);
    return std::string(text, result.ptr);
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
    if (std::isnan(v)) return "";
    if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
    return round_trip_text(v);
}

const char* json_note(std::string_view csv) {
    return csv.empty() ? "unknown" : csv == "inf" ? "infinite" : "minus infinite";
}

void append_json_figure(std::string& out, std::string_view key, double v) {
    out += '"';
    out += key;
    out += "\":";
    if (std::isfinite(v)) {
        out += round_trip_text(v);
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
