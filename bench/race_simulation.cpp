// How often a race drops the truly best setting, how many runs it spends, and how many a
// full grid needs for the same chance of a right answer, by simulation: races of settings
// whose run lengths have known distributions, run with gasweep's own plan
// (sweep/race_plan.hpp) and verdict (statistics/race.hpp), only the runs drawn here
// instead of by gademo.
//
//   race_simulation [--races N] [--seed S] [--max-runs N] [--within R] [--pool FILE] [--threads N]
//                   [--round-runs N] [--least-runs N]
//
// --round-runs and --least-runs change the plan's two numbers from gasweep's, to compare
// plans; --within ends races as gasweep --within does.
//
// A setting draws its generations as max(1, ceil(exp(N(mu, sigma)))), a share `stuck`
// of its runs never reaching the goal; a run misses at the limit of 2000 generations
// (the budget about 3.5 times the ert), and its cost is counted in generations. With
// --pool, one scenario more resamples real runs: FILE holds lines "NAME K LIMIT ACHIEVED
// GENERATION" (ACHIEVED 0 or 1), the true ert of each setting the one of all its runs in
// the file, its cost in K evaluations a generation.
//
// A right answer: the settings left hold one of least true ert, and none 5 % or more
// dearer than it (with --within R, none R times as dear or more). The full grid's answer is the set that may be the best by the verdict
// at 0.05 (statistics/verdict.hpp) on the same runs per setting.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "statistics/race.hpp"
#include "statistics/verdict.hpp"
#include "sweep/race_plan.hpp"

