#include "numeric/real.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

namespace {

std::string hex_bytes(const BYTE_MAP_& b) {
    char text[24];
    std::snprintf(text, sizeof text, "%02X %02X %02X %02X %02X %02X", b[0], b[1], b[2], b[3], b[4], b[5]);
    return text;
}

struct StoreCase {
    const char* why;
    WORKING value;
    const char* bytes;
};
const StoreCase kStoreCases[] = {
    {"one", 1.0L, "81 00 00 00 00 00"},
    {"minus one sets only the sign", -1.0L, "81 00 00 00 00 80"},
    {"ten", 10.0L, "84 00 00 00 00 20"},
    {"1e37", 1.0E37L, "FB BB 1A C2 BD 70"},
    {"half-way rounds away from zero", 1.0L + std::ldexp(1.0L, -40), "81 01 00 00 00 00"},
    {"below the range flushes to +0", -std::ldexp(1.0L, -129), "00 00 00 00 00 00"},
};
class RealStore : public testing::TestWithParam<StoreCase> {};
TEST_P(RealStore, GivesExactBytes) { EXPECT_EQ(hex_bytes(REAL_TO_BYTES(GetParam().value)), GetParam().bytes); }
INSTANTIATE_TEST_SUITE_P(Examples, RealStore, testing::ValuesIn(kStoreCases));

}  // namespace
