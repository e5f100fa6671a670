/*
 * Google Test cases that pin the text written by two writers, one giving a row per run and one a
 * row per improvement within a run, as CSV, JSON lines or an aligned table. Fixture runs are built
 * by parsing record texts, so the parsed fields and the raw texts start out in agreement. A run is
 * passed to add with its source path and its place in a sweep, the text collects in a string
 * stream, and the test compares it whole or cuts out the fields it needs. No state is shared
 * between tests, since writers and streams are local to them.
 */
#include "views/listing.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <regex>
#include <sstream>

#include <gtest/gtest.h>

#include "reading/sweep_places.hpp"
#include "views/table.hpp"
#include "support/child_process.hpp"
#include "support/scratch_directory.hpp"

using views::format;

namespace {

// Builds one success and one miss that differ in outcome and in the missing fom. The parse results
// are dereferenced without a check, so a changed record text must still be one the parser accepts.
// Many expected strings below repeat these texts and numbers literally and have to change with
// them.
std::vector<reading::experiment> two_experiments() {
    reading::experiment reached;
    reached.parameter_text = "K:100 G:  3.14159000 E:100 M:0.900 CI:0.500 T:0.950 FOM:  21.333";
    reached.parameters = *reading::parse_parameter_text(reached.parameter_text);
    reached.outcome_text = "Achieved goal in generation     12";
    reached.outcome = *reading::parse_outcome_text(reached.outcome_text);
    reading::experiment cut = reached;
    // Clears the parsed field but leaves parameter_text whole. The second row can therefore show
    // an empty fom beside a parameter record that still ends in 21.333, which proves the column
    // comes from the parsed field and not from the text.
    cut.parameters.fom.clear();  // as when the text was cut
    cut.outcome_text = "No better than ave. random search              256";
    cut.outcome = *reading::parse_outcome_text(cut.outcome_text);
    return {reached, cut};
}

// Writes the pair of runs copies times through one writer and returns the whole output. The
// success gets a full sweep place and the miss one with an empty job and no seed, so a single call
// covers both known and unknown places.
std::string printed(format f, std::size_t copies = 1,
                    analysis::cost_unit unit = analysis::cost_unit::evaluations) {
    std::ostringstream out;
    views::experiment_writer writer(out, f, unit);
    for (std::size_t i = 0; i < copies; ++i)
        for (const auto& e : two_experiments())
            writer.add(
                e, "d/GARESULT.DAT",
                e.outcome.achieved ? reading::sweep_place{"0007", 3, 123456789u} : reading::sweep_place{"", 1, {}});
    // finish has to come before the stream is read: with no rows added it is what brings out the
    // CSV header.
    writer.finish();
    return out.str();
}

// Numbers keep the digits of their record, so 3.14159000 does not lose its zeros. The costs follow
// from K=100 and E=100: the success took 12 generations, 12 x 100 = 1200, and the miss used its
// full budget, 256 x 100 = 25600. An empty job, seed or fom leaves nothing between its commas.
TEST(PrintExperiments, CsvHasAHeaderAndCrLfLineEnds) {
    EXPECT_EQ(printed(format::csv),
              "capacity,goal,error_level,mutation,crossover,transcription,fom,achieved,generation_or_limit,"
              "parameter_record,outcome_record,job,experiment,seed,source,unit,cost,budget\r\n"
              "100,3.14159000,100,0.900,0.500,0.950,21.333,true,12,"
              "K:100 G:  3.14159000 E:100 M:0.900 CI:0.500 T:0.950 FOM:  21.333,Achieved goal in generation     12,"
              "0007,3,123456789,d/GARESULT.DAT,evaluations,1200,25600\r\n"
              "100,3.14159000,100,0.900,0.500,0.950,,false,256,"
              "K:100 G:  3.14159000 E:100 M:0.900 CI:0.500 T:0.950 FOM:  21.333,"
              "No better than ave. random search              256,,1,,d/GARESULT.DAT,evaluations,25600,25600\r\n");
    std::ostringstream empty;
    views::experiment_writer(empty, format::csv).finish();
    EXPECT_EQ(empty.str().substr(0, 9), "capacity,") << "the header also without rows";
}

// The job is quoted although it is all digits, because 0007 with its leading zeros is not a valid
// JSON number and would lose them if read as one. Goal and rates stand unquoted with their
// trailing zeros, which JSON allows.
TEST(PrintExperiments, JsonLinesHaveNumbersBooleansAndNull) {
    std::istringstream lines(printed(format::json));
    std::string first, second, rest;
    std::getline(lines, first);
    std::getline(lines, second);
    // A third read must fail, which shows there is one line per run and no header or closing line.
    EXPECT_FALSE(std::getline(lines, rest));
    EXPECT_EQ(first,
              "{\"capacity\":100,\"goal\":3.14159000,\"error_level\":100,\"mutation\":0.900,\"crossover\":0.500,"
              "\"transcription\":0.950,\"fom\":21.333,\"achieved\":true,\"generation_or_limit\":12,"
              "\"parameter_record\":\"K:100 G:  3.14159000 E:100 M:0.900 CI:0.500 T:0.950 FOM:  21.333\","
              "\"outcome_record\":\"Achieved goal in generation     12\",\"job\":\"0007\",\"experiment\":3,"
              "\"seed\":123456789,\"source\":\"d/GARESULT.DAT\",\"unit\":\"evaluations\",\"cost\":1200,"
              "\"budget\":25600}");
    EXPECT_NE(second.find("\"fom\":null,\"achieved\":false,\"generation_or_limit\":256,"), std::string::npos) << second;
    EXPECT_NE(second.find(",\"job\":null,\"experiment\":1,\"seed\":null,\"source\":"), std::string::npos) << second;
}

// A run costs what it ran, in the unit, whatever its record rounds: K=30 E=100 stops a miss
// at generation 854 (853.33, recorded as 853); a K the record lost leaves the evaluations
// unknown, and an E it lost the budget too.
TEST(PrintExperiments, GiveEachRunItsCostAndBudgetInTheUnit) {
    enum lost { nothing, capacity, error_level };
    // Writes a single run and returns just its unit, cost and budget, so the table of cases need
    // not repeat the other columns. Fields are cleared after parsing, which leaves the record text
    // complete.
    auto run = [](const std::string& parameters, lost l, const std::string& outcome, analysis::cost_unit unit,
                  format f) {
        reading::experiment e;
        e.parameter_text = parameters;
        e.parameters = *reading::parse_parameter_text(parameters);
        if (l == capacity) e.parameters.capacity.clear();  // as a hand-made file may
        if (l == error_level) e.parameters.error_level.clear();
        e.outcome_text = outcome;
        e.outcome = *reading::parse_outcome_text(outcome);
        std::ostringstream out;
        views::experiment_writer writer(out, f, unit);
        writer.add(e, "r", reading::sweep_place{});
        writer.finish();
        const std::string text = out.str();
        // In JSON the tail runs to the end of the output, so the expected strings include the
        // closing brace and the newline.
        if (f == format::json) return text.substr(text.find(",\"unit\":"));
        const std::size_t end = text.rfind("\r\n");
        std::size_t at = end;
        // Steps back over three commas from the last line end; the minus one moves past the comma
        // just found. With a tail of evaluations,210,25620 the stops are before 25620, before 210
        // and before evaluations, and the text after the last stop is returned. This relies on
        // these being the last three columns and holding no commas themselves.
        for (int i = 0; i < 3; ++i) at = text.rfind(',', at - 1);
        return text.substr(at + 1, end - at - 1);
    };
    const std::string k30 = "K:30 G:  3.14159000 E:100 M:0.900 CI:0.500 T:0.950 FOM:   1.000";
    const std::string miss = "No better than ave. random search              853";
    const std::string hit = "Achieved goal in generation      7";
    using U = analysis::cost_unit;
    // One row per rule. With K=30 the success at generation 7 costs 7 x 30 = 210, while the miss
    // costs 854 x 30 = 25620, the same as the budget. With K=1000 and E=1 the limit is 256 / 1000
    // = 0.256 generations, which still means one whole generation and so 1000 evaluations.
    struct cost_case {
        const char* why;
        std::string parameters;
        lost l;
        std::string outcome;
        U unit;
        format f;
        std::string expected;
    } cases[] = {
        {"a success: K x its generation", k30, nothing, hit, U::evaluations, format::csv, "evaluations,210,25620"},
        {"a miss: what it ran, not its record", k30, nothing, miss, U::evaluations, format::csv,
         "evaluations,25620,25620"},
        {"in generations", k30, nothing, miss, U::generations, format::csv, "generations,854,854"},
        {"a success in generations", k30, nothing, hit, U::generations, format::json,
         ",\"unit\":\"generations\",\"cost\":7,\"budget\":854}\n"},
        {"without K: no evaluations", k30, capacity, hit, U::evaluations, format::csv, "evaluations,,"},
        {"without K: null, with a note", k30, capacity, hit, U::evaluations, format::json,
         ",\"unit\":\"evaluations\",\"cost\":null,\"cost_note\":\"unknown\",\"budget\":null,"
         "\"budget_note\":\"unknown\"}\n"},
        {"without E, a success still has its generation", k30, error_level, hit, U::generations, format::csv,
         "generations,7,"},
        {"without E, a miss costs what its record says", k30, error_level, miss, U::generations, format::csv,
         "generations,853,"},
        {"E x 256 below K / 2: the record says 0, the miss ran 1", "K:1000 G:  3.14159000 E:1 M:0.900 CI:0.500 T:0.950 FOM:   "
         "1.000", nothing, "No better than ave. random search                0", U::evaluations, format::csv,
         "evaluations,1000,1000"},
    };
    for (const cost_case& c : cases)
        EXPECT_EQ(run(c.parameters, c.l, c.outcome, c.unit, c.f), c.expected) << c.why;
}

// Numbers are aligned right with two spaces between columns: 3 + 2 + 10 + 2 + 3 gives the 20
// characters compared. The missing fom appears as a question mark, and false takes five spaces
// before it, two for the gap and three to fill the width of the achieved heading.
TEST(PrintExperiments, TableAlignsColumnsAndMarksUnknownValues) {
    std::istringstream lines(printed(format::table));
    std::string header, reached, cut;
    std::getline(lines, header);
    std::getline(lines, reached);
    std::getline(lines, cut);
    EXPECT_EQ(header.substr(0, 20), "  K        goal    E");
    EXPECT_EQ(reached.substr(0, 20), "100  3.14159000  100");
    EXPECT_EQ(reached.find("Achieved goal"), cut.find("No better than")) << "the record texts line up";
    EXPECT_NE(cut.find("      ?     false"), std::string::npos) << cut;
    // The source is the last column and has no padding after it; 14 is the length of this path.
    EXPECT_EQ(cut.substr(cut.size() - 14), "d/GARESULT.DAT");
}

// 600 copies of two runs give 1200 rows, and with the header 1201 lines. The two kinds of row hold
// outcome texts of different length, so the source starts at one position only if the padding
// stays the same throughout.
TEST(PrintExperiments, TableKeepsItsColumnsPastTheFirstThousandRows) {
    std::istringstream lines(printed(format::table, 600));
    std::string line;
    std::size_t count = 0, source_column = std::string::npos;
    while (std::getline(lines, line)) {
        const std::size_t at = line.rfind("d/GARESULT.DAT");
        // The header is skipped, and the increment happens either way, so count is the line
        // number, header included, when the assertion prints it.
        if (count++ == 0) continue;
        if (source_column == std::string::npos) source_column = at;
        ASSERT_EQ(at, source_column) << "row " << count;
    }
    EXPECT_EQ(count, 1201u);
}

// The long form: a row per improvement with the run's fields on every row; one row with the
// improvement fields empty for a run without a counted line or without an improvement.
TEST(PrintLongRows, GiveARowPerImprovementAndOneForARunWithoutAny) {
    std::vector<reading::experiment> runs = two_experiments();
    reading::trajectory t;
    t.achieved = true;
    t.generation = 12;
    t.improvements = {{1, 180.5}, {3, 2.5}, {7, -0.001}};
    reading::trajectory bare = t;
    // An empty trajectory is not the same as none: this run reports trajectory true with empty
    // improvement fields, whereas the null pointer below reports false.
    bare.improvements.clear();  // the goal reached in generation 1
    for (const format f : {format::csv, format::json}) {
        std::ostringstream out;
        views::long_writer writer(out, f, analysis::cost_unit::generations);
        // Three improvements give three rows with the same run fields, and evaluations is the
        // generation times K, so generation 3 gives 3 x 100 = 300. The other two calls give one
        // row each, five in all.
        writer.add(runs[0], "d/GARESULT.DAT", reading::sweep_place{"0007", 3, 123456789u}, &t);
        writer.add(runs[1], "d/GARESULT.DAT", reading::sweep_place{"", 4, {}}, nullptr);
        writer.add(runs[0], "e/GARESULT.DAT", reading::sweep_place{"", 1, {}}, &bare);
        writer.finish();
        if (f == format::csv) {
            EXPECT_EQ(out.str(),
                      "capacity,goal,error_level,mutation,crossover,transcription,job,experiment,seed,source,"
                      "trajectory,generation,evaluations,best_distance,fom,achieved,generation_or_limit,unit,cost,"
                      "budget\r\n"
                      "100,3.14159000,100,0.900,0.500,0.950,0007,3,123456789,d/GARESULT.DAT,true,1,100,180.5,21.333,"
                      "true,12,generations,12,256\r\n"
                      "100,3.14159000,100,0.900,0.500,0.950,0007,3,123456789,d/GARESULT.DAT,true,3,300,2.5,21.333,"
                      "true,12,generations,12,256\r\n"
                      "100,3.14159000,100,0.900,0.500,0.950,0007,3,123456789,d/GARESULT.DAT,true,7,700,-0.001,"
                      "21.333,true,12,generations,12,256\r\n"
                      "100,3.14159000,100,0.900,0.500,0.950,,4,,d/GARESULT.DAT,false,,,,,false,256,generations,256,"
                      "256\r\n"
                      "100,3.14159000,100,0.900,0.500,0.950,,1,,e/GARESULT.DAT,true,,,,21.333,true,12,generations,12,"
                      "256\r\n");
        } else {
            const std::vector<std::string> lines = [&] {
                std::vector<std::string> l;
                std::istringstream in(out.str());
                for (std::string line; std::getline(in, line);) l.push_back(line);
                return l;
            }();
            // An assertion that ends the test, because the indexing below needs the lines to
            // exist. Index 3 is the run without a trajectory, after the three rows of the first
            // run.
            ASSERT_EQ(lines.size(), 5u) << out.str();
            EXPECT_EQ(lines[0],
                      "{\"capacity\":100,\"goal\":3.14159000,\"error_level\":100,\"mutation\":0.900,"
                      "\"crossover\":0.500,\"transcription\":0.950,\"job\":\"0007\",\"experiment\":3,"
                      "\"seed\":123456789,\"source\":\"d/GARESULT.DAT\",\"trajectory\":true,\"generation\":1,"
                      "\"evaluations\":100,\"best_distance\":180.5,\"fom\":21.333,\"achieved\":true,"
                      "\"generation_or_limit\":12,\"unit\":\"generations\",\"cost\":12,\"budget\":256}");
            EXPECT_NE(lines[3].find("\"job\":null,\"experiment\":4,\"seed\":null,\"source\":\"d/GARESULT.DAT\","
                                    "\"trajectory\":false,\"generation\":null,\"evaluations\":null,"
                                    "\"best_distance\":null,\"fom\":null,\"achieved\":false,"),
                      std::string::npos)
                << lines[3];
        }
    }
    std::ostringstream empty;
    views::long_writer(empty, format::csv, analysis::cost_unit::evaluations).finish();
    EXPECT_EQ(empty.str().substr(0, 9), "capacity,") << "the header also without rows";
}

// A distance as the file holds it, in the shortest text that reads back as the same double;
// one that does not fit a double is shown as CSV and JSON show such figures.
TEST(PrintLongRows, WriteDistancesThatReadBackExactly) {
    const std::vector<reading::experiment> runs = two_experiments();
    reading::trajectory t;
    t.generation = 256;
    t.improvements = {{1, 187003954.13198}, {2, 29.91501}, {3, 1e-5}, {4, std::numeric_limits<double>::infinity()},
                      {5, std::numeric_limits<double>::quiet_NaN()}};
    std::ostringstream out;
    views::long_writer writer(out, format::csv, analysis::cost_unit::evaluations);
    // finish is not called before the stream is read, so the test depends on add having already
    // written the CSV header and rows.
    writer.add(runs[1], "r", reading::sweep_place{}, &t);
    std::istringstream lines(out.str());
    std::string line;
    std::getline(lines, line);
    std::vector<std::string> distances;
    while (std::getline(lines, line)) {
        std::size_t at = 0;
        // best_distance is the fourteenth column, so thirteen commas are passed, and at ends on
        // the first character of the field. No earlier field here contains a comma.
        for (int comma = 0; comma < 13; ++comma) at = line.find(',', at) + 1;
        distances.push_back(line.substr(at, line.find(',', at) - at));
    }
    // Infinity is written as inf, while NaN becomes an empty field.
    EXPECT_EQ(distances, (std::vector<std::string>{"1.8700395413198e+08", "29.91501", "1e-05", "inf", ""}));
    // The comparison is exact on purpose, with no tolerance, as a lost digit would make a
    // different double. It stops after the three finite values, since std::stod throws on the
    // empty text of the NaN.
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(std::stod(distances[i]), t.improvements[i].percent);
}

}  // namespace
