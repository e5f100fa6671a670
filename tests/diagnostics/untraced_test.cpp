/*
 * Runs one round of selection, breeding and reporting on a three-member population in a build
 * without traces, and checks that the capture of standard output stays empty.
 */
#include <gtest/gtest.h>

#include <memory>

#include "diagnostics/traces.hpp"
#include "driver/experiment.hpp"
#include "engine/breeding.hpp"
#include "engine/selection.hpp"
#include "numeric/random.hpp"
#include "support/capture_stdout.hpp"

namespace {

static_assert(!DEBUG, "this test checks the build without traces");

TEST(Untraced, HooksPrintNothing) {
    auto s = std::make_unique<EXPERIMENT_STATE>();
    s->K = 2;
    s->GOAL = 1.0L;
    s->MUTATION_THRESHOLD = s->TRANSCRIBE = s->CROSS2INVERS = 0.5L;
    // K is the last index, not the count: 2 gives the members 0.0, 2.0 and 4.0.
    for (int i = 0; i <= s->K; ++i) {
        s->POP[static_cast<std::size_t>(i)] = 2.0L * i;
        s->HOW_FAR[static_cast<std::size_t>(i)] = DISTANCE(*s, i);
    }
    RANDSEED = 1;
    const std::string text = capture_stdout([&] {
        GENERATE_SELECTIONIST_DISTRIBUTION(*s);
        GENERATE_NEW_POPULATION(*s);
        REPORT(*s);
    });
    EXPECT_EQ(text, "");
}

}  // namespace
