/*
 * Checks how a captured console log is split into one curve per experiment, and how a curve that
 * repeats an earlier one is linked to it. A limit line opens a curve and the progress lines after
 * it become its points; other lines add nothing. The first two tests compare the points
 * themselves, through as_pairs(), and the last one compares only the same_as links over a large
 * generated log.
 */
#include "reading/console_log.hpp"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

using reading::convergence_curve;
using reading::extract_curves;
using reading::progress_point;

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

// Plain pairs compare and print without any help from the reader's own types.
std::vector<std::vector<std::pair<std::int64_t, double>>> as_pairs(const std::vector<convergence_curve>& curves) {
    std::vector<std::vector<std::pair<std::int64_t, double>>> out;
    for (const auto& c : curves) {
        auto& points = out.emplace_back();
        for (const progress_point& p : c.points) points.emplace_back(p.generation, p.percent);
    }
    return out;
}

// The first limit line stands behind the prompts on the same line, so it must be found in
// mid-line.
TEST(ExtractCurves, TakesTheProgressLinesOfEachExperiment) {
    const auto curves = as_pairs(extract_curves(kLog));
    const std::vector<std::vector<std::pair<std::int64_t, double>>> expected = {
        {{1, 29.91501}, {2, 1.68735}},
        {},
        {{1, -40.0}, {2, 1e36}, {3, 0.0}},
    };
    EXPECT_EQ(curves, expected);
}

// Here the first progress line has to open the curve, and the last one ends with the text.
TEST(ExtractCurves, KeepsALogThatStartsInsideAnExperimentAndHasPlainLineEnds) {
    const auto curves = as_pairs(extract_curves("Within  5.00000% of goal condition in generation 7\n"
                                                "Within  4.00000% of goal condition in generation 8"));
    const std::vector<std::vector<std::pair<std::int64_t, double>>> expected = {{{7, 5.0}, {8, 4.0}}};
    EXPECT_EQ(curves, expected);
}

// The percentages run from 1 to 7 in turn, so only seven curves differ. A repeat must name the
// first curve of its kind, not the latest one: experiments 9 and 16 both have 3% and both give 2.
// The first seven have nothing before them to repeat and hold kOwn.
TEST(ExtractCurves, FindsRepeatsAmongManyExperimentsInLinearTime) {
    std::string log;
    for (int i = 0; i < 100000; ++i)
        log += "Maximum # of generations = 9\nWithin " + std::to_string(i % 7 + 1) +
               "% of goal condition in generation 1\n";
    const auto curves = extract_curves(log);
    ASSERT_EQ(curves.size(), 100000u);
    // ASSERT stops at the first wrong link, which avoids thousands of messages.
    for (std::size_t i = 0; i < curves.size(); ++i)
        ASSERT_EQ(curves[i].same_as, i < 7 ? convergence_curve::kOwn : i % 7) << i;
}

}  // namespace
