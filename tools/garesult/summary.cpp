#include "garesult/summary.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <system_error>
#include <thread>
#include <charconv>
#include <cstring>
#include <cmath>
#include <limits>
#include <tuple>

namespace garesult {

namespace {

constexpr double kZ95 = 1.959963984540054;  // the 97.5 % point of the standard normal
constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kPi = 3.14159265358979323846;

std::optional<double> number(std::string_view text) {
    if (text.empty()) return std::nullopt;
    // Generations and figures of merit are short decimals (digits, maybe a point and
    // more digits, maybe a minus): read without the general parser. With at most 15
    // digits, the digits and the power of ten are exact doubles, and one division rounds
    // their quotient correctly, as the parser would.
    if (text.size() <= 16) {
        std::uint64_t digits = 0;
        std::size_t count = 0, decimals = 0;
        bool point = false, plain = true;
        const bool negative = text.front() == '-';
        for (std::size_t i = negative ? 1 : 0; i < text.size() && plain; ++i) {
            const char c = text[i];
            if (c >= '0' && c <= '9') {
                digits = digits * 10 + static_cast<std::uint64_t>(c - '0');
                ++count;
                decimals += point ? 1 : 0;
            } else if (c == '.' && !point) {
                point = true;
            } else {
                plain = false;
            }
        }
        if (plain && count > 0 && count <= 15 && !(point && decimals == 0) && text[negative ? 1 : 0] != '.') {
            constexpr double kTens[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
            const double v = static_cast<double>(digits) / kTens[decimals];
            return negative ? -v : v;
        }
    }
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

// P(|T| <= t) for Student's t with a whole number nu of degrees of freedom, by the finite
// series in the angle atan(t / sqrt(nu)) (one term per two degrees of freedom).
double student_central(double t, std::uint64_t nu) {
    const double theta = std::atan(t / std::sqrt(static_cast<double>(nu)));
    const double c2 = std::cos(theta) * std::cos(theta), sine = std::sin(theta);
    double term = 1.0, sum = 1.0;
    if (nu % 2 == 0) {
        for (std::uint64_t j = 2; j + 2 <= nu; j += 2) {
            term *= c2 * static_cast<double>(j - 1) / static_cast<double>(j);
            sum += term;
        }
        return sine * sum;
    }
    if (nu == 1) return 2.0 / kPi * theta;
    for (std::uint64_t j = 3; j + 2 <= nu; j += 2) {
        term *= c2 * static_cast<double>(j - 1) / static_cast<double>(j);
        sum += term;
    }
    return 2.0 / kPi * (theta + sine * std::cos(theta) * sum);
}

// Many degrees of freedom: the Cornish-Fisher expansion of t about the normal point z,
// far below double precision's error from nu = 2000 on.
double student_expansion(double z, double nu) {
    const double z2 = z * z;
    return z + z * (z2 + 1) / (4 * nu) + z * ((5 * z2 + 16) * z2 + 3) / (96 * nu * nu) +
           z * (((3 * z2 + 19) * z2 + 17) * z2 - 15) / (384 * nu * nu * nu);
}

// The mean cost of the k successes at 95 %, between `least` and `most`, the range a cost
// can take: Student's t interval, kept within that range. When the successes are all
// alike (or one), the t interval has no width, and the bound on the share of runs unlike
// them takes its place: with k alike, at most 1 - 0.025^(1/k) of the runs differ
// (Clopper-Pearson at 97.5 %), and those can lie anywhere in the range.
interval success_mean_interval(const figure_counts& successes, std::uint64_t k, double mean,
                               double least, double most) {
    if (successes.size() == 1) {
        const double unlike = 1.0 - std::pow(0.025, 1.0 / static_cast<double>(k));
        return {mean - unlike * (mean - least), mean + unlike * (most - mean)};
    }
    long double squares = 0.0L;
    for (const auto& [value, count] : successes) {
        const long double d = static_cast<long double>(value) - mean;
        squares += d * d * static_cast<long double>(count);
    }
    const double sd = std::sqrt(static_cast<double>(squares / static_cast<long double>(k - 1)));
    const double half = student_t_quantile(k - 1) * sd / std::sqrt(static_cast<double>(k));
    return {std::max(least, mean - half), std::min(most, mean + half)};
}

// The i-th smallest run (from 0) of a histogram.
double order_statistic(const figure_counts& counts, std::uint64_t i) {
    std::uint64_t seen = 0;
    for (const auto& [value, count] : counts) {
        seen += count;
        if (i < seen) return value;
    }
    return counts.rbegin()->first;
}

// The type 7 quantile of the runs in a histogram.
double histogram_quantile(const figure_counts& counts, std::uint64_t total, double p) {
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
        // false sorts before true, so texts that are numbers come first; the others tie at 0.0 and
        // are left to the later keys.
        const std::optional<double> d = number(t);
        return std::make_pair(!d.has_value(), d.value_or(0.0));
    };
    const parameter_fields& f = s.values;
    return std::make_tuple(v(f.capacity), v(f.goal), v(f.error_level), v(f.mutation), v(f.crossover),
                           v(f.transcription), std::string_view(s.settings));
}

}  // namespace

// n must not be 0. For k = 5 and n = 10 the centre is 0.5 and the half width about 0.263, giving
// 0.237 to 0.763.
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
    // Interpolating between two infinities would give NaN, so an infinite neighbour is returned as
    // it is.
    if (std::isinf(a) || std::isinf(b)) return std::isinf(b) ? b : a;
    return a + fraction * (b - a);
}

double student_t_quantile(std::uint64_t nu) {
    if (nu >= 2000) return student_expansion(kZ95, static_cast<double>(nu));
    // Worked out once per number of degrees of freedom, by whichever thread needs it first.
    static std::array<std::atomic<double>, 2000> known{};
    if (const double t = known[nu].load(std::memory_order_relaxed); t != 0.0) return t;
    double low = 0.0, high = 1000.0;  // nu = 1 needs 12.7
    for (int step = 0; step < 200 && high - low > 1e-15 * high; ++step) {
        const double mid = 0.5 * (low + high);
        (student_central(mid, nu) < 0.95 ? low : high) = mid;
    }
    known[nu].store(0.5 * (low + high), std::memory_order_relaxed);
    return 0.5 * (low + high);
}

// The ert is the mean cost of a success plus the cost of the misses per success,
// m + L (1 - p) / p (L the mean cost of a miss), and the two parts are estimated apart:
// p by the Wilson interval, m by success_mean_interval. Their 95 % limits are combined by
// the method of variance estimates recovery (MOVER): each part's distance from its
// estimate to its limit stands for its error, and the errors of the two add as
// independent ones do, in quadrature, on each side apart. Without a success, the least a
// success can cost plus L (1 - p) / p at the top of p's interval bounds the ert below.
interval ert_interval(const run_counts& runs, double limit) {
    std::uint64_t k = 0, misses = 0;
    long double success_sum = 0.0L, miss_sum = 0.0L;
    for (const auto& [value, count] : runs.successes) {
        k += count;
        success_sum += static_cast<long double>(value) * static_cast<long double>(count);
    }
    for (const auto& [value, count] : runs.misses) {
        misses += count;
        miss_sum += static_cast<long double>(value) * static_cast<long double>(count);
    }
    const std::uint64_t n = k + misses;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    if (n == 0) return {nan, nan};
    // The range of a run's cost: from the first generation to the limit (or what the runs show).
    double most = std::isfinite(limit) ? limit : 0.0;
    if (!runs.misses.empty()) most = std::max(most, runs.misses.rbegin()->first);
    if (!runs.successes.empty()) most = std::max(most, runs.successes.rbegin()->first);
    const double least = runs.successes.empty() ? 1.0 : std::min(1.0, runs.successes.begin()->first);
    const double miss_cost = misses > 0 ? static_cast<double>(miss_sum / static_cast<long double>(misses)) : most;
    const interval rate = wilson_interval(k, n);
    const auto odds = [](double p) { return (1.0 - p) / p; };
    if (k == 0) return {least + miss_cost * odds(rate.high), kInfinity};

    const double mean = static_cast<double>(success_sum / static_cast<long double>(k));
    const double per_success = static_cast<double>(miss_sum / static_cast<long double>(k));
    const interval m = success_mean_interval(runs.successes, k, mean, least, most);
    const double low_odds = miss_cost * odds(rate.high), high_odds = miss_cost * odds(rate.low);
    const double ert = mean + per_success;
    return {std::max(least, ert - std::hypot(mean - m.low, per_success - low_odds)),
            ert + std::hypot(m.high - mean, high_odds - per_success)};
}

void figure_counter::add(double figure) {
    if (2 * (used_ + 1) > slots_.size()) {
        std::vector<std::pair<double, std::uint64_t>> old(std::max<std::size_t>(8, 2 * slots_.size()));
        old.swap(slots_);
        used_ = 0;
        for (const auto& [value, count] : old)
            if (count != 0) slots_[slot_of(value)].second = count;
    }
    ++slots_[slot_of(figure)].second;
}

// The slot that holds the figure, claimed for it when it is new (there is always a free one).
std::size_t figure_counter::slot_of(double figure) {
    const std::size_t mask = slots_.size() - 1;
    std::uint64_t bits = 0;
    std::memcpy(&bits, &figure, sizeof bits);
    std::size_t i = static_cast<std::size_t>((bits * 0x9E3779B97F4A7C15ULL) >> 32) & mask;
    while (slots_[i].second != 0 && slots_[i].first != figure) i = (i + 1) & mask;
    if (slots_[i].second == 0) {  // claimed: the caller counts it at once
        slots_[i].first = figure;
        ++used_;
    }
    return i;
}

void figure_counter::move_into(figure_counts& sorted) {
    // The table itself becomes the sorted list. This runs on the finishing threads: an
    // allocation or a free here would wait for the allocator's lock of the thread that
    // read the runs, for every setting.
    slots_.erase(std::remove_if(slots_.begin(), slots_.end(), [](const auto& slot) { return slot.second == 0; }),
                 slots_.end());
    std::sort(slots_.begin(), slots_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    sorted = std::move(slots_);
    slots_ = {};
    used_ = 0;
}

void summary_builder::add(const experiment& e, std::size_t source) {
    const std::string_view settings = settings_text(e.parameter_text);
    // The runs of a setting mostly come one after the other (a job's file holds one).
    if (tallies_.empty() || settings != key_) {
        key_.assign(settings);
        last_ = index_.try_emplace(key_, tallies_.size()).first->second;
    }
    const bool added = last_ == tallies_.size();
    if (added) {
        tally& t = tallies_.emplace_back();
        t.summary.settings = key_;
        t.summary.values = e.parameters;
        t.summary.values.fom.clear();
        take_population_and_limit(t.summary);
        t.first_source = t.last_source = source;
        t.summary.files = 1;
    }
    tally& t = tallies_[last_];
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
        t.successes.add(figure);
    } else {
        t.misses.add(figure);
    }
    if (const std::optional<double> fom = number(e.parameters.fom)) {
        t.fom_sum += *fom;
        ++t.foms;
    }
}

std::vector<setting_summary> summary_builder::finish(const std::vector<std::string>& sources, cost_unit unit) {
    // The settings are independent: they are worked out on several threads with the same
    // result as on one.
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
    // The counts keep the tables' spare room; given back here, on the thread that
    // allocated them, where freeing waits for no other.
    for (tally& t : tallies_) {
        t.summary.counts.successes.shrink_to_fit();
        t.summary.counts.misses.shrink_to_fit();
    }

    // Each setting's key worked out once, not at every comparison.
    using key = decltype(sort_key(tallies_.front().summary));
    std::vector<std::pair<key, std::size_t>> order;
    order.reserve(tallies_.size());
    for (std::size_t i = 0; i < tallies_.size(); ++i) order.emplace_back(sort_key(tallies_[i].summary), i);
    std::sort(order.begin(), order.end());
    std::vector<setting_summary> out;
    out.reserve(tallies_.size());
    for (const auto& [k, i] : order) out.push_back(std::move(tallies_[i].summary));
    tallies_.clear();
    index_.clear();
    return out;
}

void summary_builder::complete(tally& t, const std::vector<std::string>& sources, cost_unit unit) {
    {
        setting_summary& s = t.summary;
        t.successes.move_into(s.counts.successes);
        t.misses.move_into(s.counts.misses);
        s.unit = unit;
        const double scale = unit_scale(s, unit);
        const double limit = s.generation_limit ? static_cast<double>(*s.generation_limit)
                                                : std::numeric_limits<double>::quiet_NaN();
        s.source = s.files == 1 && t.first_source < sources.size() ? sources[t.first_source] : std::string();
        s.success_rate = static_cast<double>(s.successes) / static_cast<double>(s.runs);
        s.success_interval = wilson_interval(s.successes, s.runs);
        if (s.successes > 0) {
            s.ert = scale * static_cast<double>(t.generation_sum / static_cast<long double>(s.successes));
            const interval in_generations = ert_interval(s.counts, limit);
            s.ert_interval = {scale * in_generations.low, scale * in_generations.high};
            s.mean_cost = finite(scale * t.success_generation_sum / static_cast<long double>(s.successes));
            s.cost_q1 = scale * histogram_quantile(s.counts.successes, s.successes, 0.25);
            s.cost_median = scale * histogram_quantile(s.counts.successes, s.successes, 0.5);
            s.cost_q3 = scale * histogram_quantile(s.counts.successes, s.successes, 0.75);
        } else {
            s.ert = kInfinity;
            const interval in_generations = ert_interval(s.counts, limit);
            s.ert_interval = {scale * in_generations.low, in_generations.high};
        }
        if (t.foms > 0) s.mean_fom = finite(t.fom_sum / static_cast<long double>(t.foms));
    }
}

}  // namespace garesult
