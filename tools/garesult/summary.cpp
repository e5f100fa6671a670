#include "garesult/summary.hpp"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <charconv>
#include <cmath>
#include <limits>
#include <tuple>

namespace garesult {

namespace {

__extension__ typedef unsigned __int128 uint128;

constexpr double kZ95 = 1.959963984540054;  // the 97.5 % point of the standard normal
constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr std::uint64_t kSeedConstant = 0x6761726573756c74ULL;  // "garesult"
// Settings with more runs draw through an alias table instead of a list of every run.
constexpr std::uint64_t kListedRuns = 1u << 20;

std::optional<double> number(std::string_view text) {
    if (text.empty()) return std::nullopt;
    double v = 0.0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

std::optional<double> finite(long double v) {
    const auto d = static_cast<double>(v);
    if (!std::isfinite(d)) return std::nullopt;
    return d;
}

// SplitMix64: a 64-bit state stepped by a constant and mixed; each value is used whole or
// as two 32-bit halves.
class splitmix64 {
public:
    explicit splitmix64(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    std::uint32_t next32() {
        if (has_half_) {
            has_half_ = false;
            return half_;
        }
        const std::uint64_t v = next();
        half_ = static_cast<std::uint32_t>(v >> 32);
        has_half_ = true;
        return static_cast<std::uint32_t>(v);
    }
    // Uniform in 0..n-1 without bias (multiply and reject, n < 2^32).
    std::uint32_t below32(std::uint32_t n) {
        std::uint64_t m = std::uint64_t{next32()} * n;
        auto low = static_cast<std::uint32_t>(m);
        if (low < n) {
            const std::uint32_t threshold = static_cast<std::uint32_t>(-n) % n;
            while (low < threshold) {
                m = std::uint64_t{next32()} * n;
                low = static_cast<std::uint32_t>(m);
            }
        }
        return static_cast<std::uint32_t>(m >> 32);
    }
    // Uniform in 0..n-1 without bias, any n > 0.
    std::uint64_t below64(std::uint64_t n) {
        uint128 m = static_cast<uint128>(next()) * n;
        auto low = static_cast<std::uint64_t>(m);
        if (low < n) {
            const std::uint64_t threshold = (0 - n) % n;
            while (low < threshold) {
                m = static_cast<uint128>(next()) * n;
                low = static_cast<std::uint64_t>(m);
            }
        }
        return static_cast<std::uint64_t>(m >> 64);
    }

private:
    std::uint64_t state_;
    std::uint32_t half_ = 0;
    bool has_half_ = false;
};

// The runs in ascending order of their figures, successes first.
struct category {
    double value;
    bool success;
    std::uint64_t count;
};

std::vector<category> categories_of(const run_counts& runs) {
    std::vector<category> c;
    for (const auto& [v, n] : runs.successes) c.push_back({v, true, n});
    for (const auto& [v, n] : runs.misses) c.push_back({v, false, n});
    return c;
}

double ratio(double sum, std::uint64_t successes) {
    return successes == 0 ? kInfinity : sum / static_cast<double>(successes);
}

// The index of a draw from a 32-bit half `r`, unbiased: a low part below the threshold
// (2^32 mod n) is rejected and drawn again.
inline std::uint32_t index_of(std::uint32_t r, std::uint32_t n, std::uint32_t threshold, splitmix64& rng) {
    std::uint64_t m = std::uint64_t{r} * n;
    while (static_cast<std::uint32_t>(m) < threshold) m = std::uint64_t{rng.next32()} * n;
    return static_cast<std::uint32_t>(m >> 32);
}

// One resample = n draws of the listed runs (successes first), two draws per 64-bit value.
template <typename Value>
double resample_once(const std::vector<Value>& values, std::uint32_t n, std::uint32_t k, std::uint32_t threshold,
                     splitmix64& rng) {
    Value sum{};
    std::uint32_t hits = 0;
    std::uint32_t d = 0;
    for (; d + 1 < n; d += 2) {
        const std::uint64_t r = rng.next();
        const std::uint32_t i = index_of(static_cast<std::uint32_t>(r), n, threshold, rng);
        const std::uint32_t j = index_of(static_cast<std::uint32_t>(r >> 32), n, threshold, rng);
        sum += values[i] + values[j];
        hits += (i < k ? 1u : 0u) + (j < k ? 1u : 0u);
    }
    if (d < n) {
        const std::uint32_t i = index_of(static_cast<std::uint32_t>(rng.next()), n, threshold, rng);
        sum += values[i];
        hits += i < k ? 1u : 0u;
    }
    return ratio(static_cast<double>(sum), hits);
}

template <typename Value>
std::vector<double> resample_values(const std::vector<category>& cats, std::uint64_t n, std::uint64_t successes,
                                    splitmix64& rng, int resamples) {
    std::vector<Value> values;
    values.reserve(n);
    for (const category& c : cats) values.insert(values.end(), c.count, static_cast<Value>(c.value));
    const auto size = static_cast<std::uint32_t>(n);
    const std::uint32_t threshold = static_cast<std::uint32_t>(-size) % size;
    std::vector<double> erts;
    erts.reserve(static_cast<std::size_t>(resamples));
    for (int b = 0; b < resamples; ++b)
        erts.push_back(resample_once(values, size, static_cast<std::uint32_t>(successes), threshold, rng));
    return erts;
}

// Few runs are listed one by one and drawn by index; whole figures are summed exactly as
// integers when no sum can pass 2^53.
std::vector<double> resample_listed(const std::vector<category>& cats, std::uint64_t n, splitmix64& rng,
                                    int resamples) {
    std::uint64_t successes = 0;
    double largest = 0.0;
    bool whole = true;
    for (const category& c : cats) {
        if (c.success) successes += c.count;
        largest = std::max(largest, std::fabs(c.value));
        whole = whole && c.value == std::floor(c.value);
    }
    if (whole && largest * static_cast<double>(n) < 9007199254740992.0)
        return resample_values<std::int64_t>(cats, n, successes, rng, resamples);
    return resample_values<double>(cats, n, successes, rng, resamples);
}

// Many runs: Walker's alias table over the categories, in exact integer arithmetic (each
// of the m slots keeps its own category with probability threshold / n).
std::vector<double> resample_aliased(const std::vector<category>& cats, std::uint64_t n, splitmix64& rng,
                                     int resamples) {
    const std::size_t m = cats.size();
    std::vector<uint128> scaled(m);
    std::vector<std::uint64_t> threshold(m, n);
    std::vector<std::size_t> alias(m);
    std::vector<std::size_t> small, large;
    for (std::size_t i = 0; i < m; ++i) {
        scaled[i] = static_cast<uint128>(cats[i].count) * m;
        alias[i] = i;
        (scaled[i] < n ? small : large).push_back(i);
    }
    while (!small.empty() && !large.empty()) {
        const std::size_t s = small.back(), l = large.back();
        small.pop_back();
        threshold[s] = static_cast<std::uint64_t>(scaled[s]);
        alias[s] = l;
        scaled[l] -= n - scaled[s];
        if (scaled[l] < n) {
            large.pop_back();
            small.push_back(l);
        }
    }
    std::vector<double> erts;
    erts.reserve(static_cast<std::size_t>(resamples));
    for (int b = 0; b < resamples; ++b) {
        double sum = 0.0;
        std::uint64_t hits = 0;
        for (std::uint64_t d = 0; d < n; ++d) {
            std::size_t slot = static_cast<std::size_t>(rng.below64(m));
            if (rng.below64(n) >= threshold[slot]) slot = alias[slot];
            sum += cats[slot].value;
            hits += cats[slot].success ? 1u : 0u;
        }
        erts.push_back(ratio(sum, hits));
    }
    return erts;
}

// The i-th smallest run (from 0) of a histogram.
double order_statistic(const std::map<double, std::uint64_t>& counts, std::uint64_t i) {
    std::uint64_t seen = 0;
    for (const auto& [value, count] : counts) {
        seen += count;
        if (i < seen) return value;
    }
    return counts.rbegin()->first;
}

// The type 7 quantile of the runs in a histogram.
double histogram_quantile(const std::map<double, std::uint64_t>& counts, std::uint64_t total, double p) {
    const double h = static_cast<double>(total - 1) * p;
    const auto lower = static_cast<std::uint64_t>(std::floor(h));
    const double fraction = h - static_cast<double>(lower);
    const double a = order_statistic(counts, lower);
    if (fraction == 0.0 || lower + 1 >= total) return a;
    return a + fraction * (order_statistic(counts, lower + 1) - a);
}

// K and the generation a miss stops at, from the setting's values.
void take_population_and_limit(setting_summary& s) {
    const std::optional<double> k = number(s.values.capacity), e = number(s.values.error_level);
    if (!k || *k < 1 || *k > 1e15 || *k != std::floor(*k)) return;
    s.population = static_cast<std::uint64_t>(*k);
    if (e && std::fabs(*e) < 1e15 && *e == std::floor(*e))
        s.generation_limit = generation_limit(static_cast<long long>(*k), static_cast<long long>(*e));
}

// Sort key: the six values, unknown after known, then the text.
auto sort_key(const setting_summary& s) {
    auto v = [](const std::string& t) {
        const std::optional<double> d = number(t);
        return std::make_pair(!d.has_value(), d.value_or(0.0));
    };
    const parameter_fields& f = s.values;
    return std::make_tuple(v(f.capacity), v(f.goal), v(f.error_level), v(f.mutation), v(f.crossover),
                           v(f.transcription), std::string_view(s.settings));
}

}  // namespace

interval wilson_interval(std::uint64_t k, std::uint64_t n) {
    const auto nd = static_cast<double>(n);
    const double p = static_cast<double>(k) / nd;
    const double z2 = kZ95 * kZ95;
    const double centre = (p + z2 / (2.0 * nd)) / (1.0 + z2 / nd);
    const double half = kZ95 / (1.0 + z2 / nd) * std::sqrt(p * (1.0 - p) / nd + z2 / (4.0 * nd * nd));
    // The bounds at 0 and at n are exactly 0 and 1; rounding would miss them by an ulp.
    return {k == 0 ? 0.0 : std::max(0.0, centre - half), k == n ? 1.0 : std::min(1.0, centre + half)};
}

double quantile(const std::vector<double>& sorted, double p) {
    const double h = static_cast<double>(sorted.size() - 1) * p;
    const auto j = static_cast<std::size_t>(std::floor(h));
    const double fraction = h - static_cast<double>(j);
    const double a = sorted[j];
    if (fraction == 0.0 || j + 1 >= sorted.size()) return a;
    const double b = sorted[j + 1];
    if (std::isinf(a) || std::isinf(b)) return std::isinf(b) ? b : a;
    return a + fraction * (b - a);
}

std::uint64_t bootstrap_seed(std::string_view settings) {
    std::uint64_t h = 0xcbf29ce484222325ULL;  // FNV-1a
    for (const unsigned char c : settings) {
        h ^= c;
        h *= 0x100000001b3ULL;
    }
    return h ^ kSeedConstant;
}

interval bootstrap_ert(const run_counts& runs, std::uint64_t seed, int resamples) {
    const std::vector<category> cats = categories_of(runs);
    std::uint64_t n = 0;
    for (const category& c : cats) n += c.count;
    if (n == 0 || runs.successes.empty()) return {kInfinity, kInfinity};
    splitmix64 rng(seed);
    std::vector<double> erts =
        n <= kListedRuns ? resample_listed(cats, n, rng, resamples) : resample_aliased(cats, n, rng, resamples);
    std::sort(erts.begin(), erts.end());
    return {quantile(erts, 0.025), quantile(erts, 0.975)};
}

void summary_builder::add(const experiment& e, std::size_t source) {
    key_.assign(settings_text(e.parameter_text));
    auto [it, added] = index_.try_emplace(key_, tallies_.size());
    if (added) {
        tally& t = tallies_.emplace_back();
        t.summary.settings = key_;
        t.summary.values = e.parameters;
        t.summary.values.fom.clear();
        take_population_and_limit(t.summary);
        t.first_source = t.last_source = source;
        t.summary.files = 1;
    }
    tally& t = tallies_[it->second];
    if (source != t.last_source) {
        t.last_source = source;
        ++t.summary.files;
    }
    ++t.summary.runs;
    // A miss ran to the generation its K and E give; the record shows that limit rounded.
    const double recorded = number(e.outcome.generation_or_limit).value_or(0.0);
    const double figure = !e.outcome.achieved && t.summary.generation_limit
                              ? static_cast<double>(*t.summary.generation_limit)
                              : recorded;
    t.generation_sum += figure;
    if (e.outcome.achieved) {
        ++t.summary.successes;
        t.success_generation_sum += figure;
        ++t.summary.counts.successes[figure];
    } else {
        ++t.summary.counts.misses[figure];
    }
    if (const std::optional<double> fom = number(e.parameters.fom)) {
        t.fom_sum += *fom;
        ++t.foms;
    }
}

std::vector<setting_summary> summary_builder::finish(const std::vector<std::string>& sources, cost_unit unit) {
    // The settings are independent, and each bootstrap has its own seed: they are worked
    // out on several threads with the same result as on one.
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t i = next++; i < tallies_.size(); i = next++) complete(tallies_[i], sources, unit);
    };
    const std::size_t threads =
        std::min<std::size_t>({std::max(1u, std::thread::hardware_concurrency()), 8, tallies_.size() / 16 + 1});
    std::vector<std::thread> pool;
    try {
        for (std::size_t t = 1; t < threads; ++t) pool.emplace_back(work);
    } catch (const std::system_error&) {
        // No more threads: the ones there (and this one) do the rest.
    }
    work();
    for (std::thread& t : pool) t.join();

