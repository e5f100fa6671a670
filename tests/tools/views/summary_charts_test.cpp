/*
 * Checks the cost distribution (ECDF) and parameter response charts, mostly by building summaries
 * from a few hand-written runs and searching the gnuplot script made from them. A run is given as
 * the generation that reached the goal, or 0 for a miss. Data blocks are cut out of the script by
 * name and compared as text, so the expected digits are those of the printed doubles. The text
 * charts and the figure's legend are checked in the same way. Tests that run gnuplot itself skip
 * where it is not installed, so the script checks carry the weight there.
 */
#include "views/report_charts.hpp"
#include "views/summary_charts.hpp"

#include <cmath>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "views/gnuplot.hpp"
#include "tools/analysis/summaries_by_hand.hpp"
#include "tools/reading/runs_by_hand.hpp"

using analysis::cost_unit;
using views::image_kind;

namespace {

std::size_t count_of(const std::string& text, const std::string& pattern) {
    // Matches are counted without overlap, and the iterator built without arguments serves as the
    // end.
    const std::regex re(pattern);
    return static_cast<std::size_t>(
        std::distance(std::sregex_iterator(text.begin(), text.end(), re), std::sregex_iterator()));
}

// Returns the lines of a named gnuplot data block, without its header and its closing EOD. An
// absent block gives an empty text, which callers have to tell from a block with nothing in it.
std::string block(const std::string& script, const std::string& name) {
    const std::size_t at = script.find(name + " << EOD\n");
    if (at == std::string::npos) return "";
    // The 8 is the length of " << EOD" with its newline. As the name must be followed by that
    // text, a search for $ecdf1 does not stop at $ecdf10.
    const std::size_t from = at + name.size() + 8;
    return script.substr(from, script.find("EOD\n", from) - from);
}

TEST(EcdfScript, EndsEachCurveAtItsBudgetAndKeepsTheNeverReachingInTheLegend) {
    const auto summaries = tools_test::summaries_of({{tools_test::setting_text(10), {5, 40, 0}},
                                                     {tools_test::setting_text(100), {2, 3}},
                                                     {tools_test::setting_text(50, "-3.14159000"), {0, 0}}});
    const std::string script = views::ecdf_script(summaries, image_kind::svg);
    // One success in three runs at 5 and another at 40 give the steps 1/3 and 2/3; the miss counts
    // in the divisor. The first cost appears twice, at 0 and at 1/3, so that the curve rises from
    // the axis, and the last point carries it level to the budget of 2560.
    EXPECT_EQ(block(script, "$ecdf1"),
              "5 0\n5 0.33333333333333331\n40 0.66666666666666663\n2560 "
              "0.66666666666666663\n");
    EXPECT_EQ(block(script, "$ecdf2"), "1.7857142857142856 0\n512 0\n") << "along 0 from the left edge to its budget";
    EXPECT_EQ(block(script, "$ecdf3"), "2 0\n2 0.5\n3 1\n256 1\n") << "not out to the largest budget of the others";
    EXPECT_NE(script.find("title 'K=50 G=-3.14159000 (never reached the goal)'"), std::string::npos) << script;
    // The room is a factor of 1.12 on each side, as suits a log axis: 2 / 1.12 is 1.7857 and 2560
    // * 1.12 is 2867.2.
    EXPECT_NE(script.find("set xrange [1.7857142857142856:2867.2000000000003]"), std::string::npos)
        << "from the first success to the largest budget, with a little room";
    EXPECT_NE(script.find("set yrange [-0.02:1.03]"), std::string::npos) << script;
    EXPECT_NE(script.find("set xlabel 'generations (log scale)"), std::string::npos);
}

TEST(EcdfScript, CountsCostInEvaluationsByDefaultAndFitsTheFractionAxis) {
    const auto summaries = tools_test::summaries_of({{tools_test::setting_text(10), {5, 0, 0, 0, 0}},
                                                     {tools_test::setting_text(20), {0, 0, 0, 0, 0, 0, 0, 0, 0, 2}}},
                                                    cost_unit::evaluations);
    const std::string script = views::ecdf_script(summaries, image_kind::svg);
    // In evaluations each cost is multiplied by K: 5 generations at K=10 become 50, and the budget
    // of 2560 generations becomes 25600.
    EXPECT_EQ(block(script, "$ecdf1"), "50 0\n50 0.20000000000000001\n25600 0.20000000000000001\n");
    EXPECT_NE(script.find("set xlabel 'evaluations (log scale)"), std::string::npos);
    // The margins scale with the largest fraction: 0.2 * -0.02 is -0.004 and 0.2 * 1.03 is 0.206.
    // The other setting reaches only 1 in 10, so it does not set the axis.
    EXPECT_NE(script.find("set yrange [-0.0040000000000000001:0.20600000000000002]"), std::string::npos)
        << "the largest fraction is 0.2: " << script;
}

// Twenty settings, one of which never reaches the goal: twenty entries in the
// legend, each drawn in a style of its own.
std::vector<analysis::setting_summary> twenty_settings() {
    std::vector<tools_test::runs_of> settings;
    for (const int k : {10, 20, 50, 100, 200})
        for (const char* m : {"0.600", "0.700", "0.800", "0.900"}) {
            // The setting's index, read before it is added, gives each one its own costs: index 0
            // succeeds at 1 and 7, index 19 at 20 and 45. The third run misses, so these curves
            // end at 2/3.
            const int n = static_cast<int>(settings.size());
            settings.push_back({tools_test::setting_text(k, "3.14159000", 100, m), {n + 1, 2 * n + 7, 0}});
        }
    // Index 7 is K=20 with M=0.900, as four values of M follow each K. Only the goal changes here,
    // so K and M stay on the grid and the legend needs G to name this one.
    settings[7].settings = tools_test::setting_text(20, "-3.14159000", 100, "0.900");
    settings[7].generations = {0, 0, 0};
    return tools_test::summaries_of(settings);
}

TEST(EcdfScript, DrawsTwentySettingsAsTwentyDistinctCurves) {
    const std::string script = views::ecdf_script(twenty_settings(), image_kind::svg);
    // The first group takes the colour and dash together, the second the title, so twenty distinct
    // values of each show that no two curves share a style or a name.
    const std::regex entry(
        "with steps linewidth 2 (linecolor rgb '#[0-9a-f]{6}' "
        "dashtype \\S+) title '([^']*)'");
    std::set<std::string> styles, titles;
    for (auto it = std::sregex_iterator(script.begin(), script.end(), entry); it != std::sregex_iterator(); ++it) {
        styles.insert((*it)[1]);
        titles.insert((*it)[2]);
    }
    EXPECT_EQ(styles.size(), 20u) << script;
    EXPECT_EQ(titles.size(), 20u) << script;
    EXPECT_EQ(titles.count("K=20 G=-3.14159000 M=0.900 (never reached the goal)"), 1u) << script;
    EXPECT_EQ(script.find("set key off"), std::string::npos);
}

// Twenty curves in text: where they meet, one mark shows, by the order the legend states,
// so every mark on the chart stands for one setting; the report draws them as SVG.
TEST(EcdfText, TellsTwentySettingsApartByTheirMarks) {
    const auto summaries = twenty_settings();
    std::ostringstream text;
    views::draw_ecdf_text(text, summaries);
    // Only the plot area may be searched for marks, since the legend below the axis line is full
    // of letters and digits. The loop further down also leaves out the first line for the same
    // reason.
    const std::string chart = text.str().substr(0, text.str().find("+---"));
    EXPECT_EQ(chart.find('*'), std::string::npos) << text.str();
    std::set<char> marks;
    for (const char c : chart.substr(chart.find('\n')))
        if (std::isalnum(static_cast<unsigned char>(c))) marks.insert(c);
    EXPECT_GE(marks.size(), 10u) << "most settings keep cells of their own\n" << text.str();
    EXPECT_NE(text.str().find("  where curves meet, the first of "), std::string::npos) << text.str();
    const std::string figure = views::ecdf_figure(summaries);
    for (std::size_t c = 0; c < 20; ++c)
        EXPECT_NE(figure.find("<li class=\"key\" data-s=\"" + std::to_string(c) + "\">"), std::string::npos) << c;
}

TEST(Charts, LeaveTheLegendOutBeyondThirtyCurves) {
    std::vector<tools_test::runs_of> settings;
    // There are 31 values of K and two of M, so 62 curves in the ECDF. Against M, parameter 3,
    // each K is a curve, which makes 31 and is just past the limit; against K, parameter 0, only
    // two remain and the legend comes back.
    for (int k = 10; k < 10 + 31; ++k)
        for (const char* m : {"0.500", "0.900"})
            settings.push_back({tools_test::setting_text(k, "3.14159000", 100, m), {k, 0}});
    const auto summaries = tools_test::summaries_of(settings);
    for (const std::string& script : {views::ecdf_script(summaries, image_kind::svg),
                                      views::response_script(summaries, 3, image_kind::svg)}) {
        EXPECT_NE(script.find("set key off\n"), std::string::npos);
        EXPECT_EQ(script.find("set key at"), std::string::npos);
    }
    EXPECT_NE(views::response_script(summaries, 0, image_kind::svg).find("set key at"), std::string::npos)
        << "two curves against K";
}

TEST(EcdfScript, DrawsTwentyDistinctCurvesThroughGnuplot) {
    if (!views::gnuplot_available()) GTEST_SKIP() << "gnuplot is not installed (Debian package gnuplot-nox)";
    const std::string svg =
        views::run_gnuplot(views::ecdf_script(twenty_settings(), image_kind::svg), image_kind::svg);
    EXPECT_NE(svg.find("K=20 G=-3.14159000 M=0.900 (never reached the goal)"), std::string::npos);
    // Titles in the drawn image are counted by their start, so other texts such as axis labels do
    // not add to the twenty.
    EXPECT_EQ(count_of(svg, "<text>K=[^<]*</text>"), 20u) << "one legend entry per setting";
}

// Whether bytes are well-formed UTF-8 (what an SVG must hold).
bool valid_utf8(const std::string& text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        // The lead byte gives the length of the character: 0xC3 gives 2. Bytes from 0x80 to 0xC1
        // give 0 and are refused, being either continuation bytes or leads that could only start
        // an overlong form.
        const std::size_t length = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
        // A character whose last bytes were cut off at the end of the text fails here, before the
        // loop below could read past it.
        if (length == 0 || i + length > text.size()) return false;
        for (std::size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
        i += length;
    }
    return true;
}

TEST(EcdfScript, QuotesLegendTextsAndCutsThemWhole) {
    // Two settings alike in every value are told apart by their texts, which a hand-made
    // record can fill with quotes, controls and characters of several bytes.
    std::vector<analysis::setting_summary> summaries(2);
    std::string long_text;
    // Each character takes two bytes, so the text is 200 bytes long and a cut at an odd byte count
    // would leave half a character.
    for (int i = 0; i < 100; ++i) long_text += "\xC3\xA9";
    const std::string texts[] = {"it's \x1B", long_text};
    for (std::size_t i = 0; i < 2; ++i) {
        // The parsed values stay empty and equal for both summaries, which forces the legend to
        // fall back on these texts.
        summaries[i].settings = texts[i];
        summaries[i].unit = cost_unit::generations;
        summaries[i].runs = summaries[i].successes = 1;
        summaries[i].generation_limit = 10;
        summaries[i].counts.successes = {{static_cast<double>(i + 2), 1}};
    }
    const std::string script = views::ecdf_script(summaries, image_kind::svg);
    // Inside gnuplot's single quotes a quote is written twice, and the control byte appears as a
    // readable escape.
    EXPECT_NE(script.find("title 'it''s \\x1B'"), std::string::npos) << script;
    EXPECT_TRUE(valid_utf8(script));
    EXPECT_NE(script.find("\xC3\xA9...'"), std::string::npos) << "cut between characters";
}

TEST(EcdfScript, TellsUnknownCostsFromNoSuccess) {
    // In evaluations a cost needs K; a record cut before it leaves the costs unknown.
    auto summaries = tools_test::summaries_of(
        {{tools_test::setting_text(10), {5, 0}}, {tools_test::setting_text(20), {0, 0}}}, cost_unit::evaluations);
    // Only the K that costs are computed with is removed. The parsed values still hold it, so the
    // legend can go on naming the curve K=10.
    summaries[0].population.reset();
    const std::string script = views::ecdf_script(summaries, image_kind::svg);
    EXPECT_NE(script.find("title 'K=10 (costs unknown)'"), std::string::npos) << script;
    EXPECT_NE(script.find("title 'K=20 (never reached the goal)'"), std::string::npos) << script;
}

TEST(ResponseScript, PutsAWideParameterOnALogAxisAndSetsErrorBarsApart) {
    const auto summaries = tools_test::summaries_of({{tools_test::setting_text(10), {5, 7}},
                                         {tools_test::setting_text(200), {3, 4}},
                                         {tools_test::setting_text(10, "3.14159000", 100, "0.500"), {9, 0}},
                                         {tools_test::setting_text(200, "3.14159000", 100, "0.500"), {2, 8}}});
    const std::string k = views::response_script(summaries, 0, image_kind::svg);
    EXPECT_NE(k.find("set logscale x\n"), std::string::npos) << "K from 10 to 200";
    EXPECT_NE(k.find("set xlabel 'K (log scale)'"), std::string::npos);
    const std::string first = block(k, "$rate1"), second = block(k, "$rate2");
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    // stod stops at the first blank, so this reads the x of each block's first row. The two curves
    // share K=10 there and are moved to either side of it; on a log axis their distance is a
    // ratio, hence the division.
    const double x1 = std::stod(first), x2 = std::stod(second);
    EXPECT_LT(x1, 10.0);
    EXPECT_GT(x2, 10.0);
    EXPECT_LT(x2 / x1, 1.2) << "apart, but near their value";
    const std::string m = views::response_script(summaries, 3, image_kind::svg);
    EXPECT_EQ(m.find("set logscale x\n"), std::string::npos) << "M from 0.5 to 0.9";
}

TEST(ResponseScript, MarksInfiniteFiguresAtTheFrameAndBreaksTheLineThere) {
    auto summaries = tools_test::summaries_of({{tools_test::setting_text(10), {5, 7}},
                                               {tools_test::setting_text(20), {0, 0}},
                                               {tools_test::setting_text(50), {3, 0}}});
    // The two cases are set by hand so that they do not depend on how the intervals are computed:
    // a setting without success has a finite lower bound only, and one with a single success has
    // no upper bound.
    summaries[1].ert_interval.low = 400.0;  // a no-success lower bound
    summaries[2].ert_interval.high = std::numeric_limits<double>::infinity();
    const std::string script = views::response_script(summaries, 0, image_kind::svg);
    const std::string ert = block(script, "$ert1");
    // A blank line in a data block makes gnuplot interrupt the line, so K=10 and K=50 are not
    // joined across a setting whose ert is infinite.
    EXPECT_NE(ert.find("\n\n"), std::string::npos) << "the line breaks at K=20: " << ert;
    EXPECT_EQ(count_of(script,
                       "set arrow \\d+ from first \\S+, first \\S+ to "
                       "first \\S+, graph 1 head"),
              2u)
        << "the no-success lower bound and the unbounded interval end at the "
           "frame: "
        << script;
    EXPECT_EQ(count_of(script, "set label \\d+ '' at first \\S+, graph 1 point"), 1u) << script;
    EXPECT_NE(script.find("title 'no run reached the goal'"), std::string::npos);
    EXPECT_EQ(script.find("e+0"), std::string::npos) << "nothing drawn at a million times the ert: " << script;
    const std::regex y("set yrange \\[(\\S+):(\\S+)\\]\n");
    std::smatch ranges;
    // The first yrange in the script belongs to the ert panel, and ranges[2] is its upper end.
    ASSERT_TRUE(std::regex_search(script, ranges, y));
    double largest = 0.0;
    for (const auto& x : summaries)
        for (const double v : {x.ert, x.ert_interval.low, x.ert_interval.high})
            if (std::isfinite(v)) largest = std::max(largest, v);
    EXPECT_DOUBLE_EQ(std::stod(ranges[2]), largest * 1.5) << "the ert axis fits the figures: " << ranges[0];
}

TEST(ResponseScript, FitsTheSuccessAxisToTheRatesShown) {
    std::vector<int> high(40, 3), low(40, 3);
    // Eight misses in 40 runs give the rate 32 / 40 = 0.8, while the other setting keeps a rate of
    // 1.
    for (int i = 0; i < 8; ++i) low[static_cast<std::size_t>(i)] = 0;
    const auto summaries =
        tools_test::summaries_of({{tools_test::setting_text(10), high}, {tools_test::setting_text(20), low}});
    const std::string script = views::response_script(summaries, 0, image_kind::svg);
    // The inner search finds the label of the success panel first, so that the range taken is the
    // one after it and not that of the ert panel. The axis spans 0.6 to 1 with 3% of that, 0.012,
    // on each side.
    const std::string rate_range = script.substr(script.find("set yrange", script.find("set ylabel 'success rate'")));
    EXPECT_EQ(rate_range.substr(0, rate_range.find('\n')), "set yrange [0.58799999999999997:1.012]")
        << "rates 0.8 and 1 with their intervals, to the tenth";
}

TEST(Charts, DrawWhenNoRunReachedTheGoal) {
    const auto summaries =
        tools_test::summaries_of({{tools_test::setting_text(100, "-3.14159000", 100, "0.500"), {0, 0, 0}},
                                  {tools_test::setting_text(100, "-3.14159000", 100, "0.900"), {0, 0, 0}}});
    std::ostringstream ecdf, response;
    views::draw_ecdf_text(ecdf, summaries);
    EXPECT_NE(ecdf.str().find("  1  M=0.500: no run reached the goal (budget 256)\n"), std::string::npos) << ecdf.str();
    views::draw_response_text(response, summaries, 3);
    EXPECT_NE(response.str().find(" no succ. |"), std::string::npos) << response.str();
    EXPECT_NE(response.str().find("M=0.900: ert inf"), std::string::npos) << response.str();
    // Skipping leaves the test at once, so the checks of the text charts have to come before this
    // line to run everywhere.
    if (!views::gnuplot_available()) GTEST_SKIP() << "gnuplot is not installed (Debian package gnuplot-nox)";
    for (const image_kind kind : {image_kind::svg, image_kind::png}) {
        EXPECT_NO_THROW(views::run_gnuplot(views::ecdf_script(summaries, kind), kind));
        EXPECT_NO_THROW(views::run_gnuplot(views::response_script(summaries, 3, kind), kind));
    }
    const std::string svg = views::run_gnuplot(views::ecdf_script(summaries, image_kind::svg), image_kind::svg);
    EXPECT_NE(svg.find("M=0.500 (never reached the goal)"), std::string::npos);
}

}  // namespace
