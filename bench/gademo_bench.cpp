// Speed of the program's hot paths: the stored real, number text, the selection
// weights, parent choice, breeding, whole generations and the progress line.
//
// Every benchmark works on a population that has already evolved for a while from a
// fixed seed, so the distances, weights and parents are those of a real run.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <iostream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "console/console.hpp"
#include "driver/experiment.hpp"
#include "engine/breeding.hpp"
#include "engine/selection.hpp"
#include "numeric/number_text.hpp"
#include "numeric/random.hpp"
#include "numeric/real.hpp"

namespace {

constexpr int kWarmUpGenerations = 300;

// The loop body of one generation, without its progress line.
void quiet_generation(EXPERIMENT_STATE& s) {
    EVALUATE_POPULATION(s);
    GENERATE_SELECTIONIST_DISTRIBUTION(s);
    s.FINISH = DONE(s);
    GENERATE_NEW_POPULATION(s);
    ++s.GENERATION_NUMBER;
}

// The state of `gademo MEMBERS -3.14 32501 0.9 0.5 0.95 1` after some generations.
std::unique_ptr<EXPERIMENT_STATE> evolved_state(int members) {
    auto s = std::make_unique<EXPERIMENT_STATE>();
    s->K = static_cast<std::int16_t>(members - 1);
    s->GOAL = -3.14L;
    s->ERROR_LEVEL = 32501;
    s->MUTATION_THRESHOLD = 0.9L;
    s->CROSS2INVERS = 0.5L;
    s->TRANSCRIBE = 0.95L;
    s->GENERATION_NUMBER = 1;
    s->CLOSE_ENOUGH = static_cast<WORKING>(s->GOAL) / static_cast<WORKING>(s->ERROR_LEVEL);
    s->MAX_GENERATIONS = 1.0e9L;
    RANDSEED = 0x12345678u;
    GENERATE_STARTING_POPULATION(*s);
    for (int g = 0; g < kWarmUpGenerations; ++g) quiet_generation(*s);
    EVALUATE_POPULATION(*s);
    GENERATE_SELECTIONIST_DISTRIBUTION(*s);
    s->FINISH = DONE(*s);
    return s;
}

// Standard output goes to /dev/null while a benchmark writes progress lines, as in a
// redirected run; the benchmark's own report keeps the real standard output.
class stdout_to_null {
public:
    stdout_to_null() {
        std::cout.flush();
        std::fflush(stdout);
        saved_ = dup(1);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        close(null);
    }
    ~stdout_to_null() {
        console::flush();
        dup2(saved_, 1);
        close(saved_);
    }
    stdout_to_null(const stdout_to_null&) = delete;
    stdout_to_null& operator=(const stdout_to_null&) = delete;

private:
    int saved_;
};

// Working values as the program stores them: distances, weights, sums and draws.
std::vector<WORKING> sample_working_values() {
    const auto s = evolved_state(1000);
    std::vector<WORKING> values;
    for (int II = 0; II <= s->K; ++II) {
        values.push_back(working_fabs(static_cast<WORKING>(s->GOAL) - static_cast<WORKING>(s->POP[II])));
        values.push_back(static_cast<WORKING>(s->SEL_DIST[II]) * 0.999L);
        values.push_back(working_ln(static_cast<WORKING>(s->HOW_FAR[II]) + 1.0L));
    }
    return values;
}

void BM_RealStore(benchmark::State& state) {
    const std::vector<WORKING> values = sample_working_values();
    std::size_t i = 0;
    for (auto _ : state) {
        REAL r = values[i];
        benchmark::DoNotOptimize(r);
        if (++i == values.size()) i = 0;
    }
}
BENCHMARK(BM_RealStore);

void BM_RealLoad(benchmark::State& state) {
    const auto s = evolved_state(1000);
    int II = 0;
    for (auto _ : state) {
        WORKING x = s->POP[II];
        benchmark::DoNotOptimize(x);
        if (++II > s->K) II = 0;
    }
}
BENCHMARK(BM_RealLoad);

// The number of the progress line: HOW_CLOSE / GOAL * 100 in width 8 with 5 decimals.
void BM_ProgressNumberText(benchmark::State& state) {
    const auto s = evolved_state(1);
    std::vector<WORKING> values;
    for (int g = 0; g < 1000; ++g) {
        quiet_generation(*s);
        EVALUATE_POPULATION(*s);
        GENERATE_SELECTIONIST_DISTRIBUTION(*s);
        s->FINISH = DONE(*s);
        values.push_back(static_cast<WORKING>(s->HOW_CLOSE) / static_cast<WORKING>(s->GOAL) * 100.0L);
    }
    std::string line;
    std::size_t i = 0;
    for (auto _ : state) {
        line.clear();
        append_real(line, values[i], 8, 5);
        benchmark::DoNotOptimize(line.data());
        if (++i == values.size()) i = 0;
    }
}
BENCHMARK(BM_ProgressNumberText);

void BM_Distance(benchmark::State& state) {
    const auto s = evolved_state(1000);
    int II = 0;
    for (auto _ : state) {
        REAL d = DISTANCE(*s, II);
        benchmark::DoNotOptimize(d);
        if (++II > s->K) II = 0;
    }
}
BENCHMARK(BM_Distance);

// Successive generations in turn, so that each is weighed as in a run: about as many of
// its distances met before as in the generation after the last.
void BM_SelectionistDistribution1000(benchmark::State& state) {
    auto s = evolved_state(1000);
    std::vector<std::unique_ptr<EXPERIMENT_STATE>> generations;
    for (int g = 0; g < 64; ++g) {
        quiet_generation(*s);
        EVALUATE_POPULATION(*s);
        generations.push_back(std::make_unique<EXPERIMENT_STATE>(*s));
    }
    std::size_t g = 0;
    for (auto _ : state) {
        GENERATE_SELECTIONIST_DISTRIBUTION(*generations[g]);
        benchmark::ClobberMemory();
        if (++g == generations.size()) g = 0;
    }
    state.SetItemsProcessed(state.iterations() * (s->K + 1));
}
BENCHMARK(BM_SelectionistDistribution1000);

// The weight of a member by the formula (a logarithm and an exponential), without the cache.
void BM_RawWeight(benchmark::State& state) {
    const auto s = evolved_state(1000);
    std::vector<WORKING> distances;
    for (int II = 0; II <= s->K; ++II)
        if (static_cast<WORKING>(s->HOW_FAR[II]) > 0) distances.push_back(static_cast<WORKING>(s->HOW_FAR[II]));
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(raw_weight(distances[i]));
        if (++i == distances.size()) i = 0;
    }
}
BENCHMARK(BM_RawWeight);

