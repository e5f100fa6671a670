// Figures as CSV and JSON print them: the shortest digits that read back as the same
// double, in the standard library's general form, whole numbers included (which take a
// quicker route).
#include "views/figure.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// The reference text. Without a precision, to_chars gives the shortest digits that read back as
// the same double, at most 24 characters, so 64 are plenty. It writes no terminating zero, so the
// string ends at the returned pointer.
std::string library_text(double v) {
    char text[64];
    return std::string(text, std::to_chars(text, text + sizeof text, v, std::chars_format::general).ptr);
}

TEST(RoundTripText, IsTheLibrarysShortestFormForWholeNumbersAndOthers) {
    std::vector<double> values = {0.0, -0.0, 1.0, -1.0, 9.0, 10.0, 99999.0, 100000.0, 120000.0, 1200000.0, 12000000.0,
                                  1e15, 1e15 + 10, 25600.0, 8386048.0, 9007199254740991.0, 9007199254740992.0,
                                  9007199254740994.0, 1e16, 1e300, 0.5, 354.0, 2766.6666666666665, -2560000.0,
                                  5e-324, std::numeric_limits<double>::max()};
    for (std::uint64_t n = 0; n <= 200000; ++n) values.push_back(static_cast<double>(n));
    // The fixed seed gives the same values in each run, so a failure can be repeated.
    std::mt19937_64 rng(25);
    for (int i = 0; i < 200000; ++i) {
        // Whole numbers of every size below 2^53 and beyond, many with trailing zeros.
        const double whole = static_cast<double>(rng() >> (11 + rng() % 50));
        // Shifting 64 random bits by 11 to 60 leaves at most 53, which a double holds exactly.
        values.push_back(whole);
        values.push_back(-whole * std::pow(10.0, static_cast<double>(rng() % 8)));
        values.push_back(std::ldexp(static_cast<double>(rng() >> 11), static_cast<int>(rng() % 120) - 60));
    }
    for (const double v : values) {
        const std::string text = views::round_trip_text(v);
        ASSERT_EQ(text, library_text(v)) << v;
        double back = 0.0;
        std::from_chars(text.data(), text.data() + text.size(), back);
        // Negative zero equals zero here, so its sign is checked only by the comparison of the
        // texts.
        ASSERT_EQ(back, v) << text;
        std::string appended = "x";
        views::append_round_trip_text(appended, v);
        ASSERT_EQ(appended, "x" + text);
    }
}

TEST(CsvFigure, MarksWhatIsNotANumber) {
    EXPECT_EQ(views::csv_figure(std::numeric_limits<double>::infinity()), "inf");
    EXPECT_EQ(views::csv_figure(-std::numeric_limits<double>::infinity()), "-inf");
    EXPECT_EQ(views::csv_figure(std::numeric_limits<double>::quiet_NaN()), "");
    EXPECT_EQ(views::csv_figure(1e6), "1e+06");
    EXPECT_EQ(views::csv_figure(999999), "999999");
    // The general form takes an exponent from 1e6 on, even where plain digits would be shorter, as
    // they are for 8386048.
    EXPECT_EQ(views::csv_figure(8386048), "8.386048e+06") << "as the library writes it: it reads back";
}

}  // namespace
