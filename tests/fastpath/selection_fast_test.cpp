// Weights, the distribution and parent choice against the plain weighting and walk.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "driver/experiment.hpp"
#include "engine/selection.hpp"
#include "support/plain_reference.hpp"

namespace {

// Random REAL values with 40 significant bits between 2^low and 2^high.
WORKING random_real_between(std::mt19937_64& rng, int low, int high) {
    const int exponent = low + static_cast<int>(rng() % static_cast<std::uint64_t>(high - low));
    return plain::stored(plain::working(rng() | (std::uint64_t{1} << 63), exponent, false));
}

void expect_same_weight(WORKING distance) {
    const double fast = stored_raw_weight(static_cast<double>(distance));
    const WORKING slow = plain::stored_weight(distance);
    if (static_cast<WORKING>(fast) != slow)
        ADD_FAILURE() << std::hexfloat << "distance " << distance << ": " << fast << " instead of " << slow;
}

// The two shortcuts begin at 2^65 (weight 0) and end at 2^-45 (weight 1.0); the plain
// weights around them, and across the whole range, are the same.
TEST(StoredRawWeight, MatchesThePlainFormulaAroundBothShortcuts) {
    std::mt19937_64 rng(11);
    for (int i = 0; i < 300000 && !HasFailure(); ++i) {
        expect_same_weight(random_real_between(rng, 60, 70));
        expect_same_weight(random_real_between(rng, -50, -40));
    }
    // Consecutive REAL values on both sides of each boundary.
    for (WORKING edge : {0x1p65L, 0x1p-45L}) {
        WORKING below = edge, above = edge;
        for (int i = 0; i < 20000; ++i) {
            expect_same_weight(below);
            expect_same_weight(above);
            below = plain::stored(below - below * 0x1p-40L);
            above = plain::stored(above + above * 0x1p-39L);
        }
    }
}

// Where the plain weight itself turns to 0 (about 1.84e19) and to 1.0 (about 2^-41).
TEST(StoredRawWeight, MatchesThePlainFormulaWhereTheWeightTurns) {
    std::mt19937_64 rng(12);
    for (int i = 0; i < 300000 && !HasFailure(); ++i) {
        expect_same_weight(random_real_between(rng, 63, 65));
        expect_same_weight(random_real_between(rng, -43, -39));
    }
}

TEST(StoredRawWeight, MatchesThePlainFormulaOverTheWholeRange) {
    std::mt19937_64 rng(13);
    for (int i = 0; i < 400000 && !HasFailure(); ++i) expect_same_weight(random_real_between(rng, -128, 127));
    expect_same_weight(0.0L);
    expect_same_weight(0x1p-128L);
    expect_same_weight(0x1.fffffffffep126L);
}

// Remembered weights: the same distances again, in another order, and more distances
// than the memory holds so that entries are replaced.
TEST(StoredRawWeight, RemembersExactlyTheComputedWeight) {
    std::mt19937_64 rng(14);
    std::vector<WORKING> distances;
    for (int i = 0; i < 6000; ++i) distances.push_back(random_real_between(rng, -30, 62));
    for (int round = 0; round < 4 && !HasFailure(); ++round) {
        for (WORKING d : distances) expect_same_weight(d);
        std::shuffle(distances.begin(), distances.end(), rng);
        distances.resize(distances.size() / 2);
    }
}

// A population of random members around a goal: near hits, far ones, exact hits, and
// copies of the same member, as breeding leaves them; HOW_FAR evaluated the plain way.
std::unique_ptr<EXPERIMENT_STATE> random_population(std::mt19937_64& rng, int members, WORKING goal) {
    auto s = std::make_unique<EXPERIMENT_STATE>();
    s->K = static_cast<std::int16_t>(members - 1);
    s->GOAL = plain::store(goal);
    const WORKING g = plain::value_of(s->GOAL);
    for (int II = 0; II < members; ++II) {
        switch (rng() % 6) {
            case 0: s->POP[II] = plain::random_pattern(rng); break;
            case 1: s->POP[II] = s->GOAL; break;
            case 2: s->POP[II] = plain::store(g - g * std::ldexp(1.0L, -1 - static_cast<int>(rng() % 45))); break;
            case 3: s->POP[II] = s->POP[rng() % static_cast<std::uint64_t>(II + 1)]; break;
            case 4: s->POP[II] = plain::store(random_real_between(rng, 55, 70)); break;
            default: s->POP[II] = plain::store(g * static_cast<WORKING>(rng() % 1000) * 0.001L); break;
        }
    }
    // A distance beyond the format would stop the run; such members stay out.
    for (int II = 0; II < members; ++II)
        if (working_fabs(g - plain::value_of(s->POP[II])) >= 0x1p126L) s->POP[II] = s->GOAL;
    plain::evaluate(*s);
    return s;
}

int random_members(std::mt19937_64& rng) {
    switch (rng() % 4) {
        case 0: return 1 + static_cast<int>(rng() % 4);
        case 1: return 1000;
        default: return 1 + static_cast<int>(rng() % 1000);
    }
}

const WORKING kGoals[] = {-3.14L, 3.14159L, 1e-30L, 1e30L, -2.5e-20L, 123456.789L, 1.5e38L};

TEST(SelectionDistribution, MatchesThePlainWeighting) {
    std::mt19937_64 rng(15);
    int uniform = 0;
    for (int i = 0; i < 400 && !HasFailure(); ++i) {
        const auto s = random_population(rng, random_members(rng), kGoals[i % 7]);
        auto reference = std::make_unique<EXPERIMENT_STATE>(*s);
        GENERATE_SELECTIONIST_DISTRIBUTION(*s);
        plain::distribution(*reference);
        for (int II = 0; II <= s->K; ++II)
            ASSERT_EQ(s->SEL_DIST[II].bytes(), reference->SEL_DIST[II].bytes()) << "member " << II << " of " << s->K + 1;
        if (s->K > 0 && plain::value_of(reference->SEL_DIST[0]) == plain::value_of(reference->SEL_DIST[s->K])) ++uniform;
    }
    EXPECT_GT(uniform, 0) << "no population met the all-zero case";
}

// Every threshold where the walk's answer can change, and some where it cannot.
std::vector<WORKING> probes(const EXPERIMENT_STATE& s, std::mt19937_64& rng) {
    std::vector<WORKING> p = {0.0L, 1.0L, -1.0L, 2.0L, 0x1p-31L, 1.0L - 0x1p-31L, static_cast<WORKING>(NAN)};
    WORKING SO_FAR = 0.0L;
    for (int II = 0; II <= s.K; ++II) {
        SO_FAR = plain::stored(SO_FAR + plain::value_of(s.SEL_DIST[II]));
        if (s.K > 40 && II != s.K && rng() % static_cast<std::uint64_t>(s.K) >= 40) continue;  // about 40 of them
        for (WORKING q : {SO_FAR, working_nextafter(SO_FAR, 0.0L), working_nextafter(SO_FAR, 2.0L), SO_FAR + 0x1p-31L,
                          SO_FAR - 0x1p-31L})
            p.push_back(q);
    }
    for (int i = 0; i < 100; ++i) p.push_back(working_ldexp(static_cast<WORKING>(rng() % 0x80000001ull), -31));
    return p;
}

TEST(FindParent, MatchesThePlainWalk) {
    std::mt19937_64 rng(16);
    int short_of_one = 0;
    for (int i = 0; i < 200 && !HasFailure(); ++i) {
        const auto s = random_population(rng, random_members(rng), kGoals[i % 7]);
        GENERATE_SELECTIONIST_DISTRIBUTION(*s);
        for (WORKING p : probes(*s, rng)) {
            const int expected = plain::walk(*s, p);
            ASSERT_EQ(FIND_PARENT(*s, p), expected) << std::hexfloat << p << " over " << s->K + 1;
            const auto draw = static_cast<double>(p);
            if (static_cast<WORKING>(draw) == p && !std::isnan(draw)) {
                ASSERT_EQ(parent_for(s->parents, draw), expected) << draw;
            }
        }
        if (s->parents.so_far[static_cast<std::size_t>(s->K)] < 1.0) ++short_of_one;
    }
    EXPECT_GT(short_of_one, 0) << "no distribution summed short of 1";
}

}  // namespace
