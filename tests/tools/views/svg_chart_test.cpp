// The report's own charts: ticks that can be read off every axis, an axis that does not
// start at 0 saying so, and curves that the page's script can hide and points that tell
// their figures.
#include "views/svg_chart.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "views/report_charts.hpp"

namespace {

using views::axis_tick;
using views::chart_axis;

// Keeps the labelled ticks only, in their order. Marks without a label are drawn too, so the
// number of ticks can be larger than the number of labels.
std::vector<std::string> labels_of(const std::vector<axis_tick>& ticks) {
    std::vector<std::string> labels;
    for (const axis_tick& t : ticks)
        if (!t.label.empty()) labels.push_back(t.label);
    return labels;
}

struct tick_case {
    const char* why;
    // The cases fill the axis in this order: log scale, low end, high end, reversed, title, a flag
    // set here for rates and fractions, and the values a parameter takes.
    chart_axis axis;
    double length;
    bool horizontal;
    std::vector<std::string> labels;
};

class AxisTicks : public testing::TestWithParam<tick_case> {};

TEST_P(AxisTicks, AreTheDensestThatStandApart) {
    const tick_case& c = GetParam();
    EXPECT_EQ(labels_of(views::axis_ticks(c.axis, c.length, c.horizontal)), c.labels) << c.why;
}

// The length decides as much as the range. In the parameter case, 120 units for 0 to 1 put 0.12,
// 0.14 and 0.16 at most 7.2 units from 0.1, too near for a label, while 0.5 is 48 away. From 2610
// to 2790 no multiple of 1000 falls on the log axis, hence the linear steps of 20. Labels of a
// reversed axis are still listed upwards.
const tick_case kTickCases[] = {
    {"an ert axis of a factor of five: 1 to 9 of the decade where they fit",
     {true, 2000, 9500, false, "ert", false, {}}, 300, false,
     {"2000", "3000", "4000", "5000", "6000", "7000", "8000", "9000"}},
    {"the same axis shorter: 1, 2, 3 and 5", {true, 2000, 14000, false, "ert", false, {}}, 110, false,
     {"2000", "3000", "5000", "10000"}},
    {"budgets over three decades across the chart: 1, 2 and 5",
     {true, 8.9, 28900, false, "budget", false, {}}, 660, true,
     {"10", "20", "50", "100", "200", "500", "1000", "2000", "5000", "10000", "20000"}},
    {"twelve decades in little room: every other decade",
     {true, 1, 1e12, false, "distance", false, {}}, 140, false, {"1", "100", "10000", "1e6", "1e8", "1e10", "1e12"}},
    {"a rate axis from 0.691: steps of 0.05", {false, 0.691, 1.018, false, "rate", true, {}}, 150, false,
     {"0.7", "0.75", "0.8", "0.85", "0.9", "0.95", "1"}},
    {"a fraction axis: tenths", {false, -0.02, 1.03, false, "fraction", true, {}}, 290, false,
     {"0", "0.1", "0.2", "0.3", "0.4", "0.5", "0.6", "0.7", "0.8", "0.9", "1"}},
    {"a log axis narrower than two marks: linear ticks", {true, 2610, 2790, false, "ert", false, {}}, 200, false,
     {"2620", "2640", "2660", "2680", "2700", "2720", "2740", "2760", "2780"}},
    {"a parameter's own values, those that would touch the last one labelled left bare",
     {false, 0, 1, false, "M", false, {0.1, 0.12, 0.14, 0.16, 0.5, 0.9}}, 120, true, {"0.1", "0.5", "0.9"}},
    {"a reversed target axis", {true, 0.8, 125, true, "target", false, {}}, 660, true,
     {"1", "2", "3", "5", "10", "20", "30", "50", "100"}},
};
INSTANTIATE_TEST_SUITE_P(Examples, AxisTicks, testing::ValuesIn(kTickCases));

TEST(AxisTicks, LabelWholeNumbersAsDigitsAndLargeOnesShort) {
    // 99999 is still written out, while 250000 takes the short form. 999999.9 has to carry when
    // rounded, giving 1e6 and not a mantissa of 10.
    const std::pair<double, const char*> cases[] = {{1000, "1000"},   {20000, "20000"}, {99999, "99999"},
                                                   {250000, "2.5e5"}, {1e6, "1e6"},     {999999.9, "1e6"},
                                                   {0.05, "0.05"},    {2.5, "2.5"},     {0, "0"}};
    for (const auto& [v, text] : cases) EXPECT_EQ(views::tick_label(v), text) << v;
}

TEST(AxisTicks, LogAxesHaveTheMarksOfEveryDecadeBetween) {
    const std::vector<axis_tick> ticks = views::axis_ticks({true, 10, 100000, false, "", false, {}}, 660, true);
    // Four decades of nine marks and the closing 100000 make 37. Labels go to 1, 2 and 5 of each
    // decade and to the end, 4 * 3 + 1 = 13.
    EXPECT_EQ(ticks.size(), 37u) << "1 to 9 of four decades, and 100000";
    EXPECT_EQ(labels_of(ticks).size(), 13u);
}

TEST(AxisTitle, SaysWhereAValueAxisStartsWhenNotAtZero) {
    const chart_axis rate{false, 0.691, 1.018, false, "success rate", true, {}};
    // The title names the first tick, 0.7, and not the axis's low end of 0.691, as the tick is
    // what a reader sees. The fraction axis begins at -0.02 but has its first tick at 0, so it
    // needs no remark.
    EXPECT_EQ(views::axis_title(rate, views::axis_ticks(rate, 150, false)), "success rate (axis from 0.7, not 0)");
    const chart_axis fraction{false, -0.02, 1.03, false, "fraction", true, {}};
    EXPECT_EQ(views::axis_title(fraction, views::axis_ticks(fraction, 290, false)), "fraction");
    const chart_axis parameter{false, 0.45, 0.95, false, "M", false, {}};
    EXPECT_EQ(views::axis_title(parameter, {}), "M") << "a parameter's axis need not start at 0";
}

// Each curve is a group of its own in every panel, its key names it, and its points carry
// what they tell in their title; every text from a file is escaped.
TEST(SvgChart, GivesEachCurveAGroupAKeyAndPointsThatTellTheirFigures) {
    views::svg_chart chart("test-chart", 320);
    const std::size_t top = chart.add_panel({true, 1, 1000, false, "cost", false, {}},
                                            {false, 0, 1, false, "fraction", true, {}}, 84, 60, 660, 100,
                                            {true, "no success"}, false);
    const std::size_t bottom = chart.add_panel({true, 1, 1000, false, "cost", false, {}},
                                               {false, 0.5, 1, false, "rate", true, {}}, 84, 190, 660, 80);
    for (std::size_t c = 0; c < 2; ++c) {
        chart.line(top, c, {{1, 0.1}, {10, 0.5 + 0.1 * static_cast<double>(c)}, {100, 1}}, true);
        // A point takes its height in chart coordinates, so the value goes through y_of first,
        // while line and error_bar take plain values. That lets the next call place a point in the
        // strip, which has no value on the axis.
        chart.point(bottom, c, 10, chart.y_of(bottom, 0.75), "tip <" + std::to_string(c) + ">", true);
    }
    chart.point(top, 1, 100, chart.strip_y(top), "never", true, views::point_shape::open_triangle);
    // An upper end of infinity must not reach the page as a number; the search for inf at the end
    // of the test depends on this bar.
    chart.error_bar(bottom, 0, 10, 0.6, HUGE_VAL);
    chart.set_keys({"K=10 <script>", "K=20"});
    const std::string html = chart.html("A caption & more");
    // rfind with position 0 can match only at the very start, so this tests for a prefix.
    EXPECT_EQ(html.rfind("<figure class=\"chart\" id=\"test-chart\">", 0), 0u);
    // The lower panel's axis starts at 0.5, yet its title says 0.6, the first tick that gets a
    // label.
    for (const char* part :
         {"<g class=\"series\" data-s=\"0\">", "<g class=\"series\" data-s=\"1\">", "<li class=\"key\" data-s=\"0\">",
          "K=10 &lt;script&gt;</li>", "<title>tip &lt;1&gt;</title>", "<title>never</title>",
          "<figcaption>A caption &amp; more</figcaption>", ">no success</text>",
          ">rate (axis from 0.6, not 0)</text>", "class=\"break\""})
        EXPECT_NE(html.find(part), std::string::npos) << part << "\n" << html;
    EXPECT_EQ(html.find("<script"), std::string::npos);
    std::size_t groups = 0;
    for (std::size_t at = html.find("<g class=\"series\" data-s=\"1\">"); at != std::string::npos;
         at = html.find("<g class=\"series\" data-s=\"1\">", at + 1))
        ++groups;
    EXPECT_EQ(groups, 2u) << "curve 1 in both panels";
    EXPECT_EQ(html.find("nan"), std::string::npos);
    EXPECT_EQ(html.find("inf"), std::string::npos);
}

TEST(SvgChart, HoverPointsKeepTheEndsAndSpreadTheRest) {
    EXPECT_EQ(views::hover_points(3), (std::vector<std::size_t>{0, 1, 2}));
    const std::vector<std::size_t> many = views::hover_points(1000, 60);
    // front and back must not be called on an empty vector, so a wrong size has to end the test
    // here.
    ASSERT_EQ(many.size(), 60u);
    EXPECT_EQ(many.front(), 0u);
    EXPECT_EQ(many.back(), 999u);
    EXPECT_TRUE(views::hover_points(0).empty());
}

}  // namespace
