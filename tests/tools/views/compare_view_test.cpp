#include "views/compare_view.hpp"

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using analysis::setting_summary;

reading::experiment run_of(const std::string& settings, bool achieved, long generation) {
    reading::experiment e;
    e.parameter_text = settings + " FOM:   1.000";
    e.parameters = *reading::parse_parameter_text(e.parameter_text);
    e.outcome = {achieved, std::to_string(generation)};
    return e;
}

std::string settings_of(int k, int e, const char* m) {
    return "K:" + std::to_string(k) + " G:  3.14159000 E:" + std::to_string(e) + " M:" + m + " CI:0.500 T:0.950";
}

TEST(PrintComparisons, GiveEveryFormatAndFitTheTerminal) {
    analysis::summary_builder builder;
    // Task E=100: K=10 reaches the goal quickly, K=20 never; task E=50 alone.
    for (int r = 0; r < 20; ++r) {
        builder.add(run_of(settings_of(10, 100, "0.900"), true, 5 + r % 3), 0);
        builder.add(run_of(settings_of(20, 100, "0.900"), false, 1280), 0);
        builder.add(run_of(settings_of(10, 100, "0.800"), r % 2 == 0, r % 2 == 0 ? 6 + r % 3 : 2560), 0);
        builder.add(run_of(settings_of(10, 50, "0.900"), true, 40), 0);
    }
    const std::vector<setting_summary> summaries = builder.finish({"a.dat"});
    const auto tasks = analysis::compare_settings(summaries);
    std::ostringstream json, csv, table;
    views::print_comparisons(json, tasks, views::format::json);
    views::print_comparisons(csv, tasks, views::format::csv);
    views::print_comparisons(table, tasks, views::format::table, 80);
    EXPECT_NE(json.str().find("\"ratio\":null,\"ratio_note\":\"infinite\""), std::string::npos) << json.str();
    EXPECT_NE(json.str().find("\"best\":true,\"distinguishable\":false,\"verdict\":\"best\""), std::string::npos);
    const std::string csv_text = csv.str();
    EXPECT_EQ(std::count(csv_text.begin(), csv_text.end(), '\n'), 5) << "a header and four settings";
    std::istringstream lines(table.str());
    for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80u) << line;
    const std::string html = views::compare_section_html(summaries);
    EXPECT_NE(html.find("<tr class=\"best\">"), std::string::npos);
}

}  // namespace