    std::vector<setting_summary> out;
    out.reserve(tallies_.size());
    for (tally& t : tallies_) out.push_back(std::move(t.summary));
    tallies_.clear();
    index_.clear();
    std::sort(out.begin(), out.end(),
              [](const setting_summary& a, const setting_summary& b) { return sort_key(a) < sort_key(b); });
    return out;
}

void summary_builder::complete(tally& t, const std::vector<std::string>& sources, cost_unit unit) {
    {
        setting_summary& s = t.summary;
        s.unit = unit;
        const double scale = unit_scale(s, unit);
        s.source = s.files == 1 && t.first_source < sources.size() ? sources[t.first_source] : std::string();
        s.success_rate = static_cast<double>(s.successes) / static_cast<double>(s.runs);
        s.success_interval = wilson_interval(s.successes, s.runs);
        if (s.successes > 0) {
            s.ert = scale * static_cast<double>(t.generation_sum / static_cast<long double>(s.successes));
            const interval in_generations = bootstrap_ert(s.counts, bootstrap_seed(s.settings));
            s.ert_interval = {scale * in_generations.low, scale * in_generations.high};
            s.mean_cost = finite(scale * t.success_generation_sum / static_cast<long double>(s.successes));
            s.cost_q1 = scale * histogram_quantile(s.counts.successes, s.successes, 0.25);
            s.cost_median = scale * histogram_quantile(s.counts.successes, s.successes, 0.5);
            s.cost_q3 = scale * histogram_quantile(s.counts.successes, s.successes, 0.75);
        } else {
            s.ert = kInfinity;
            s.ert_interval = {kInfinity, kInfinity};
        }
        if (t.foms > 0) s.mean_fom = finite(t.fom_sum / static_cast<long double>(t.foms));
    }
}

}  // namespace garesult
