/*
 * Checks how records of single experiments become one summary per setting, and the statistics used
 * on the way. The Summary tests build records with make_experiment, add them to a summary_builder
 * with the index of their source file, and then call finish, which groups them by settings, sorts
 * the groups and prices them in evaluations or generations. Limits, quantiles and intervals are
 * also tested alone, against hand-derived numbers, scipy's figures or the program's own
 * arithmetic. The printing test passes the builder by and fills its summaries by hand, so that it
 * can place infinite and unknown figures where it wants them.
 */
#include "garesult/summary.hpp"

#include <cmath>
#include <sstream>

#include <gtest/gtest.h>

#include "garesult/charts.hpp"
#include "garesult/cost.hpp"
#include "garesult/report.hpp"
#include "numeric/real.hpp"

using garesult::experiment;
using garesult::format;
using garesult::parse_parameter_text;

namespace {

// The parameters are parsed from the very text that is stored, so the two cannot disagree. The
// settings must parse, because the result is dereferenced without a test.
experiment make_experiment(const std::string& settings, const std::string& fom, bool achieved,
                           const std::string& generation) {
    experiment e;
    e.parameter_text = settings + " FOM:" + fom;
    e.parameters = *parse_parameter_text(e.parameter_text);
    e.outcome = {achieved, generation};
    return e;
}

// The limit in generations is 256 x E / K: 25600 / 100 = 256 for kA and 5120 / 10 = 512 for kB.
// Changing K or E here changes what a miss costs in the tests below.
const std::string kA = "K:100 G:  3.14159000 E:100 M:0.900 CI:0.500 T:0.950";
const std::string kB = "K:10 G: -2.50000000 E:20 M:0.900 CI:0.500 T:0.950";

TEST(WilsonInterval, MatchesHandDerivedValues) {
    // At 95 % the squared normal quantile z² is 3.8415. Three of four give the centre (0.75 +
    // 3.8415 / 8) / (1 + 3.8415 / 4) = 0.6275 and a half width of 0.3269, hence 0.3006 to 0.9544.
    const garesult::interval three_of_four = garesult::wilson_interval(3, 4);
    EXPECT_NEAR(three_of_four.low, 0.30064, 5e-5);
    EXPECT_NEAR(three_of_four.high, 0.95440, 5e-5);
    // Without a success the upper bound comes down to z² / (n + z²) = 3.8415 / 13.8415 = 0.27754,
    // and ten of ten mirror it: 1 - 0.27754 = 0.72246. The outer ends are compared exactly, so
    // rounding must not leave them slightly off 0 or 1.
    const garesult::interval none = garesult::wilson_interval(0, 10);
    EXPECT_EQ(none.low, 0.0);
    EXPECT_NEAR(none.high, 0.27754, 5e-5);
    const garesult::interval all = garesult::wilson_interval(10, 10);
    EXPECT_NEAR(all.low, 0.72246, 5e-5);
    EXPECT_EQ(all.high, 1.0);
}

TEST(GenerationLimit, IsTheFirstGenerationAtOrAboveTheProgramsLimit) {
    struct row {
        long long K, E;
        std::optional<std::uint64_t> limit;
    };
    // The limit is 256 x E / K rounded up, and at least 1: K 3 with E 1 gives 85.33, so 86. A K of
    // zero or below has no limit, which nullopt tells apart from a limit of 1.
    for (const row& r : std::vector<row>{{30, 100, 854},  // 853.33: the record shows 853
                                         {10, 100, 2560},
                                         {3, 1, 86},
                                         {1000, 1, 1},     // 0.256: the record shows 0
                                         {1, 32767, 32767LL * 256},
                                         {7, -5, 1},       // a negative limit: the first generation ends it
                                         {0, 100, std::nullopt},
                                         {-3, 100, std::nullopt}})
        EXPECT_EQ(garesult::generation_limit(r.K, r.E), r.limit) << "K " << r.K << " E " << r.E;
}

// The program's own arithmetic: E doubled nine times as a stored real, divided by K and by
// 2 in working precision, stored, and compared with the generation number.
TEST(GenerationLimit, AgreesWithTheProgramsArithmetic) {
    // Nine doublings and one halving make the factor 512 / 2 = 256. The steps are kept apart
    // because each store into a REAL may round, and a quotient rounded across a whole number would
    // change the ceiling. Testing m <= 1 first also keeps negative limits away from the cast to an
    // unsigned type.
    auto program_limit = [](long long K, long long E) {
        REAL limit = static_cast<WORKING>(E);
        for (int doubling = 0; doubling < 9; ++doubling) limit = static_cast<WORKING>(limit) * 2.0L;
        const REAL max_generations = static_cast<WORKING>(limit) / static_cast<WORKING>(K) / 2.0L;
        const WORKING m = max_generations;
        return m <= 1 ? std::uint64_t{1} : static_cast<std::uint64_t>(std::ceil(static_cast<double>(m)));  // a REAL: exact as a double
    };
    // Small levels, a few negative ones and the top of the range up to 32767 are paired with every
    // K from 1 to 1000, nearly two million pairs. That is why the loop asserts: the first mismatch
    // ends the test instead of flooding the log.
    std::vector<long long> levels;
    for (long long e = -3; e <= 1200; ++e) levels.push_back(e);
    for (long long e = 32000; e <= 32767; ++e) levels.push_back(e);
    for (long long K = 1; K <= 1000; ++K)
        for (const long long E : levels) {
            if (E == 0) continue;
            ASSERT_EQ(garesult::generation_limit(K, E), program_limit(K, E)) << "K " << K << " E " << E;
        }
}

TEST(Summary, CountsCostsInEvaluationsOrGenerationsAndMissesAtWhatTheyRan) {
    const std::string k30 = "K:30 G:  3.14159000 E:100 M:0.900 CI:0.500 T:0.950";
    for (const auto unit : {garesult::cost_unit::evaluations, garesult::cost_unit::generations}) {
        garesult::summary_builder builder;
        // The miss is recorded at generation 853, while the limit for K 30 and E 100 is 854. The
        // summary has to charge the limit, not the recorded number.
        builder.add(make_experiment(k30, "   1.000", false, "853"), 0);
        builder.add(make_experiment(k30, "   8.533", true, "100"), 0);
        const auto s = builder.finish({"a.dat"}, unit);
        ASSERT_EQ(s.size(), 1u);
        // A generation costs K evaluations, so the same runs cost 30 times as much in the other
        // unit.
        const double scale = unit == garesult::cost_unit::evaluations ? 30.0 : 1.0;
        EXPECT_EQ(s[0].unit, unit);
        EXPECT_EQ(s[0].population, 30u);
        EXPECT_EQ(s[0].generation_limit, 854u);
        // The ert is the cost of all runs over the number of successes, here one: 954 generations,
        // or 28620 evaluations.
        EXPECT_DOUBLE_EQ(s[0].ert, (854.0 + 100.0) * scale);
        // The median is taken over the successes alone; with the miss included it would be 477
        // generations.
        EXPECT_DOUBLE_EQ(*s[0].cost_median, 100.0 * scale);
        EXPECT_DOUBLE_EQ(garesult::budget(s[0], unit), 854.0 * scale);
        EXPECT_DOUBLE_EQ(garesult::run_cost(s[0], 7.0, unit), 7.0 * scale);
        EXPECT_EQ(s[0].counts.misses.begin()->first, 854.0) << "counts stay in generations";
        EXPECT_GT(s[0].ert_interval.high, s[0].ert);
    }
}

TEST(Quantile, InterpolatesBetweenOrderStatistics) {
    // The position is q x (n - 1), counted from 0: a quarter of 3 is 0.75, so the result lies
    // three quarters of the way from 10 to 20. At q = 1 the position is the last element, and
    // there is no next one to read.
    const std::vector<double> v = {10, 20, 30, 40};
    EXPECT_DOUBLE_EQ(garesult::quantile(v, 0.25), 17.5);
    EXPECT_DOUBLE_EQ(garesult::quantile(v, 0.5), 25.0);
    EXPECT_DOUBLE_EQ(garesult::quantile(v, 1.0), 40.0);
    // Position 1.5 falls between two infinities, where the plain formula would compute infinity
    // minus infinity, a NaN.
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(garesult::quantile({1.0, inf, inf}, 0.75), inf) << "no NaN between infinities";
}

TEST(Summary, GivesErtIntervalsAndQuartilesOfAHandDerivedSetting) {
    // Generations 10, 20 and 30 reached and one miss at limit 256.
    garesult::summary_builder builder;
    // The last argument is an index into the names given to finish: the first two runs come from
    // a.dat, the other two from b.dat.
    builder.add(make_experiment(kA, "  25.600", true, "10"), 0);
    builder.add(make_experiment(kA, "   1.000", false, "256"), 0);
    builder.add(make_experiment(kA, "  12.800", true, "20"), 1);
    builder.add(make_experiment(kA, "   8.533", true, "30"), 1);
    const std::vector<garesult::setting_summary> s =
        builder.finish({"a.dat", "b.dat"}, garesult::cost_unit::generations);
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].settings, kA);
    EXPECT_EQ(s[0].runs, 4u);
    EXPECT_EQ(s[0].successes, 3u);
    EXPECT_DOUBLE_EQ(s[0].success_rate, 0.75);
    EXPECT_NEAR(s[0].success_interval.low, 0.3006, 5e-5);
    EXPECT_NEAR(s[0].success_interval.high, 0.9544, 5e-5);
    // All four runs are paid for by three successes: (10 + 20 + 30 + 256) / 3 = 105.33.
    EXPECT_DOUBLE_EQ(s[0].ert, 316.0 / 3.0);
    // The cost quartiles and the mean cost leave the miss out. For 10, 20 and 30 the lower
    // quartile is at position 0.5, hence 15.
    EXPECT_DOUBLE_EQ(*s[0].cost_q1, 15.0);
    EXPECT_DOUBLE_EQ(*s[0].cost_median, 20.0);
    EXPECT_DOUBLE_EQ(*s[0].cost_q3, 25.0);
    EXPECT_DOUBLE_EQ(*s[0].mean_cost, 20.0);
    // Unlike the costs, the mean FOM covers the miss as well, so it divides by 4.
    EXPECT_NEAR(*s[0].mean_fom, (25.6 + 1.0 + 12.8 + 8.533) / 4, 1e-12);
    EXPECT_EQ(s[0].files, 2u);
    EXPECT_EQ(s[0].source, "") << "runs from two files";
    EXPECT_DOUBLE_EQ(s[0].ert_interval.low, garesult::ert_interval(s[0].counts, 256.0).low);
    EXPECT_DOUBLE_EQ(s[0].ert_interval.high, garesult::ert_interval(s[0].counts, 256.0).high);
}