namespace {

constexpr int kLimit = 2000;

// A setting's runs: draw(rng) gives a generation, 0 for a miss.
struct setting_model {
    std::string name;
    double scale = 1.0;  // cost of a generation
    int limit = kLimit;
    double ert = 0.0;    // true, in the cost unit
    std::function<int(std::mt19937_64&)> draw;
};

double normal_cdf(double x) { return 0.5 * std::erfc(-x / std::sqrt(2.0)); }

// max(1, ceil(exp(N(mu, sigma)))), a share `stuck` missing; its true ert in generations.
setting_model lognormal(const std::string& name, double mu, double sigma, double stuck = 0.0) {
    setting_model m;
    m.name = name;
    // P(Y <= g) for the rounded-up draw: P(exp(X) <= g).
    double capped = 1.0;  // E[min(Y, L)] = 1 + sum over g = 1..L-1 of P(Y > g)
    for (int g = 1; g < kLimit; ++g) capped += 1.0 - normal_cdf((std::log(g) - mu) / sigma);
    const double reached = normal_cdf((std::log(kLimit) - mu) / sigma);
    m.ert = (stuck * kLimit + (1 - stuck) * capped) / ((1 - stuck) * reached);
    m.draw = [mu, sigma, stuck](std::mt19937_64& rng) {
        std::normal_distribution<double> normal(mu, sigma);
        std::uniform_real_distribution<double> uniform(0.0, 1.0);
        const double x = std::max(1.0, std::ceil(std::exp(normal(rng))));
        if (uniform(rng) < stuck || x > kLimit) return 0;
        return static_cast<int>(x);
    };
    return m;
}

// A lognormal setting of the given sigma and stuck share whose ert is `ratio` times base's.
setting_model dearer(const std::string& name, const setting_model& base, double base_mu, double ratio, double sigma,
                     double stuck = 0.0) {
    double low = base_mu - 5, high = base_mu + 5;
    for (int i = 0; i < 100; ++i) {
        const double mid = (low + high) / 2;
        (lognormal("", mid, sigma, stuck).ert < ratio * base.ert ? low : high) = mid;
    }
    return lognormal(name, (low + high) / 2, sigma, stuck);
}

struct scenario {
    std::string name;
    std::vector<setting_model> settings;
};

std::vector<scenario> parametric_scenarios() {
    std::vector<scenario> list;
    const setting_model base = lognormal("base", 6.0, 0.8);
    list.push_back({"two equal settings", {base, base}});
    list.push_back({"eight equal settings", std::vector<setting_model>(8, base)});
    list.push_back({"near tie: 1, 1.02", {base, dearer("1.02", base, 6.0, 1.02, 0.8)}});
    list.push_back({"near ties: 1, 1.02, 1.05, 1.1",
                    {base, dearer("1.02", base, 6.0, 1.02, 0.8), dearer("1.05", base, 6.0, 1.05, 0.8),
                     dearer("1.1", base, 6.0, 1.1, 0.8)}});
    const setting_model smooth = lognormal("smooth", 6.0, 0.6);
    const setting_model with_misses = dearer("misses", smooth, 6.0, 1.0, 0.6, 0.01);
    list.push_back({"best with 1 % costly misses, other 1.05 without",
                    {with_misses, dearer("1.05", with_misses, 6.0, 1.05, 0.6)}});
    list.push_back({"best without, other 1.05 with 0.5 % costly misses",
                    {smooth, dearer("1.05", smooth, 6.0, 1.05, 0.6, 0.005)}});
    scenario eight{"eight: 1 to 3.7, the second with 0.4 % costly misses", {smooth}};
    const double ratios[] = {1.08, 1.15, 1.19, 1.5, 2.0, 3.0, 3.7};
    for (std::size_t i = 0; i < 7; ++i)
        eight.settings.push_back(dearer(std::to_string(ratios[i]), smooth, 6.0, ratios[i], 0.6, i == 0 ? 0.004 : 0.0));
    list.push_back(eight);
    return list;
}

// The real runs of a pool file, each setting resampled.
scenario pool_scenario(const std::string& path) {
    std::ifstream in(path);
    if (!in) {
        std::fprintf(stderr, "race_simulation: cannot read %s\n", path.c_str());
        std::exit(2);
    }
    std::map<std::string, std::size_t> index;
    struct pool {
        std::string name;
        double K = 1;
        int limit = 1;
        std::vector<int> runs;  // 0 a miss
    };
    std::vector<pool> pools;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream f(line);
        std::string name;
        double K;
        int limit, achieved, generation;
        if (!(f >> name >> K >> limit >> achieved >> generation)) continue;
        const auto [at, added] = index.try_emplace(name, pools.size());
        if (added) pools.push_back({name, K, limit, {}});
        pools[at->second].runs.push_back(achieved ? generation : 0);
    }
    scenario s{"gademo: " + std::to_string(pools.size()) + " settings, runs resampled", {}};
    for (pool& p : pools) {
        setting_model m;
        m.name = p.name;
        m.scale = p.K;
        m.limit = p.limit;
        double cost = 0, successes = 0;
        for (const int g : p.runs) {
            cost += g == 0 ? p.limit : g;
            successes += g == 0 ? 0 : 1;
        }
        m.ert = p.K * cost / successes;
        auto runs = std::make_shared<std::vector<int>>(std::move(p.runs));
        m.draw = [runs](std::mt19937_64& rng) {
            return (*runs)[std::uniform_int_distribution<std::size_t>(0, runs->size() - 1)(rng)];
        };
        s.settings.push_back(std::move(m));
    }
    return s;
}

// The runs of one setting as counts per generation, added as they are drawn.
struct tally {
    std::vector<std::uint64_t> at;  // successes per generation
    std::uint64_t misses = 0;
    statistics::run_counts counts;
    void add(int generation) {
        if (generation == 0) ++misses;
        else ++at[static_cast<std::size_t>(generation)];
    }
    const statistics::run_counts& finish(int limit) {
        counts.successes.clear();
        counts.misses.clear();
        for (std::size_t g = 1; g < at.size(); ++g)
            if (at[g] > 0) counts.successes.emplace_back(static_cast<double>(g), at[g]);
        if (misses > 0) counts.misses.emplace_back(static_cast<double>(limit), misses);
        return counts;
    }
};

double g_dearer = 1.05;  // what a right answer drops

// Whether a set of settings is a right answer.
bool right_answer(const scenario& s, const std::vector<std::size_t>& kept) {
    double least = s.settings[0].ert;
    for (const setting_model& m : s.settings) least = std::min(least, m.ert);
    bool holds_best = false;
    for (const std::size_t i : kept) {
        if (s.settings[i].ert <= least * (1 + 1e-12)) holds_best = true;
        if (s.settings[i].ert >= g_dearer * least * (1 - 1e-9)) return false;
    }
    return holds_best;
}