// ---- The logarithm and the exponential beside the C library's logl and expl ----
//
// Both are timed on the same arguments, in the same loop: the program's (distances met in
// 64 generations of a real run, and minus their stored logarithms, as the weights take
// them) and spread ones (64-bit significands over the whole range of the stored reals,
// and minus their logarithms, which spread over [-89, 88]).

struct lnexp_arguments {
    std::vector<WORKING> ln, exp;
    std::vector<long double> ln_library, exp_library;  // the same values, for logl and expl
};

lnexp_arguments with_library_copies(std::vector<WORKING> ln, std::vector<WORKING> exp) {
    lnexp_arguments a{std::move(ln), std::move(exp), {}, {}};
    for (const WORKING x : a.ln) a.ln_library.push_back(static_cast<long double>(x));
    for (const WORKING x : a.exp) a.exp_library.push_back(static_cast<long double>(x));
    return a;
}

const lnexp_arguments& run_arguments() {
    static const lnexp_arguments a = [] {
        auto s = evolved_state(1000);
        std::vector<WORKING> ln, exp;
        for (int g = 0; g < 64; ++g) {
            quiet_generation(*s);
            EVALUATE_POPULATION(*s);
            for (int II = 0; II <= s->K; ++II) {
                const WORKING d = static_cast<WORKING>(s->HOW_FAR[II]);
                if (!(d > 0)) continue;
                ln.push_back(d);
                exp.push_back(-WORKING(rounded_to_real(working_ln(d))));
            }
        }
        return with_library_copies(std::move(ln), std::move(exp));
    }();
    return a;
}