// The level is fixed at 95 % two-sided; only the degrees of freedom vary. The values for 1999 and
// 2000 differ by about 6e-7, far more than the tolerance of 2e-9, so mistaking one for the other
// fails.
TEST(StudentT, MatchesScipy) {
    // scipy.stats.t.ppf(0.975, nu)
    const std::pair<std::uint64_t, double> points[] = {
        {1, 12.706204736432095}, {2, 4.302652729911275},    {3, 3.182446305284263},
        {5, 2.5705818366147395}, {30, 2.0422724563012373},  {1999, 1.9611514201705613},
        {2000, 1.9611508260994375}, {1000000, 1.9599663568141066}};
    for (const auto& [nu, t] : points) EXPECT_NEAR(garesult::student_t_quantile(nu), t, 1e-9 * t) << nu;
}

// Figures of an independent implementation (numpy and scipy, the same construction).
TEST(ErtInterval, MatchesAnIndependentImplementationAndIsNeverEmptyOrOfZeroWidth) {
    struct row {
        const char* what;
        garesult::figure_counts successes, misses;
        double low, high;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // Counts are pairs of a figure and how often it occurred. Tied runs and a single run have no
    // spread of their own, yet their intervals must stay wide: 44 seen once gives about 2 to 1049.
    const row rows[] = {
        {"three successes and a miss", {{10, 1}, {20, 1}, {30, 1}}, {{256, 1}}, 29.799079538199862, 616.1159701967888},
        {"no success: a finite lower bound", {}, {{256, 4}}, 267.5653981460539, inf},
        {"twelve tied runs", {{44, 12}}, {}, 32.620115815926795, 143.31671913071534},
        {"one run", {{44, 1}}, {}, 2.075000000000003, 1048.9014476891098},
    };
    for (const row& r : rows) {
        const garesult::interval i = garesult::ert_interval({r.successes, r.misses}, 256.0);
        EXPECT_NEAR(i.low, r.low, 1e-9 * r.low) << r.what;
        // An infinite bound needs its own branch, since EXPECT_NEAR would subtract infinity from
        // infinity and compare a NaN.
        if (std::isinf(r.high)) EXPECT_TRUE(std::isinf(i.high)) << r.what;
        else EXPECT_NEAR(i.high, r.high, 1e-9 * r.high) << r.what;
    }
    // Millions of runs: as quick as a few, and close around the ert.
    const garesult::interval large = garesult::ert_interval({{{10, 1'500'000}, {11, 1'500'000}}, {{100, 500'000}}}, 100);
    // This is 81.5 million over 3 million successes, about 27.17. The 3.5 million runs are held in
    // three distinct figures, so the work need not grow with the number of runs.
    const double ert = (10.0 * 1'500'000 + 11.0 * 1'500'000 + 100.0 * 500'000) / 3'000'000;
    EXPECT_LT(large.low, ert);
    EXPECT_GT(large.high, ert);
    EXPECT_NEAR(large.low, ert, 0.05);
    EXPECT_NEAR(large.high, ert, 0.05);
}

TEST(Summary, SortsSettingsByTheirValuesAndGivesNoErtWithoutASuccess) {
    garesult::summary_builder builder;
    // It differs from kA in E alone, so the order of these two shows that E decides when K and G
    // are equal.
    const std::string k100_e20 = "K:100 G:  3.14159000 E:20 M:0.900 CI:0.500 T:0.950";
    const std::string k9 = "K:9 G:  3.14159000 E:100 M:0.900 CI:0.500 T:0.950";
    // The records are added out of order, with the setting expected last coming first, so finish
    // must sort them to pass.
    builder.add(make_experiment(kA, "   1.000", false, "256"), 0);
    builder.add(make_experiment(kB, "   1.000", true, "4"), 0);
    builder.add(make_experiment(k100_e20, "   1.000", true, "4"), 0);
    builder.add(make_experiment(k9, "   1.000", true, "4"), 0);
    const auto s = builder.finish({"a.dat"});
    ASSERT_EQ(s.size(), 4u);
    EXPECT_EQ(s[0].settings, k9) << "9 before 10 and 100: numbers, not texts";
    EXPECT_EQ(s[1].settings, kB);
    EXPECT_EQ(s[2].settings, k100_e20);
    EXPECT_EQ(s[3].settings, kA);
    EXPECT_TRUE(std::isinf(s[3].ert));
    EXPECT_TRUE(std::isfinite(s[3].ert_interval.low)) << "the runs bound the ert from below";
    EXPECT_GT(s[3].ert_interval.low, 0.0);
    EXPECT_TRUE(std::isinf(s[3].ert_interval.high));
    EXPECT_FALSE(s[3].cost_median.has_value());
    EXPECT_EQ(s[3].source, "a.dat");
}

// Makes a summary without the builder. The number of runs must not be zero, since the rate divides
// by it. Population and limit are fixed at 100 and 256 whatever the settings say, and costs and
// erts are left to the caller.
garesult::setting_summary summary_of(const std::string& settings, std::uint64_t runs, std::uint64_t successes) {
    garesult::setting_summary s;
    s.settings = settings;
    s.values = *garesult::parse_parameter_text(settings + " FOM:   1.000");
    // The FOM was added only to give the parser a full text; a summary belongs to no single run,
    // so it is cleared again.
    s.values.fom.clear();
    s.population = 100;
    s.generation_limit = 256;
    s.runs = runs;
    s.successes = successes;
    s.success_rate = static_cast<double>(successes) / static_cast<double>(runs);
    s.success_interval = garesult::wilson_interval(successes, runs);
    s.files = 1;
    s.source = "a.dat";
    return s;
}

// CSV and JSON carry every figure as the shortest text that reads back the same; JSON
// tells an infinite figure from an unknown one by a note beside the null.
TEST(PrintSummaries, GiveRoundTripFiguresAndTellInfiniteFromUnknown) {
    // Its unit is left at the default, evaluations, so the budget printed below is 256 x 100 =
    // 25600; the other summary is in generations and prints 256.
    garesult::setting_summary some = summary_of("K:100 G:  3.14159000 E:100 M:0.900 CI:0.500 T:0.950", 5000, 1);
    some.ert = 1.0 / 3.0;
    some.ert_interval = {0.1, std::numeric_limits<double>::infinity()};
    some.cost_q1 = 15.0;
    some.cost_median = 20.0;
    some.mean_cost = 20.0;
    some.cost_q3 = 25.0;
    some.mean_fom = 7.0;
    garesult::setting_summary none = summary_of("K:10 G:  3.14159000 E:100 M:0.900 CI:0.500 T:0.950", 1, 0);
    none.unit = garesult::cost_unit::generations;
    none.ert = std::numeric_limits<double>::infinity();
    // One summary holds both an unknown and an infinite bound, so a printer that treats them alike
    // is caught.
    none.ert_interval = {std::numeric_limits<double>::quiet_NaN(), none.ert};
    none.files = 2;
    none.source.clear();
    std::ostringstream csv, json;
    garesult::print_summaries(csv, {some, none}, format::csv);
    garesult::print_summaries(json, {some, none}, format::json);
    // The expected text is built with the printer's own formatting, so the next line first proves
    // that this text reads back to the same number.
    const std::string rate = garesult::round_trip_text(some.success_interval.low);
    EXPECT_EQ(std::stod(rate), some.success_interval.low);
    // In CSV an infinite figure is the word inf, while a NaN and an absent optional are both empty
    // fields. The final empty field is the source of runs from two files.
    EXPECT_EQ(csv.str(),
              "capacity,goal,error_level,mutation,crossover,transcription,runs,successes,success_rate,"
              "success_rate_low,success_rate_high,unit,ert,ert_low,ert_high,cost_q1,cost_median,cost_q3,mean_cost,"
              "budget,mean_fom,experiments,settings,files,source\r\n"
              "100,3.14159000,100,0.900,0.500,0.950,5000,1,0.0002," + rate + "," +
                  garesult::round_trip_text(some.success_interval.high) +
                  ",evaluations,0.3333333333333333,0.1,inf,15,20,25,20,25600,7,5000,"
                  "K:100 G:  3.14159000 E:100 M:0.900 CI:0.500 T:0.950,1,a.dat\r\n"
                  "10,3.14159000,100,0.900,0.500,0.950,1,0,0,0," +
                  garesult::round_trip_text(none.success_interval.high) +
                  ",generations,inf,,inf,,,,,256,,1,K:10 G:  3.14159000 E:100 M:0.900 CI:0.500 T:0.950,2,\r\n");
    // Each summary is one JSON object on a line of its own, in the order given.
    std::istringstream lines(json.str());
    std::string first, second;
    std::getline(lines, first);
    std::getline(lines, second);
    EXPECT_NE(first.find("\"unit\":\"evaluations\",\"ert\":0.3333333333333333,\"ert_low\":0.1,\"ert_high\":null,"
                         "\"ert_high_note\":\"infinite\",\"cost_q1\":15,"),
              std::string::npos)
        << first;
    // JSON has no number for infinity or NaN, so both become null and the note alone tells them
    // apart. Finite figures carry no note, as the first line shows.
    EXPECT_NE(second.find("\"ert\":null,\"ert_note\":\"infinite\",\"ert_low\":null,\"ert_low_note\":\"unknown\","
                          "\"ert_high\":null,\"ert_high_note\":\"infinite\",\"cost_q1\":null,\"cost_q1_note\":\"unknown\""),
              std::string::npos)
        << second;
    EXPECT_NE(second.find("\"files\":2,\"source\":\"\"}"), std::string::npos) << second;
}

}  // namespace