bool is_least(const scenario& s, std::size_t i) {
    for (const setting_model& m : s.settings)
        if (m.ert < s.settings[i].ert * (1 - 1e-12)) return false;
    return true;
}

struct race_end {
    bool best_dropped = false;
    bool right = false;
    std::uint64_t spent = 0;
    std::size_t rounds = 0;
};

// One race, as gasweep runs it.
race_end run_race(const scenario& s, const reading::race_rules& rules, std::optional<double> within,
                  std::uint64_t seed) {
    std::mt19937_64 rng(seed);
    std::vector<tally> tallies(s.settings.size());
    for (std::size_t i = 0; i < tallies.size(); ++i) tallies[i].at.assign(static_cast<std::size_t>(s.settings[i].limit) + 1, 0);
    std::vector<std::size_t> in(s.settings.size());
    for (std::size_t i = 0; i < in.size(); ++i) in[i] = i;
    race_end end;
    std::uint64_t runs = 0;
    for (std::size_t round = 1;; ++round) {
        const std::uint64_t after = sweep::runs_after_round(rules, in.size(), runs);
        std::vector<statistics::contender> contenders;
        for (const std::size_t i : in) {
            for (std::uint64_t n = runs; n < after; ++n) tallies[i].add(s.settings[i].draw(rng));
            end.spent += after - runs;
            contenders.push_back({&tallies[i].finish(s.settings[i].limit), s.settings[i].scale,
                                  static_cast<double>(s.settings[i].limit)});
        }
        runs = after;
        const statistics::round_verdict v = statistics::judge_round(contenders, round, within);
        std::vector<std::size_t> kept;
        for (std::size_t k = 0; k < in.size(); ++k) {
            if (v.out[k] && is_least(s, in[k])) end.best_dropped = true;
            if (!v.out[k]) kept.push_back(in[k]);
        }
        const bool over = sweep::round_ends_race(v, runs, rules);
        in = kept;
        if (over) {
            end.rounds = round;
            end.right = right_answer(s, in);
            return end;
        }
    }
}

// Whether a full grid of `runs` per setting gives a right answer.
bool grid_right(const scenario& s, std::uint64_t runs, std::uint64_t seed) {
    std::mt19937_64 rng(seed);
    std::vector<tally> tallies(s.settings.size());
    std::vector<statistics::contender> contenders;
    for (std::size_t i = 0; i < tallies.size(); ++i) {
        tallies[i].at.assign(static_cast<std::size_t>(s.settings[i].limit) + 1, 0);
        for (std::uint64_t n = 0; n < runs; ++n) tallies[i].add(s.settings[i].draw(rng));
        contenders.push_back({&tallies[i].finish(s.settings[i].limit), s.settings[i].scale,
                              static_cast<double>(s.settings[i].limit)});
    }
    const statistics::task_verdict v = statistics::judge_task(contenders);
    std::vector<std::size_t> kept;
    for (const statistics::judged_setting& j : v.rows)
        if (!j.worse) kept.push_back(j.index);
    return right_answer(s, kept);
}

// Runs `count` tasks on the threads; task(i) for i = 0..count-1.
void in_parallel(std::size_t count, unsigned threads, const std::function<void(std::size_t)>& task) {
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t)
        pool.emplace_back([&] {
            for (std::size_t i = next++; i < count; i = next++) task(i);
        });
    for (std::thread& t : pool) t.join();
}

std::uint64_t quantile(std::vector<std::uint64_t> v, double q) {
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(q * static_cast<double>(v.size())))];
}

}  // namespace

