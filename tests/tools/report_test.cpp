#include "garesult/report.hpp"

#include <sstream>

#include <gtest/gtest.h>

using garesult::format;

namespace {

struct QuoteCase {
    const char* why;
    std::string text, csv, json;
};

const QuoteCase kQuoteCases[] = {
    {"plain text passes", "K:100 G:  3.14", "K:100 G:  3.14", "\"K:100 G:  3.14\""},
    {"a comma is quoted in CSV", "1,5", "\"1,5\"", "\"1,5\""},
    {"quotes are doubled in CSV, escaped in JSON", "say \"hi\"", "\"say \"\"hi\"\"\"", "\"say \\\"hi\\\"\""},
    {"CR LF from a cut record stays inside the field", "T:0.9\r\n", "\"T:0.9\r\n\"", "\"T:0.9\\u000D\\u000A\""},
    {"a backslash", "a\\b", "a\\b", "\"a\\\\b\""},
    {"bytes above 127 read as Latin-1 keep JSON valid UTF-8", "\xB5", "\xB5", "\"\\u00B5\""},
};

void PrintTo(const QuoteCase& c, std::ostream* os) { *os << c.why; }

class Quoting : public testing::TestWithParam<QuoteCase> {};

TEST_P(Quoting, FollowsTheFormat) {
    const QuoteCase& c = GetParam();
    EXPECT_EQ(garesult::csv_field(c.text), c.csv) << c.why;
    EXPECT_EQ(garesult::json_string(c.text), c.json) << c.why;
}

INSTANTIATE_TEST_SUITE_P(Fields, Quoting, testing::ValuesIn(kQuoteCases));

std::vector<garesult::experiment> two_experiments() {
    garesult::experiment reached;
    reached.parameter_text = "K:100 G:  3.14159000 E:100 M:0.900 CI:0.500 T:0.950 FOM:  21.333";
    reached.parameters = *garesult::parse_parameter_text(reached.parameter_text);
    reached.outcome_text = "Achieved goal in generation     12";
    reached.outcome = *garesult::parse_outcome_text(reached.outcome_text);
    garesult::experiment cut = reached;
    cut.parameters.fom.clear();  // as when the text was cut
    cut.outcome_text = "No better than ave. random search              256";
    cut.outcome = *garesult::parse_outcome_text(cut.outcome_text);
    return {reached, cut};
}

std::string printed(format f) {
    std::ostringstream out;
    garesult::print_experiments(out, two_experiments(), f);
    return out.str();
}

TEST(PrintExperiments, CsvHasAHeaderAndCrLfLineEnds) {
    EXPECT_EQ(printed(format::csv),
              "capacity,goal,error_level,mutation,crossover,transcription,fom,achieved,generation_or_limit,"
              "parameter_record,outcome_record\r\n"
              "100,3.14159000,100,0.900,0.500,0.950,21.333,true,12,"
              "K:100 G:  3.14159000 E:100 M:0.900 CI:0.500 T:0.950 FOM:  21.333,Achieved goal in generation     12\r\n"
              "100,3.14159000,100,0.900,0.500,0.950,,false,256,"
              "K:100 G:  3.14159000 E:100 M:0.900 CI:0.500 T:0.950 FOM:  21.333,"
              "No better than ave. random search              256\r\n");
}

TEST(PrintExperiments, JsonLinesHaveNumbersBooleansAndNull) {
    std::istringstream lines(printed(format::json));
    std::string first, second, rest;
    std::getline(lines, first);
    std::getline(lines, second);
    EXPECT_FALSE(std::getline(lines, rest));
    EXPECT_EQ(first,
              "{\"capacity\":100,\"goal\":3.14159000,\"error_level\":100,\"mutation\":0.900,\"crossover\":0.500,"
              "\"transcription\":0.950,\"fom\":21.333,\"achieved\":true,\"generation_or_limit\":12,"
              "\"parameter_record\":\"K:100 G:  3.14159000 E:100 M:0.900 CI:0.500 T:0.950 FOM:  21.333\","
              "\"outcome_record\":\"Achieved goal in generation     12\"}");
    EXPECT_NE(second.find("\"fom\":null,\"achieved\":false,\"generation_or_limit\":256,"), std::string::npos) << second;
}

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
}

TEST(PrintSummaries, CsvGivesRateAndMissingFigures) {
    garesult::settings_summary some;
    some.settings = "K:100 G:  3.14159000 E:100 M:0.900 CI:0.500 T:0.950";
    some.experiments = 3;
    some.successes = 2;
    some.mean_generation = 23.5;
    some.median_generation = 23.5;
    some.mean_fom = 7.0;
    garesult::settings_summary none;
    none.settings = "K:1,5";
    none.experiments = 1;
    none.mean_fom = 1.0;
    std::ostringstream out;
    garesult::print_summaries(out, {some, none}, format::csv);
    EXPECT_EQ(out.str(),
              "experiments,successes,success_rate,mean_generation,median_generation,mean_fom,settings\r\n"
              "3,2,0.667,23.50,23.5,7.000,K:100 G:  3.14159000 E:100 M:0.900 CI:0.500 T:0.950\r\n"
              "1,0,0.000,,,1.000,\"K:1,5\"\r\n");
}

}  // namespace
