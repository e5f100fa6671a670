// The plot's log parser over any bytes as a captured console log: fed in pieces of any
// size it finds the same curves as in one piece, and the text chart and the gnuplot
// script built from them never fail: the chart is clean UTF-8, and every data line of the
// script is two numbers (three for a mark beyond the scale).
#include <cmath>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "fuzz/output_check.hpp"
#include "views/convergence_chart.hpp"

namespace {

bool same_curves(const std::vector<reading::convergence_curve>& a, const std::vector<reading::convergence_curve>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].same_as != b[i].same_as || a[i].points.size() != b[i].points.size()) return false;
        for (std::size_t p = 0; p < a[i].points.size(); ++p)
            if (a[i].points[p].generation != b[i].points[p].generation ||
                std::memcmp(&a[i].points[p].percent, &b[i].points[p].percent, sizeof(double)) != 0)
                return false;
    }
    return true;
}

// Points beyond the scale carry a third field, the point type of their mark.
bool data_lines_are_numbers(const std::string& script) {
    std::istringstream lines(script);
    std::string line;
    bool in_block = false, marks = false;
    while (std::getline(lines, line)) {
        if (line.find(" << EOD") != std::string::npos) {
            in_block = true;
            marks = line.rfind("$beyond", 0) == 0;
            continue;
        }
        if (line == "EOD") {
            in_block = false;
            continue;
        }
        if (!in_block) continue;
        std::istringstream fields(line);
        long long g = 0;
        double v = 0;
        int mark = 0;
        std::string rest;
        if (!(fields >> g >> v) || !std::isfinite(v) || !(v > 0)) return false;
        if (marks && !(fields >> mark)) return false;
        if (fields >> rest) return false;
    }
    return !in_block;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t piece = data[0] % 64 + 1;
    const std::string_view log(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::vector<reading::convergence_curve> whole = reading::extract_curves(log);
    reading::log_reader reader;
    for (std::size_t at = 0; at < log.size(); at += piece) reader.feed(log.substr(at, piece));
    FUZZ_CHECK(same_curves(whole, reader.finish()));

    std::ostringstream chart;
    views::draw_text_chart(chart, whole, 1 + data[0] % 80, 2 + data[0] % 20);
    FUZZ_CHECK(fuzz_output::clean_utf8(chart.str(), "\n"));
    if (views::nothing_to_plot(whole).empty()) {
        const std::string script = views::gnuplot_script(whole, views::image_kind::svg);
        FUZZ_CHECK(data_lines_are_numbers(script));
    }
    return 0;
}
