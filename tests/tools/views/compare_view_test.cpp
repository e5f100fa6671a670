/*
 * Compares the settings of hand-built summaries once and prints the result as JSON, CSV and a
 * table 80 columns wide, then as the report's HTML section. The checks look for what each format
 * must keep: notes beside null figures, a line per setting, the width limit and the mark on the
 * best row.
 */
#include "views/compare_view.hpp"
#include "tools/analysis/summaries_by_hand.hpp"

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using analysis::setting_summary;

TEST(PrintComparisons, GiveEveryFormatAndFitTheTerminal) {
    const std::vector<setting_summary> summaries = tools_test::two_tasks();
    const auto tasks = analysis::compare_settings(summaries);
    std::ostringstream json, csv, table;
    views::print_comparisons(json, tasks, views::format::json);
    views::print_comparisons(csv, tasks, views::format::csv);
    views::print_comparisons(table, tasks, views::format::table, 80);
    // A ratio without bound has no JSON number, so it prints as null with a note.
    EXPECT_NE(json.str().find("\"ratio\":null,\"ratio_note\":\"infinite\""), std::string::npos) << json.str();
    EXPECT_NE(json.str().find("\"best\":true,\"distinguishable\":false,\"may_be_best\":true,\"runs_needed\":null,"
                              "\"runs_needed_note\":\"unknown\",\"verdict\":\"best\""),
              std::string::npos);
    const std::string csv_text = csv.str();
    EXPECT_EQ(std::count(csv_text.begin(), csv_text.end(), '\n'), 5) << "a header and four settings";
    std::istringstream lines(table.str());
    // The size counts bytes, which are columns as long as the table is plain ASCII.
    for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80u) << line;
    const std::string html = views::compare_section_html(summaries, analysis::compare_settings(summaries));
    EXPECT_NE(html.find("<tr class=\"best\">"), std::string::npos);
}

}  // namespace
