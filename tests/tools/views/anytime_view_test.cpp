// The anytime views printed in every format, and as a section of the report, also when
// no run reached a target.
#include "views/anytime_view.hpp"

#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tools/analysis/summaries_by_hand.hpp"
#include "tools/reading/runs_by_hand.hpp"
#include "views/anytime_charts.hpp"
#include "views/gnuplot.hpp"
#include "views/table.hpp"

namespace {

using analysis::anytime_builder;
using analysis::anytime_setting;
using reading::trajectory;

const std::string kSettings = "K:10 G:  3.14159000 E:10 M:0.900 CI:0.500 T:0.950";  // tolerance 10 %, limit 256

TEST(AnytimeViews, OutputsStayValidWithoutAnyReachedTarget) {
    // A single run of K=10 that missed the goal at its limit of 256 generations, with no number
    // for its one distance. Tabs part the fields: run, settings, outcome, generations, then the
    // generation:distance points.
    const std::string never = tools_test::kTrajectoriesHeader + "1\t" + kSettings + "\tmissed\t256\t1:NaN\n";
    const auto views = tools_test::anytime_of(never, {{}, {1e6}, analysis::cost_unit::evaluations});
    std::ostringstream json, csv, ert;
    views::print_budget_table(json, views, analysis::cost_unit::evaluations, views::format::json);
    views::print_ert_per_target(ert, views, analysis::cost_unit::evaluations, views::format::json);
    views::print_budget_curve(csv, views, analysis::cost_unit::evaluations, views::format::csv);
    // JSON has no literal for infinity or NaN, so the figure must print as null with its reason in
    // a note beside it; a bare inf would make the output unreadable to a JSON parser.
    EXPECT_NE(json.str().find("\"median\":null,\"median_note\":\"infinite\""), std::string::npos) << json.str();
    EXPECT_NE(ert.str().find("\"ert\":null,\"ert_note\":\"infinite\""), std::string::npos) << ert.str();
    EXPECT_EQ(json.str().find("nan"), std::string::npos);
    EXPECT_EQ(csv.str().find("nan"), std::string::npos);
    // With no reached target there is still something to draw, so the script must keep its plot
    // command.
    EXPECT_NE(views::target_script(views, analysis::cost_unit::evaluations, views::image_kind::svg).find("plot "),
              std::string::npos);
}

// The median of many settings in text: no mark stands for two, and a median at the goal
// is drawn on the goal's own row, not at the tolerance.
TEST(AnytimeViews, BudgetTextTellsManySettingsApartAndMarksTheGoal) {
    std::string text = tools_test::kTrajectoriesHeader;
    // Nine settings, K=10 to 18, of three runs each. For K=10, run 1 reads 80% at generation 1 and
    // 30% at generation 6, and reaches the goal at 21. The smallest distance written is 40 - 18 =
    // 22%, so no point lies at the 10% tolerance.
    for (int k = 10; k < 19; ++k)
        for (int run = 1; run <= 3; ++run) {
            const std::string settings = "K:" + std::to_string(k) + " G:  3.14159000 E:10 M:0.900 CI:0.500 T:0.950";
            text += std::to_string(run) + "\t" + settings + "\tachieved\t" + std::to_string(20 + run) + "\t1:" +
                    std::to_string(90 - k) + ".00000 " + std::to_string(5 + run) + ":" + std::to_string(40 - k) +
                    ".00000\n";
        }
    const auto views = tools_test::anytime_of(text, {{}, {}, analysis::cost_unit::generations});
    ASSERT_EQ(views.size(), 9u);
    std::ostringstream out;
    views::draw_budget_text(out, views, analysis::cost_unit::generations);
    // Cut at the axis line, so that the search for a shared mark sees the rows of the chart and
    // not the legend below them.
    const std::string chart = out.str().substr(0, out.str().find("+---"));
    EXPECT_EQ(chart.find('*'), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("      goal |"), std::string::npos) << out.str();
    EXPECT_EQ(out.str().find("    10% |"), std::string::npos) << "the tolerance is no distance row";
    EXPECT_NE(out.str().find("  goal: the median run had reached the goal\n"), std::string::npos);
    EXPECT_NE(out.str().find("  where curves meet, the first of "), std::string::npos) << out.str();
}

// The section draws its three charts itself, as SVG figures whose curves the page's
// script can hide, whether or not gnuplot is there.
TEST(AnytimeViews, ReportSectionHoldsBothViews) {
    const auto views = tools_test::anytime_of(tools_test::two_trajectories(), {{}, {}, analysis::cost_unit::evaluations});
    const std::string page = views::anytime_section_html(views, {}, analysis::cost_unit::evaluations);
    // A search backwards from position 0 can match only at the start of the page, which makes this
    // a test of the prefix.
    EXPECT_EQ(page.rfind("<h2 id=\"anytime\">Anytime views</h2>", 0), 0u);
    for (const char* id : {"anytime-targets", "anytime-ert", "anytime-budget"})
        EXPECT_NE(page.find(std::string("<figure class=\"chart\" id=\"") + id + "\">"), std::string::npos) << id;
    for (const char* caption :
         {"Runtime distribution over the targets", "ert per target", "Best distance so far by budget"})
        EXPECT_NE(page.find(std::string("<figcaption>") + caption), std::string::npos) << caption;
    // An XML declaration may stand only at the very start of a document, so an SVG figure set
    // inside a page must come without one.
    EXPECT_EQ(page.find("<?xml"), std::string::npos);
    // The curve's group and its legend key carry the same data-s number, which is how a click on
    // the key finds the curve to hide.
    EXPECT_NE(page.find("<g class=\"series\" data-s=\"0\">"), std::string::npos);
    EXPECT_NE(page.find("<li class=\"key\" data-s=\"0\">"), std::string::npos);
}

}  // namespace
