// The random streams of a sweep: the most draws one experiment can make, against whole
// experiments of the program run in-process and counted draw by draw, and seeds that
// keep every setting's experiments that far apart.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "driver/experiment.hpp"
#include "driver/params.hpp"
#include "numeric/random.hpp"
#include "support/capture_stdout.hpp"
#include "support/current_directory.hpp"
#include "support/scratch_directory.hpp"
#include "sweep/seeds.hpp"

namespace {

std::uint64_t draws = 0;
void count_draw(draw_kind, std::uint16_t) { ++draws; }

// The draws of one whole experiment, from its seed to its end.
std::uint64_t draws_of(std::int16_t K, WORKING G, std::int16_t E, WORKING M, WORKING T, std::uint32_t seed) {
    PARAMS = PARAM_REC_{};
    PARAMS.K = K;
    PARAMS.G = G;
    PARAMS.E = E;
    PARAMS.M = M;
    PARAMS.C = 0.5L;
    PARAMS.T = T;
    PARAMS.I = 1;
    const scratch_directory folder;
    const current_directory here(folder.path());
    ::setenv("GADEMO_SEEDS", std::to_string(seed).c_str(), 1);
    draws = 0;
    set_draw_observer(count_draw);
    auto s = std::make_unique<EXPERIMENT_STATE>();
    capture_stdout([&] { DEMO(*s); });
    set_draw_observer(nullptr);
    ::unsetenv("GADEMO_SEEDS");
    return draws;
}

struct DrawCase {
    const char* why;
    std::int16_t K, E;
    WORKING M, T;
};
void PrintTo(const DrawCase& c, std::ostream* os) { *os << c.why; }
const DrawCase kDrawCases[] = {
    {"every mutation and transcription fires", 10, 20, 1e-30L, 1e-30L},
    {"a lone member", 1, 3, 1e-30L, 1e-30L},
    {"a limit below one generation", 1000, 3, 1e-30L, 1e-30L},
    {"a limit that is not whole (K=30 E=100: 854 generations)", 30, 100, 1e-30L, 1e-30L},
};
class MostDraws : public testing::TestWithParam<DrawCase> {};

// A negative goal is never reached, so the experiment runs to its limit: with every
// operator firing it makes exactly the most draws there can be.
TEST_P(MostDraws, AreWhatAnExperimentWithEveryOperatorFiringMakes) {
    const DrawCase& c = GetParam();
    EXPECT_EQ(draws_of(c.K, -3.14159L, c.E, c.M, c.T, 12345), sweep::most_draws(c.K, c.E));
}
INSTANTIATE_TEST_SUITE_P(Experiments, MostDraws, testing::ValuesIn(kDrawCases));

TEST(MostDraws, BoundEveryExperimentOfTheUsualSettings) {
    for (std::uint32_t seed = 1; seed <= 20; ++seed) {
        EXPECT_LE(draws_of(10, -3.14159L, 20, 0.9L, 0.95L, seed), sweep::most_draws(10, 20)) << seed;
        EXPECT_LE(draws_of(100, 3.14159L, 100, 0.5L, 0.5L, seed), sweep::most_draws(100, 100)) << seed;
    }
    EXPECT_EQ(sweep::most_draws(10, 20), 3 * 10 + 511 * 10 * 16u);  // 512 generations, 511 bred
}

sweep::setting values(const char* K, const char* E, const char* I) {
    return {K, "3.14159", E, "0.9", "0.5", "0.95", I};
}

// The seeds of a setting's experiments, in the order of its jobs.
std::vector<std::uint32_t> seeds_of_setting(const sweep::sweep_record& r, const std::vector<sweep::setting>& settings,
                                            std::size_t setting) {
    const sweep::stream_layout l = sweep::layout_of(settings);
    std::vector<std::uint32_t> seeds;
    for (std::size_t j = 0; j < settings.size(); ++j)
        if (l.setting_of[j] == setting)
            for (const std::uint32_t seed :
                 sweep::job_seeds(r, l, j, 0, static_cast<std::uint64_t>(std::stoi(settings[j][6]))))
                seeds.push_back(seed);
    return seeds;
}

// The generator's state after `steps` steps, one at a time.
std::uint32_t stepped(std::uint32_t state, std::uint64_t steps) {
    for (std::uint64_t i = 0; i < steps; ++i) state = state * 134775813u + 1u;
    return state;
}

TEST(SweepSeeds, KeepEachSettingsExperimentsTheirMostDrawsApart) {
    // Two settings of 250 runs, each setting's runs in three jobs of 84, 83 and 83: every
    // setting spreads over the whole cycle, the other set apart within its spacing.
    std::vector<sweep::setting> settings;
    for (const char* K : {"10", "20"})
        for (const char* I : {"84", "83", "83"}) settings.push_back(values(K, "20", I));
    const sweep::sweep_record r{77, 500, sweep::seed_scheme::per_setting, false, std::nullopt, ""};
    const std::uint64_t spacing = (std::uint64_t{1} << 32) / 250;
    for (std::size_t s = 0; s < 2; ++s) {
        const std::vector<std::uint32_t> seeds = seeds_of_setting(r, settings, s);
        ASSERT_EQ(seeds.size(), 250u);
        // Each run a spacing after the one before it, the second setting half a spacing on.
        std::uint32_t expected = stepped(r.base, s * (spacing / 2));
        for (std::size_t i = 0; i < seeds.size(); ++i) {
            EXPECT_EQ(seeds[i], expected) << s << " " << i;
            expected = sweep::jump_ahead(expected, spacing);
        }
        if (s == 0) {
            EXPECT_EQ(seeds[1], stepped(r.base, spacing));
        }
    }
    EXPECT_TRUE(sweep::overlap_warnings(r, settings).empty());
}

TEST(SweepSeeds, SayWhenTheCycleCannotHoldASettingsExperimentsApart) {
    const sweep::sweep_record r{1, 100000, sweep::seed_scheme::per_setting, false, std::nullopt, ""};
    std::vector<sweep::setting> settings(1000, values("10", "20", "100"));
    const std::vector<std::string> w = sweep::overlap_warnings(r, settings);
    ASSERT_EQ(w.size(), 1u);
    EXPECT_NE(w[0].find("K=10 G=3.14159 E=20 M=0.9 C=0.5 T=0.95"), std::string::npos) << w[0];
    EXPECT_NE(w[0].find("up to 81,790 draws"), std::string::npos) << w[0];
    EXPECT_NE(w[0].find("at most 52,512 of them"), std::string::npos) << w[0];
    EXPECT_NE(w[0].find("100,000 were asked for"), std::string::npos) << w[0];
    settings.resize(10);  // 1000 runs: far apart
    EXPECT_TRUE(
        sweep::overlap_warnings({1, 1000, sweep::seed_scheme::per_setting, false, std::nullopt, ""}, settings).empty());
    // A sweep of the first scheme spreads all its experiments: 100 settings of 1000 runs
    // leave 42,949 draws between two runs of a setting, fewer than one can make.
    std::vector<sweep::setting> grid;
    for (int k = 1; k <= 100; ++k)
        for (int part = 0; part < 10; ++part)
            grid.push_back(values(k == 10 ? "10" : std::to_string(k).c_str(), "20", "100"));
    const sweep::sweep_record old{1, 100000, sweep::seed_scheme::over_sweep, false, std::nullopt, ""};
    const std::vector<std::string> old_warnings = sweep::overlap_warnings(old, grid);
    EXPECT_FALSE(old_warnings.empty());
    EXPECT_NE(old_warnings[0].find("42,949 draws apart"), std::string::npos) << old_warnings[0];
    EXPECT_TRUE(
        sweep::overlap_warnings({1, 100000, sweep::seed_scheme::per_setting, false, std::nullopt, ""}, grid).empty());
}

}  // namespace
