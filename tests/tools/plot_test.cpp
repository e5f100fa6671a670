/*
 * Follows a captured console log through to its pictures: log text to curves, then curves to a
 * text chart, a gnuplot script and a PNG file. The extraction tests start from log text, while the
 * drawing tests start from curves that curves_of() builds by hand, so the two stages fail
 * separately. The chart is compared as one whole string, so each space and line end counts. The
 * PNG test runs gnuplot itself and is skipped where it is not installed.
 */
#include "garesult/plot.hpp"

#include <sstream>
#include <stdexcept>

#include <gtest/gtest.h>

#include "support/scratch_directory.hpp"

using garesult::convergence_curve;
using garesult::extract_curves;
using garesult::progress_point;

namespace {

// What `gademo | tee run.log` captures: prompts with no line end before the first
// limit line, CR LF line ends, record echoes, and an experiment that ends in generation 1.
const std::string kLog =
    "\r\n"
    "Enter carrying capacity (1 <= k <= 1000) : Enter goal value (real number) : Enter number of experiments : "
    "Maximum # of generations =  256.000\r\n"
    "Within 29.91501% of goal condition in generation 1\r\n"
    "Within  1.68735% of goal condition in generation 2\r\n"
    "K:100 G:  3.14159000 E:100 M:0.900 CI:0.500 T:0.950 FOM:  85.333\r\n"
    "Achieved goal in generation      3\r\n"
    "Maximum # of generations =  256.000\r\n"
    "K:100 G:  3.14159000 E:100 M:0.900 CI:0.500 T:0.950 FOM: 256.000\r\n"
    "Achieved goal in generation      1\r\n"
    "Maximum # of generations =  512.000\r\n"
    "Population:      Selectionist Distribution: \r\n"
    "Within -40.00000% of goal condition in generation 1\r\n"
    "Within 1.00000000000000000E+0036% of goal condition in generation 2\r\n"
    "Within  0.00000% of goal condition in generation 3\r\n"
    "Within 12.5% of goal condition in generation x\r\n"
    "Runtime error 205 at 0000:0000.\r\n";

// Pairs have an operator== and GoogleTest can print them, so one EXPECT_EQ covers a whole log. The
// reference into out is good only until the next emplace_back there.
std::vector<std::vector<std::pair<long, double>>> as_pairs(const std::vector<convergence_curve>& curves) {
    std::vector<std::vector<std::pair<long, double>>> out;
    for (const auto& c : curves) {
        auto& points = out.emplace_back();
        for (const progress_point& p : c.points) points.emplace_back(p.generation, p.percent);
    }
    return out;
}

// The three limit lines open three curves. The second has no progress line and must stay as an
// empty curve, or the third would be counted as experiment 2. The line with generation x gives no
// point.
TEST(ExtractCurves, TakesTheProgressLinesOfEachExperiment) {
    const auto curves = as_pairs(extract_curves(kLog));
    const std::vector<std::vector<std::pair<long, double>>> expected = {
        {{1, 29.91501}, {2, 1.68735}},
        {},
        {{1, -40.0}, {2, 1e36}, {3, 0.0}},
    };
    EXPECT_EQ(curves, expected);
}

// With no limit line ahead, the first progress line must open a curve itself. The last line has no
// line end and still counts.
TEST(ExtractCurves, KeepsALogThatStartsInsideAnExperimentAndHasPlainLineEnds) {
    const auto curves = as_pairs(extract_curves("Within  5.00000% of goal condition in generation 7\n"
                                                "Within  4.00000% of goal condition in generation 8"));
    const std::vector<std::vector<std::pair<long, double>>> expected = {{{7, 5.0}, {8, 4.0}}};
    EXPECT_EQ(curves, expected);
}

TEST(PlottedValue, IsTheSizeOfAPercentageAboveZero) {
    EXPECT_EQ(garesult::plotted_value({1, -40.0}), 40.0) << "a negative goal gives negative percentages";
    EXPECT_EQ(garesult::plotted_value({1, 2.5}), 2.5);
    EXPECT_FALSE(garesult::plotted_value({1, 0.0}).has_value()) << "no place on a log scale";
}

// Taken by value so that the points can be moved out. Only the points of each curve are given.
std::vector<convergence_curve> curves_of(std::vector<std::vector<progress_point>> points) {
    std::vector<convergence_curve> curves;
    for (auto& p : points) curves.push_back({std::move(p)});
    return curves;
}

// Five rows span two decades, so a row is half a decade: 100% is row 1, 10% row 3, 1% row 5. Both
// curves pass through generation 3 at 10%, hence the star. The legend gives first and last points
// in log order, not sorted, so the second reads 5..3.
TEST(DrawTextChart, PlacesEachPointByGenerationAndDecade) {
    std::ostringstream out;
    garesult::draw_text_chart(out, curves_of({{{1, 100.0}, {3, 10.0}}, {{5, 1.0}, {3, 10.0}}, {}}), 5, 5);
    EXPECT_EQ(out.str(),
              "Distance to the goal (% of the goal, log scale) per generation\n"
              "       100% |1    \n"
              "            |     \n"
              "        10% |  *  \n"
              "            |     \n"
              "         1% |    2\n"
              "            +-----\n"
              "             1   5  generation\n"
              "  1  experiment 1: 2 progress lines, generations 1..3, 100% to 10%\n"
              "  2  experiment 2: 2 progress lines, generations 5..3, 1% to 10%\n"
              "  3  experiment 3: no progress line (it ended in its first generation)\n"
              "  *  more than one experiment\n");
}

// The third curve falls on exactly the cells of the first, and these must keep the mark 1 and not
// turn into stars.
TEST(DrawTextChart, DrawsARepeatedExperimentWithTheMarkOfTheFirst) {
    std::ostringstream out;
    const std::vector<progress_point> run = {{1, 10.0}, {2, 1.0}};
    garesult::draw_text_chart(out, curves_of({run, {{1, 1.0}, {2, 10.0}}, run}), 2, 2);
    EXPECT_EQ(out.str(),
              "Distance to the goal (% of the goal, log scale) per generation\n"
              "        10% |12\n"
              "         1% |21\n"
              "            +--\n"
              "             12  generation\n"
              "  1  experiment 1: 2 progress lines, generations 1..2, 10% to 1%\n"
              "  2  experiment 2: 2 progress lines, generations 1..2, 1% to 10%\n"
              "  1  experiment 3: the same as experiment 1\n"
              "  *  more than one experiment\n");
}

TEST(GnuplotScript, HasOneDataBlockPerCurveThatCanBeDrawn) {
    // The zero at generation 2 must drop out, so the first block ends after 1 50, and -3 is
    // written as 3. Skipping the empty curve does not renumber the third.
    const std::string script = garesult::gnuplot_script(curves_of({{{1, 50.0}, {2, 0.0}}, {}, {{1, -3.0}}}));
    EXPECT_NE(script.find("set logscale y\n"), std::string::npos);
    EXPECT_NE(script.find("$experiment1 << EOD\n1 50\nEOD\n"), std::string::npos) << script;
    EXPECT_NE(script.find("$experiment3 << EOD\n1 3\nEOD\n"), std::string::npos) << script;
    EXPECT_EQ(script.find("$experiment2"), std::string::npos) << "an experiment with no point is left out";
    EXPECT_NE(script.find("plot $experiment1 with linespoints title 'experiment 1', $experiment3"),
              std::string::npos);
    EXPECT_EQ(script.find("set output"), std::string::npos) << "the image goes to standard output";
    // A zero has no place on the log scale, so no curve is left to plot.
    EXPECT_THROW(garesult::gnuplot_script(curves_of({{{1, 0.0}}})), std::runtime_error);
}

TEST(WritePng, DrawsThroughGnuplot) {
    if (!garesult::gnuplot_available()) GTEST_SKIP() << "gnuplot is not installed";
    const scratch_directory dir;
    const std::string png = dir.file("it's run.png");  // the name never enters the script
    garesult::write_png(curves_of({{{1, 30.0}, {2, 3.0}, {3, 0.3}}}), png);
    // The first eight bytes are the PNG signature, which shows that an image was written and not
    // an error text.
    EXPECT_EQ(read_file(dir.path() / "it's run.png").substr(0, 8), "\x89PNG\r\n\x1A\n");
    EXPECT_THROW(garesult::write_png(curves_of({{{1, 30.0}}}), dir.file("missing/run.png")), std::runtime_error);
}

}  // namespace