int main(int argc, char** argv) {
    std::size_t races = 2000;
    std::uint64_t seed = 1, max_runs = 10000;
    std::string pool;
    reading::race_rules rules{0, sweep::kRaceRoundRuns, sweep::kRaceLeastRuns, sweep::kRaceJobRuns, {}};
    std::optional<double> within;
    unsigned threads = std::max(1u, std::thread::hardware_concurrency() / 2);
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i], v = argv[i + 1];
        if (a == "--races") races = std::stoul(v);
        else if (a == "--seed") seed = std::stoull(v);
        else if (a == "--max-runs") max_runs = std::stoull(v);
        else if (a == "--pool") pool = v;
        else if (a == "--threads") threads = static_cast<unsigned>(std::stoul(v));
        else if (a == "--round-runs") rules.round_runs = std::stoull(v);
        else if (a == "--least-runs") rules.least_runs = std::stoull(v);
        else if (a == "--within") within = g_dearer = std::stod(v);
        else {
            std::fprintf(stderr, "race_simulation: unknown option %s\n", a.c_str());
            return 2;
        }
    }
    rules.max_runs = max_runs;
    std::vector<scenario> scenarios;
    if (!pool.empty()) scenarios.push_back(pool_scenario(pool));
    for (scenario& s : parametric_scenarios()) scenarios.push_back(std::move(s));
    std::printf("%zu races per scenario, seed %llu, at most %llu runs per setting%s; rounds of %llu runs shared among "
                "the settings left, at least %llu each, in jobs of %llu\n\n",
                races, static_cast<unsigned long long>(seed), static_cast<unsigned long long>(max_runs),
                within ? (", within " + std::to_string(*within)).c_str() : "",
                static_cast<unsigned long long>(rules.round_runs), static_cast<unsigned long long>(rules.least_runs),
                static_cast<unsigned long long>(rules.job_runs));
    std::printf("| scenario | best dropped | right answer | rounds (median) | runs (median) | runs (90 %%) | at most "
                "16,000 runs | full grid for as many right answers |\n|---|---:|---:|---:|---:|---:|---:|---|\n");
    const std::uint64_t grid_runs[] = {25,   50,   100,  150,  200,  300,  400,  500,  600,  800,  1000, 1250, 1500,
                                       2000, 2500, 3000, 3500, 4000, 5000, 6000, 7000, 8000, 9000, 10000};
    for (std::size_t k = 0; k < scenarios.size(); ++k) {
        const scenario& s = scenarios[k];
        std::vector<race_end> ends(races);
        in_parallel(races, threads, [&](std::size_t i) { ends[i] = run_race(s, rules, within, seed * 1000003 + k * 7919 + i); });
        std::size_t dropped = 0, right = 0;
        std::vector<std::uint64_t> spent, rounds;
        for (const race_end& e : ends) {
            dropped += e.best_dropped;
            right += e.right;
            spent.push_back(e.spent);
            rounds.push_back(e.rounds);
        }
        const double chance = static_cast<double>(right) / static_cast<double>(races);
        // The least runs per setting at which a full grid is right as often.
        std::string grid = "more than " + std::to_string(max_runs) + " runs each";
        for (const std::uint64_t n : grid_runs) {
            if (n > max_runs) break;
            const std::size_t reps = std::min<std::size_t>(races, 1000);
            std::vector<char> ok(reps);
            in_parallel(reps, threads, [&](std::size_t i) { ok[i] = grid_right(s, n, seed * 7000003 + k * 104729 + i); });
            const double c = static_cast<double>(std::count(ok.begin(), ok.end(), 1)) / static_cast<double>(reps);
            if (c >= chance) {
                char text[160];
                std::snprintf(text, sizeof text, "%llu each, %llu in all (right in %.3f)",
                              static_cast<unsigned long long>(n),
                              static_cast<unsigned long long>(n * s.settings.size()), c);
                grid = text;
                break;
            }
        }
        const auto under = static_cast<double>(std::count_if(spent.begin(), spent.end(), [](std::uint64_t x) {
            return x <= 16000;
        }));
        std::printf("| %s | %.3f | %.3f | %llu | %llu | %llu | %.3f | %s |\n", s.name.c_str(),
                    static_cast<double>(dropped) / static_cast<double>(races), chance,
                    static_cast<unsigned long long>(quantile(rounds, 0.5)),
                    static_cast<unsigned long long>(quantile(spent, 0.5)),
                    static_cast<unsigned long long>(quantile(spent, 0.9)), under / static_cast<double>(races), grid.c_str());
        std::fflush(stdout);
    }
    return 0;
}
