/*
 * Checks how progress lines become charts: distances turn into plottable magnitudes, and curves
 * turn into a text chart, a gnuplot script or an image file. Curves come either from literal
 * points or from log text read by extract_curves. The text charts are compared character by
 * character where they are small, the scripts by the parts that matter. The image test needs
 * gnuplot and is skipped without it.
 */
#include "views/convergence_chart.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <sstream>
#include <stdexcept>

#include <gtest/gtest.h>

#include "views/gnuplot.hpp"
#include "support/scratch_directory.hpp"

using reading::convergence_curve;
using reading::extract_curves;
using reading::progress_point;

namespace {

// The result is optional: the sign is dropped and a zero gives no value, because the logarithm of
// zero does not exist. Comparing it with a number fails if it is empty.
TEST(PlottedValue, IsTheSizeOfAPercentageAboveZero) {
    EXPECT_EQ(views::plotted_value({1, -40.0}), 40.0) << "a negative goal gives negative percentages";
    EXPECT_EQ(views::plotted_value({1, 2.5}), 2.5);
    EXPECT_FALSE(views::plotted_value({1, 0.0}).has_value()) << "no place on a log scale";
}

// Makes curves straight from points, without going through the log reader. The list is taken by
// value so that each set of points can be moved into its curve; an empty set gives a curve without
// points, which the charts must cope with.
std::vector<convergence_curve> curves_of(std::vector<std::vector<progress_point>> points) {
    std::vector<convergence_curve> curves;
    for (auto& p : points) curves.push_back({std::move(p)});
    return curves;
}

// Five columns hold generations 1 to 5, and five rows span the two decades from 100% to 1%, so a
// row is half a decade and 10% falls on the middle one. Both curves have the point (3, 10%), hence
// the star. The second curve runs from generation 5 to 3, and the legend keeps that order; the
// third has no point but still gets its legend line.
TEST(DrawTextChart, PlacesEachPointByGenerationAndDecade) {
    std::ostringstream out;
    views::draw_text_chart(out, curves_of({{{1, 100.0}, {3, 10.0}}, {{5, 1.0}, {3, 10.0}}, {}}), 5, 5);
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

// Each "Maximum # of generations" line starts a new experiment, so the text gives three, of which
// the third repeats the first. It is drawn with mark 1, and falling on the first one's points does
// not count as a meeting of two experiments, so no star appears.
TEST(DrawTextChart, DrawsARepeatedExperimentWithTheMarkOfTheFirst) {
    std::ostringstream out;
    const std::string run = "Maximum # of generations = 2\nWithin 10% of goal condition in generation 1\n"
                            "Within 1% of goal condition in generation 2\n";
    views::draw_text_chart(out,
                           extract_curves(run +
                                          "Maximum # of generations = 2\nWithin 1% of goal condition in generation 1\n"
                                          "Within 10% of goal condition in generation 2\n" +
                                          run),
                           2, 2);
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

TEST(DrawTextChart, KeepsPointsAtTheEndsOfTheGenerationRange) {
    // Generations at the ends of the 64-bit range: the span does not overflow and no point falls off.
    const auto curves = extract_curves(
        "Within 1.0% of goal condition in generation -9223372036854775808\n"
        "Within 10.0% of goal condition in generation 9223372036854775807\n"
        "Within 5.0% of goal condition in generation 4611686018427387904\n");
    // Progress lines with no "Maximum" line before them still make one curve. The assertions stop
    // the test here if they fail, since the next one indexes the curve.
    ASSERT_EQ(curves.size(), 1u);
    ASSERT_EQ(curves[0].points.size(), 3u);
    std::ostringstream out;
    // The generations span 2^64 - 1, more than a signed 64-bit number holds. The third, 2^62, lies
    // three quarters of the way along, so on nine columns the points belong near columns 0, 8 and
    // 6 and cannot hide one another.
    views::draw_text_chart(out, curves, 9, 5);
    const std::string chart = out.str();
    std::istringstream lines(chart);
    std::string line;
    std::getline(lines, line);
    int marks = 0;
    // Counting starts at the frame, because the row labels to its left, such as 10%, contain the
    // digit 1 too.
    for (int r = 0; r < 5 && std::getline(lines, line); ++r)
        marks += static_cast<int>(std::count(line.begin() + static_cast<long>(line.find('|')), line.end(), '1'));
    EXPECT_EQ(marks, 3) << chart;
    EXPECT_NE(chart.find("-9223372036854775808"), std::string::npos);
}

// The answer is the reason why nothing can be drawn, and an empty string when something can. The
// reasons are told apart: no progress line, only Inf% lines, or no finite distance above zero. A
// lone -3% can be drawn, by its magnitude of 3.
TEST(NothingToPlot, SaysWhyALogCannotBePlotted) {
    EXPECT_EQ(views::nothing_to_plot(extract_curves("Maximum # of generations = 1\n")), "no progress line to plot");
    EXPECT_EQ(views::nothing_to_plot(extract_curves("Within Inf% of goal condition in generation 1\n"
                                                        "Within Inf% of goal condition in generation 2\n")),
              "every progress line reads Inf% (a goal of 0 has no percentage distance); nothing to plot");
    EXPECT_EQ(views::nothing_to_plot(extract_curves("Within 0.00000% of goal condition in generation 1\n")),
              "no progress line with a finite distance above 0% to plot");
    EXPECT_EQ(views::nothing_to_plot(extract_curves("Within -3% of goal condition in generation 1\n")), "");
}

// The Inf% line has no place on the chart, yet it counts among the three progress lines; the
// legend reports it apart as the one not drawn.
TEST(DrawTextChart, GivesTheMagnitudesOfANegativeGoalsPercentagesInTheLegend) {
    std::ostringstream out;
    views::draw_text_chart(out,
                              extract_curves("Within -40.00000% of goal condition in generation 1\n"
                                             "Within Inf% of goal condition in generation 2\n"
                                             "Within -4.00000% of goal condition in generation 3\n"),
                              4, 4);
    EXPECT_NE(out.str().find("  1  experiment 1: 3 progress lines, generations 1..3, 40% to 4% (1 at 0% or Inf%, not "
                             "on the chart)\n"),
              std::string::npos)
        << out.str();
}

// The zero of the first curve is dropped, the empty second curve gets no block, and the -3% of the
// third is written as 3. Blocks keep the number of their experiment, so $experiment3 follows
// $experiment1. From 50 down to 3 is more than a decade, which gives the log axis.
TEST(GnuplotScript, HasOneDataBlockPerCurveThatCanBeDrawn) {
    const std::string script = views::gnuplot_script(curves_of({{{1, 50.0}, {2, 0.0}}, {}, {{1, -3.0}}}));
    EXPECT_NE(script.find("set terminal png"), std::string::npos);
    EXPECT_NE(script.find("set logscale y\n"), std::string::npos);
    EXPECT_NE(script.find("$experiment1 << EOD\n1 50\nEOD\n"), std::string::npos) << script;
    EXPECT_NE(script.find("$experiment3 << EOD\n1 3\nEOD\n"), std::string::npos) << script;
    EXPECT_EQ(script.find("$experiment2"), std::string::npos) << "an experiment with no point is left out";
    EXPECT_NE(script.find("plot $experiment1 with linespoints linecolor rgb '#1f5fbf' dashtype 1 pointtype 7 "
                          "pointsize 0.6 title '1', $experiment3"),
              std::string::npos)
        << script;
    EXPECT_EQ(script.find("set output"), std::string::npos) << "the image goes to standard output";
    // When no curve has a point that can be drawn, the call throws instead of returning a script
    // with nothing to plot.
    EXPECT_THROW(views::gnuplot_script(curves_of({{{1, 0.0}}})), std::runtime_error);
}

// Thirty experiments whose distances fall from 50% to 0.5%, and one point at 10^12 %.
std::vector<convergence_curve> thirty_with_an_outlier() {
    std::vector<std::vector<progress_point>> points(30);
    // Curve c, counted from 0, is at 50 / (g * (1 + c/10)) percent in generation g: 50% for the
    // first curve at generation 1, and 50 / (20 * 3.9) = 0.641% for the last at generation 20.
    for (std::size_t c = 0; c < points.size(); ++c)
        for (int g = 1; g <= 20; ++g) points[c].push_back({g, 50.0 / (g * (1.0 + static_cast<double>(c) / 10))});
    // Indexes count from 0: this is experiment 5 at generation 3, whose distance would otherwise
    // be 50 / (3 * 1.4) = 11.9%.
    points[4][2].percent = 1e12;
    return curves_of(points);
}

TEST(GnuplotScript, KeepsTheLegendNarrowAndDrawsAFarOutlierAtTheFrame) {
    const std::string script = views::gnuplot_script(thirty_with_an_outlier());
    EXPECT_NE(script.find("set key outside right top vertical Left reverse samplen 2 title 'experiment'"),
              std::string::npos);
    EXPECT_NE(script.find("title '30'"), std::string::npos) << "numbers only in the legend";
    EXPECT_EQ(script.find("title 'experiment 1'"), std::string::npos);
    // The frame leaves a factor of 1.25 at both ends: 0.641 / 1.25 = 0.5128 below, and above it
    // 431.97 * 1.25 = 539.96, where 431.97 is a hundred times the upper quartile. An outlier is
    // drawn at 431.97, inside the frame.
    EXPECT_NE(script.find("set logscale y\nset yrange [0.51282051282051289:539.96059264059443]\n"),
              std::string::npos)
        << "from the smallest distance to two decades above the upper quartile: " << script.substr(0, 400);
    EXPECT_EQ(script.find("1e+12"), std::string::npos) << "the outlier does not set the range";
    EXPECT_TRUE(std::regex_search(script, std::regex("\\$beyond5 << EOD\n3 431\\.9\\d* 9\nEOD\n")))
        << "drawn at the top of the range, marked by a triangle: " << script.substr(script.find("$beyond"), 60);
    std::ostringstream text;
    views::draw_text_chart(text, thirty_with_an_outlier());
    EXPECT_NE(text.str().find("  1 point far beyond the others drawn on the top or bottom row\n"), std::string::npos)
        << text.str();
    // The text chart limits the outlier at the same value, rounded to 432% in the label, and puts
    // the mark of experiment 5 on that top row.
    EXPECT_NE(text.str().find("       432% |       5 "), std::string::npos) << text.str();
}

// From 9 down to 3 is a factor of three, less than a decade, so the axis is linear. Its margin is
// a twentieth of the span at each end: 6 / 20 = 0.3, which gives 2.7 to 9.3. The long digits are
// those doubles printed in full.
TEST(GnuplotScript, UsesALinearDistanceAxisWithinOneDecade) {
    const std::string script = views::gnuplot_script(curves_of({{{1, 9.0}, {2, 5.0}, {3, 3.0}}}));
    EXPECT_EQ(script.find("set logscale y"), std::string::npos);
    EXPECT_NE(script.find("set yrange [2.7000000000000002:9.3000000000000007]"), std::string::npos) << script;
}

TEST(WriteImage, DrawsThroughGnuplotAndWritesOnlyWholeImages) {
    if (!views::gnuplot_available()) GTEST_SKIP() << "gnuplot is not installed (Debian package gnuplot-nox)";
    const scratch_directory dir;
    const std::string png = dir.file("it's run.png");  // the name never enters the script
    const auto curves = curves_of({{{1, 30.0}, {2, 3.0}, {3, 0.3}}});
    views::write_image(curves, png, views::image_kind::png);
    EXPECT_TRUE(views::image_complete(read_file(png), views::image_kind::png));
    views::write_image(thirty_with_an_outlier(), dir.file("thirty.png"), views::image_kind::png);
    EXPECT_TRUE(views::image_complete(read_file(dir.path() / "thirty.png"), views::image_kind::png));
    // Images are removed once checked, so that the list of the folder's entries at the end shows
    // only the two that stay and would show a forgotten temporary file.
    std::filesystem::remove(dir.path() / "thirty.png");
    // Two decades above 1e308 is beyond the largest double, about 1.8e308, so a range worked out
    // without a limit would become infinite.
    views::write_image(curves_of({{{1, 1e308}, {2, 30.0}}}), dir.file("huge.png"), views::image_kind::png);
    EXPECT_TRUE(views::image_complete(read_file(dir.path() / "huge.png"), views::image_kind::png))
        << "a distance at the end of the double range";
    std::filesystem::remove(dir.path() / "huge.png");
    views::write_image(curves, dir.file("run.svg"), views::image_kind::svg);
    const std::string svg = read_file(dir.path() / "run.svg");
    EXPECT_TRUE(views::image_complete(svg, views::image_kind::svg));
    // Half an SVG has lost its closing tag, and the first 100 bytes of a PNG keep the signature
    // but not the end; both must be told from whole images.
    EXPECT_FALSE(views::image_complete(svg.substr(0, svg.size() / 2), views::image_kind::svg));
    EXPECT_FALSE(views::image_complete(read_file(png).substr(0, 100), views::image_kind::png));
    // The folder "missing" does not exist, so the image cannot be written; the failure must be
    // thrown, and must leave nothing behind.
    EXPECT_THROW(views::write_image(curves, dir.file("missing/run.png"), views::image_kind::png),
                 std::runtime_error);
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"it's run.png", "run.svg"})) << "no temporary file left";
}

}  // namespace
