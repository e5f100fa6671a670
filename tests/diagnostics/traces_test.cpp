/*
 * Checks the trace text a DEBUG build prints: which decade a value counts under, the histogram
 * REPORT draws from a population, and the lines selection and breeding write. Most tests build a
 * state with population(), run the traced functions inside capture_stdout and compare the text
 * byte for byte, "\r\n" included. Breeding draws parents from the weights selection stores in the
 * state, so GENERATE_SELECTIONIST_DISTRIBUTION has to run before GENERATE_NEW_POPULATION. The
 * draws come from the global RANDSEED, which the tests set before each sequence they need to
 * repeat. Expected values come from literals, exact decimal expansions or the plain reference
 * breeding.
 */
#include "diagnostics/traces.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "driver/experiment.hpp"
#include "engine/breeding.hpp"
#include "engine/selection.hpp"
#include "numeric/random.hpp"
#include "support/capture_stdout.hpp"
#include "support/exact_decimal.hpp"
#include "support/plain_reference.hpp"

namespace {

static_assert(DEBUG, "these tests read the trace output");

// Rounds to a REAL and widens back, so a case can hold what a population member would hold: 1e-5L
// itself has decade -5, but its REAL lies just below and has decade -6.
WORKING stored(WORKING x) { return REAL(x); }

struct DecadeCase {
    const char* why;
    WORKING value;
    int decade;
};
void PrintTo(const DecadeCase& c, std::ostream* os) { *os << c.why; }
// A decade holds its lower power of ten and stops short of the next: 9.99 gives 0, 10 gives 1.
// Zero and 2^-128 (about 2.9e-39, exponent -39) both end at -38.
const DecadeCase kDecadeCases[] = {
    {"zero counts at the left end",             0.0L,            -38},
    {"one",                                     1.0L,              0},
    {"just below ten",                          9.99L,             0},
    {"ten",                                     10.0L,             1},
    {"the sign does not matter",               -250.0L,            2},
    {"an ordinary small value",                 1.5e-5L,          -5},
    {"1e-5 as stored lies just below 10^-5",    stored(1e-5L),    -6},
    {"1e-2 as stored lies just above 10^-2",    stored(1e-2L),    -2},
    {"1e37 as stored lies just below 10^37",    stored(1e37L),    36},
    {"the largest stored value",                stored(1.7e38L),  38},
    {"huge working values clamp at 38",         1e100L,           38},
    {"the smallest stored value clamps at -38", std::ldexp(1.0L, -128), -38},
    {"tiny working values clamp at -38",        1e-100L,         -38},
};
class DecadeOf : public testing::TestWithParam<DecadeCase> {};
TEST_P(DecadeOf, IsTheClampedDecimalExponent) { EXPECT_EQ(decade_of(GetParam().value), GetParam().decade); }
INSTANTIATE_TEST_SUITE_P(Examples, DecadeOf, testing::ValuesIn(kDecadeCases));

// Zero has no leading digit to take an exponent from, so it is answered before the expansion. The
// clamp then keeps the result within the 77 columns: 1e100 has exponent 100 and gives 38.
int reference_decade(WORKING x) {
    if (x == 0.0L) return -38;
    const int n = exact_decimal_of(x).exponent;
    return n < -38 ? -38 : (n > 38 ? 38 : n);
}

// Stored values next to every power of ten decide on which side of it they lie.
TEST(DecadeOf, AgreesWithTheExactExpansionNextToEveryPowerOfTen) {
    for (int n = -38; n <= 38; ++n) {
        REAL r = power_of_ten(n);
        for (int step = -2; step <= 2; ++step) {
            REAL neighbour = r;
            // The cast wraps modulo 256 and carries into no other byte, so 0 stepped by -1 becomes
            // 255. Such a value lies further from the power of ten, but both functions must still
            // agree on it.
            neighbour.bytes()[1] = static_cast<std::uint8_t>(neighbour.bytes()[1] + step);
            ASSERT_EQ(decade_of(neighbour), reference_decade(neighbour))
                << std::hexfloat << static_cast<WORKING>(neighbour);
        }
    }
    // The fixed seed gives the same 20000 byte patterns on every run, so a failure can be
    // repeated.
    std::mt19937_64 rng(9);
    for (int i = 0; i < 20000; ++i) {
        BYTE_MAP_ b{};
        for (auto& byte : b) byte = static_cast<std::uint8_t>(rng());
        const REAL r = REAL::from_bytes(b);
        ASSERT_EQ(decade_of(r), reference_decade(r)) << std::hexfloat << static_cast<WORKING>(r);
    }
}

const std::string kAxis = "0                                      E1                                  E38";

// A row of 77 counters, "_" everywhere but at the given decades.
std::string histogram(const std::vector<std::pair<int, char>>& marks) {
    std::string row(77, '_');
    // Decades -38..38 map to indexes 0..76, so -1 marks index 37. The index is unchecked: a decade
    // outside that range would write beyond the row.
    for (const auto& [decade, mark] : marks) row[static_cast<std::size_t>(decade + 38)] = mark;
    return row;
}

// Takes 1 to MAX_K + 1 members. The weights and the parent table keep their initial values, so a
// test that breeds must run selection first.
std::unique_ptr<EXPERIMENT_STATE> population(const std::vector<WORKING>& members) {
    auto s = std::make_unique<EXPERIMENT_STATE>();
    s->K = static_cast<std::int16_t>(members.size() - 1);
    s->GOAL = 0.0L;
    s->MUTATION_THRESHOLD = 1.0L;
    s->TRANSCRIBE = 1.0L;
    s->CROSS2INVERS = 1.0L;
    for (std::size_t i = 0; i < members.size(); ++i) {
        s->POP[i] = members[i];
        // GOAL and POP[i] must be set by now, since DISTANCE gets nothing but the state and the
        // index.
        s->HOW_FAR[i] = DISTANCE(*s, static_cast<int>(i));
    }
    return s;
}

// The axis line as REPORT prints it: 78 characters, "0" in column 1, "E1" in columns
// 40-41 and "E38" in columns 76-78, blanks between them.
TEST(Report, AxisLabelsSitInTheirColumns) {
    const std::string text = capture_stdout([] { REPORT(*population({1.0L})); });
    // The histogram row comes first, so the axis starts after the first line end.
    const std::size_t start = text.find("\r\n") + 2;
    const std::string axis = text.substr(start, text.find("\r\n", start) - start);
    ASSERT_EQ(axis.size(), 78u) << axis;
    // The offsets count from 0 and the columns from 1: offset 39 is column 40, and offset 75
    // starts the three characters that end in column 78.
    std::string labels(78, ' ');
    labels.replace(0, 1, "0");
    labels.replace(39, 2, "E1");
    labels.replace(75, 3, "E38");
    EXPECT_EQ(axis, labels);
}

struct ReportCase {
    const char* why;
    std::vector<WORKING> members;
    std::string row;
};
void PrintTo(const ReportCase& c, std::ostream* os) { *os << c.why; }
const ReportCase kReportCases[] = {
    {"two members in one decade", {0.25L, 0.25L}, histogram({{-1, '2'}})},
    {"zero and the tiniest both count at the left end", {0.0L, std::ldexp(1.0L, -128)}, histogram({{-38, '2'}})},
    {"above nine the counter shows ^", std::vector<WORKING>(10, -7.0L), histogram({{0, '^'}})},
    {"nine still shows as a digit", std::vector<WORKING>(9, 5.0L), histogram({{0, '9'}})},
    {"each decade its own column", {1.5e-3L, 2e5L, 1.5e37L}, histogram({{-3, '1'}, {5, '1'}, {37, '1'}})},
};
class Report : public testing::TestWithParam<ReportCase> {};
TEST_P(Report, PrintsTheHistogramRowAndTheAxis) {
    const auto s = population(GetParam().members);
    EXPECT_EQ(capture_stdout([&] { REPORT(*s); }), GetParam().row + "\r\n" + kAxis + "\r\n\r\n") << GetParam().why;
}
INSTANTIATE_TEST_SUITE_P(Examples, Report, testing::ValuesIn(kReportCases));

// One whole generation: a near member and one so far away that it weighs 0, so both
// parents of every slot are the near one, and with every operator off the child is too.
TEST(Traces, OfOneSmallGeneration) {
    // 2^66 is 73786976294838206464; the expected text has it rounded to 18 significant digits and
    // filled up with zeros.
    const auto s = population({0.25L, -std::ldexp(1.0L, 66)});
    RANDSEED = 1;
    const std::string text = capture_stdout([&] {
        GENERATE_SELECTIONIST_DISTRIBUTION(*s);
        GENERATE_NEW_POPULATION(*s);
        // Runs last, so it counts the new generation: two members at decade -1 and none at 19,
        // where 2^66 would stand.
        REPORT(*s);
    });
    EXPECT_EQ(text,
              "Population:      Selectionist Distribution: \r\n"
              "    0.250000         1.000000\r\n"
              "-73786976294838206500.000000         0.000000\r\n"
              "\r\n"
              " 0.25000 x  0.25000 =  0.25000\r\n"
              " 0.25000 x  0.25000 =  0.25000\r\n"
              "\r\n" +
                  histogram({{-1, '2'}}) + "\r\n" + kAxis + "\r\n\r\n");
}

// Two distinct parents, in the order drawn, and their child, as the plain breeding has them.
TEST(Traces, BreedingLineIsFirstParentTimesSecondEqualsChild) {
    auto s = population({1.5L, -3.0L});
    capture_stdout([&] { GENERATE_SELECTIONIST_DISTRIBUTION(*s); });
    std::uint32_t seed = 0;
    // Looks for a seed whose first two draws pick member 0 and then member 1, so that a swap of
    // the parents would show in the line.
    for (;; ++seed) {
        RANDSEED = seed;
        const int P1 = plain::walk(*s, RANDOM_REAL());
        if (P1 == 0 && plain::walk(*s, RANDOM_REAL()) == 1) break;
    }
    const POPULATION_ old = s->POP;
    // The search has used up draws, so the seed is set back here, and again before the real
    // breeding, to make both start from the same draw.
    RANDSEED = seed;
    std::string expected;
    for (int II = 0; II <= s->K; ++II) {
        // Each parent is drawn in its own statement: as arguments of one call their order of
        // evaluation would be unspecified, and the parents could change places.
        const REAL& PR1 = old[static_cast<std::size_t>(plain::walk(*s, RANDOM_REAL()))];
        const REAL& PR2 = old[static_cast<std::size_t>(plain::walk(*s, RANDOM_REAL()))];
        const REAL child = plain::offspring(*s, PR1, PR2);
        expected += plain::real_text(PR1, 8, 5) + " x " + plain::real_text(PR2, 8, 5) + " = " +
                    plain::real_text(child, 8, 5) + "\r\n";
    }
    expected += "\r\n";
    RANDSEED = seed;
    const std::string text = capture_stdout([&] { GENERATE_NEW_POPULATION(*s); });
    EXPECT_EQ(text.substr(0, 22), " 1.50000 x -3.00000 = ");
    EXPECT_EQ(text, expected);
}

}  // namespace
