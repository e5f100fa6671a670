/*
 * Prints two hand-built summaries as CSV and as JSON and compares the result with the expected
 * text. One has a single success in 5000 runs, the other a single run without success, so finite,
 * infinite, unknown and unset figures all occur. A helper fills what both share, and the test then
 * sets the costs that matter. The CSV is compared whole, which pins the order of the columns as
 * well, while the JSON is searched line by line.
 */
#include "views/summary_view.hpp"

#include <cmath>
#include <sstream>

#include <gtest/gtest.h>

#include "analysis/cost.hpp"
#include "analysis/summary.hpp"
#include "numeric/real.hpp"
#include "statistics/proportion.hpp"
#include "views/figure.hpp"
#include "views/table.hpp"

using views::format;
using reading::parse_parameter_text;

namespace {

analysis::setting_summary summary_of(const std::string& settings, std::uint64_t runs, std::uint64_t successes) {
    analysis::setting_summary s;
    s.settings = settings;
    // The text is parsed with a figure of merit added, which is then cleared so that only the
    // settings remain. The result is dereferenced unchecked, so the settings given must parse.
    s.values = *reading::parse_parameter_text(settings + " FOM:   1.000");
    s.values.fom.clear();
    s.population = 100;
    s.generation_limit = 256;
    s.runs = runs;
    s.successes = successes;
    // There must be at least one run, or the rate would be 0 / 0.
    s.success_rate = static_cast<double>(successes) / static_cast<double>(runs);
    s.success_interval = statistics::wilson_interval(successes, runs);
    s.files = 1;
    s.source = "a.dat";
    return s;
}

// CSV and JSON carry every figure as the shortest text that reads back the same; JSON
// tells an infinite figure from an unknown one by a note beside the null.
TEST(PrintSummaries, GiveRoundTripFiguresAndTellInfiniteFromUnknown) {
    analysis::setting_summary some = summary_of("K:100 G:  3.14159000 E:100 M:0.900 CI:0.500 T:0.950", 5000, 1);
    some.ert = 1.0 / 3.0;
    some.ert_interval = {0.1, std::numeric_limits<double>::infinity()};
    some.cost_q1 = 15.0;
    some.cost_median = 20.0;
    some.mean_cost = 20.0;
    some.cost_q3 = 25.0;
    some.mean_fom = 7.0;
    analysis::setting_summary none = summary_of("K:10 G:  3.14159000 E:100 M:0.900 CI:0.500 T:0.950", 1, 0);
    none.unit = analysis::cost_unit::generations;
    none.ert = std::numeric_limits<double>::infinity();
    // The lower bound is not a number, which stands for unknown, and the upper one is infinite.
    // CSV shows them as an empty cell and inf; JSON writes null for both and needs the note to
    // tell them apart.
    none.ert_interval = {std::numeric_limits<double>::quiet_NaN(), none.ert};
    none.files = 2;
    none.source.clear();
    std::ostringstream csv, json;
    views::print_summaries(csv, {some, none}, format::csv);
    views::print_summaries(json, {some, none}, format::json);
    // The interval's digits come from the same formatter as the output, so the next line checks
    // separately that they read back to the same double.
    const std::string rate = views::round_trip_text(some.success_interval.low);
    EXPECT_EQ(std::stod(rate), some.success_interval.low);
    // The budget follows the unit: 100 * 256 = 25600 in evaluations for the first row, but 256 for
    // the second, which counts generations.
    EXPECT_EQ(csv.str(),
              "capacity,goal,error_level,mutation,crossover,transcription,runs,successes,success_rate,"
              "success_rate_low,success_rate_high,unit,ert,ert_low,ert_high,cost_q1,cost_median,cost_q3,mean_cost,"
              "budget,mean_fom,experiments,settings,files,source\r\n"
              "100,3.14159000,100,0.900,0.500,0.950,5000,1,0.0002," + rate + "," +
                  views::round_trip_text(some.success_interval.high) +
                  ",evaluations,0.3333333333333333,0.1,inf,15,20,25,20,25600,7,5000,"
                  "K:100 G:  3.14159000 E:100 M:0.900 CI:0.500 T:0.950,1,a.dat\r\n"
                  "10,3.14159000,100,0.900,0.500,0.950,1,0,0,0," +
                  views::round_trip_text(none.success_interval.high) +
                  ",generations,inf,,inf,,,,,256,,1,K:10 G:  3.14159000 E:100 M:0.900 CI:0.500 T:0.950,2,\r\n");
    // Each summary is a JSON object on a line of its own, in the order given.
    std::istringstream lines(json.str());
    std::string first, second;
    std::getline(lines, first);
    std::getline(lines, second);
    EXPECT_NE(first.find("\"unit\":\"evaluations\",\"ert\":0.3333333333333333,\"ert_low\":0.1,\"ert_high\":null,"
                         "\"ert_high_note\":\"infinite\",\"cost_q1\":15,"),
              std::string::npos)
        << first;
    EXPECT_NE(
        second.find("\"ert\":null,\"ert_note\":\"infinite\",\"ert_low\":null,\"ert_low_note\":\"unknown\","
                    "\"ert_high\":null,\"ert_high_note\":\"infinite\",\"cost_q1\":null,\"cost_q1_note\":\"unknown\""),
        std::string::npos)
        << second;
    EXPECT_NE(second.find("\"files\":2,\"source\":\"\"}"), std::string::npos) << second;
}

}  // namespace