const lnexp_arguments& spread_arguments() {
    static const lnexp_arguments a = [] {
        std::mt19937_64 bits(0x5eed);
        std::vector<WORKING> ln, exp;
        for (int i = 0; i < 65536; ++i) {
            const std::uint64_t significand = bits() | (std::uint64_t{1} << 63);
            const auto field = static_cast<unsigned>(16383 - 129 + static_cast<int>(bits() % 256));
            const WORKING x = from_fields({false, field, significand});
            ln.push_back(x);
            exp.push_back(-working_ln(x));
        }
        return with_library_copies(std::move(ln), std::move(exp));
    }();
    return a;
}

template <class T, class F>
void each_argument(benchmark::State& state, const std::vector<T>& arguments, F function) {
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(function(arguments[i]));
        if (++i == arguments.size()) i = 0;
    }
}

void BM_WorkingLn(benchmark::State& state, const lnexp_arguments& (*arguments)()) {
    each_argument(state, arguments().ln, [](WORKING x) { return working_ln(x); });
}
void BM_Logl(benchmark::State& state, const lnexp_arguments& (*arguments)()) {
    each_argument(state, arguments().ln_library, [](long double x) { return std::log(x); });
}
void BM_WorkingExp(benchmark::State& state, const lnexp_arguments& (*arguments)()) {
    each_argument(state, arguments().exp, [](WORKING x) { return working_exp(x); });
}
void BM_Expl(benchmark::State& state, const lnexp_arguments& (*arguments)()) {
    each_argument(state, arguments().exp_library, [](long double x) { return std::exp(x); });
}
BENCHMARK_CAPTURE(BM_WorkingLn, run, run_arguments);
BENCHMARK_CAPTURE(BM_Logl, run, run_arguments);
BENCHMARK_CAPTURE(BM_WorkingLn, spread, spread_arguments);
BENCHMARK_CAPTURE(BM_Logl, spread, spread_arguments);
BENCHMARK_CAPTURE(BM_WorkingExp, run, run_arguments);
BENCHMARK_CAPTURE(BM_Expl, run, run_arguments);
BENCHMARK_CAPTURE(BM_WorkingExp, spread, spread_arguments);
BENCHMARK_CAPTURE(BM_Expl, spread, spread_arguments);

void BM_FindParent1000(benchmark::State& state) {
    const auto s = evolved_state(1000);
    std::vector<WORKING> thresholds;
    for (int i = 0; i < 4096; ++i) thresholds.push_back(RANDOM_REAL());
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(FIND_PARENT(*s, thresholds[i]));
        i = (i + 1) & 4095;
    }
}
BENCHMARK(BM_FindParent1000);

void BM_Offspring(benchmark::State& state) {
    const auto s = evolved_state(1000);
    int II = 0;
    for (auto _ : state) {
        REAL child = GENERATE_OFFSPRING(*s, s->POP[II], s->POP[(II * 7 + 3) % (s->K + 1)]);
        benchmark::DoNotOptimize(child);
        if (++II > s->K) II = 0;
    }
}
BENCHMARK(BM_Offspring);

// One pass of the experiment loop: evaluate, weigh, test, breed, progress line.
void BM_Generation(benchmark::State& state) {
    const auto s = evolved_state(static_cast<int>(state.range(0)));
    const stdout_to_null quiet;
    for (auto _ : state) {
        EVALUATE_POPULATION(*s);
        GENERATE_SELECTIONIST_DISTRIBUTION(*s);
        s->FINISH = DONE(*s);
        GENERATE_NEW_POPULATION(*s);
        print_progress_line(*s);
        ++s->GENERATION_NUMBER;
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Generation)->Arg(1)->Arg(100)->Arg(1000);

void BM_ProgressLine(benchmark::State& state) {
    const auto s = evolved_state(1);
    const stdout_to_null quiet;
    for (auto _ : state) {
        print_progress_line(*s);
        ++s->GENERATION_NUMBER;
    }
}
BENCHMARK(BM_ProgressLine);

}  // namespace

BENCHMARK_MAIN();
