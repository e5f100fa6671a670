#include "reading/generation_limit.hpp"

#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "numeric/real.hpp"

namespace {

TEST(GenerationLimit, IsTheFirstGenerationAtOrAboveTheProgramsLimit) {
    struct row {
        long long K, E;
        std::optional<std::uint64_t> limit;
    };
    for (const row& r : std::vector<row>{{30, 100, 854},  // 853.33: the record shows 853
                                         {10, 100, 2560},
                                         {3, 1, 86},
                                         {1000, 1, 1},     // 0.256: the record shows 0
                                         {1, 32767, 32767LL * 256},
                                         {7, -5, 1},       // a negative limit: the first generation ends it
                                         {0, 100, std::nullopt},
                                         {-3, 100, std::nullopt}})
        EXPECT_EQ(reading::generation_limit(r.K, r.E), r.limit) << "K " << r.K << " E " << r.E;
}

// The program's own arithmetic: E doubled nine times as a stored real, divided by K and by
// 2 in working precision, stored, and compared with the generation number.
TEST(GenerationLimit, AgreesWithTheProgramsArithmetic) {
    auto program_limit = [](long long K, long long E) {
        REAL limit = static_cast<WORKING>(E);
        for (int doubling = 0; doubling < 9; ++doubling) limit = static_cast<WORKING>(limit) * 2.0L;
        const REAL max_generations = static_cast<WORKING>(limit) / static_cast<WORKING>(K) / 2.0L;
        const WORKING m = max_generations;
        return m <= 1 ? std::uint64_t{1}
                      : static_cast<std::uint64_t>(std::ceil(static_cast<double>(m)));  // a REAL: exact as a double
    };
    std::vector<long long> levels;
    for (long long e = -3; e <= 1200; ++e) levels.push_back(e);
    for (long long e = 32000; e <= 32767; ++e) levels.push_back(e);
    for (long long K = 1; K <= 1000; ++K)
        for (const long long E : levels) {
            if (E == 0) continue;
            ASSERT_EQ(reading::generation_limit(K, E), program_limit(K, E)) << "K " << K << " E " << E;
        }
}

}  // namespace
