/*
 * Condenses a stream of runs into one summary per setting. add finds the tally of a run's settings
 * and updates its counts and sums without keeping the run; finish derives rates, costs and
 * intervals from the tallies on several threads, sorts the summaries and empties the tallies.
 * Generations are the measure until complete multiplies by the unit's factor, so the unit need not
 * be known while reading.
 */
#include "analysis/summary.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <system_error>
#include <thread>

#include "statistics/ert.hpp"
#include "statistics/proportion.hpp"
#include "statistics/quantile.hpp"

namespace analysis {

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

std::optional<double> finite(double v) {
    if (!std::isfinite(v)) return std::nullopt;
    return v;
}

}  // namespace

// The leading bool is true for a lost value, and false sorts first. The key views s.settings, so
// it holds just while that summary stays alive and unmoved.
setting_key order_key(const setting_summary& s) {
    auto v = [](const std::string& t) {
        const std::optional<double> d = reading::record_number(t);
        return std::make_pair(!d.has_value(), d.value_or(0.0));
    };
    const reading::parameter_fields& f = s.values;
    return std::make_tuple(v(f.capacity), v(f.goal), v(f.error_level), v(f.mutation), v(f.crossover),
                           v(f.transcription), std::string_view(s.settings));
}

void summary_builder::add(const reading::experiment& e, std::size_t source) {
    const std::string_view settings = reading::settings_text(e.parameter_text);
    // The runs of a setting mostly come one after the other (a job's file holds one).
    if (tallies_.empty() || settings != key_) {
        key_.assign(settings);
        last_ = index_.try_emplace(key_, tallies_.size()).first->second;
    }
    // A settings text new to the index was given the number of tallies as its place, one past the
    // last, which marks its tally as still to be made.
    const bool added = last_ == tallies_.size();
    if (added) {
        tally& t = tallies_.emplace_back();
        t.summary.settings = key_;
        t.summary.values = e.parameters;
        t.summary.values.fom.clear();
        static_cast<cost_basis&>(t.summary) = cost_basis_of(t.summary.values);
        t.first_source = t.last_source = source;
        t.summary.files = 1;
    }
    tally& t = tallies_[last_];
    // Just the previous source is remembered: files taken in the order 0, 1, 0 would count as 3.
    if (source != t.last_source) {
        t.last_source = source;
        ++t.summary.files;
    }
    ++t.summary.runs;
    // The cost basis has to be set by now, since a miss is counted at the limit it holds.
    const double figure = generations_run(t.summary, e.outcome);
    t.generation_sum.add(figure);
    if (e.outcome.achieved) {
        ++t.summary.successes;
        t.success_generation_sum.add(figure);
        t.successes.add(figure);
    } else {
        t.misses.add(figure);
    }
    if (const std::optional<double> fom = reading::record_number(e.parameters.fom)) {
        t.fom_mean.add(*fom);
        ++t.foms;
    }
}

std::vector<setting_summary> summary_builder::finish(const std::vector<std::string>& sources, cost_unit unit) {
    // The settings are independent: they are worked out on several threads with the same
    // result as on one.
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        // The atomic counter hands each index to one thread, so the tallies need no lock.
        for (std::size_t i = next++; i < tallies_.size(); i = next++) complete(tallies_[i], sources, unit);
    };
    // One more thread per 16 settings, up to 8: 40 settings allow 40 / 16 + 1 = 3.
    // hardware_concurrency may return 0, hence the floor of 1.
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
    using key = setting_key;
    std::vector<std::pair<key, std::size_t>> order;
    order.reserve(tallies_.size());
    for (std::size_t i = 0; i < tallies_.size(); ++i) order.emplace_back(order_key(tallies_[i].summary), i);
    std::sort(order.begin(), order.end());
    std::vector<setting_summary> out;
    out.reserve(tallies_.size());
    // The sort has to be over here: moving a summary takes away the text its key views.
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
        // runs is at least 1, because add makes a tally and counts its first run in the same call.
        s.success_rate = static_cast<double>(s.successes) / static_cast<double>(s.runs);
        s.success_interval = statistics::wilson_interval(s.successes, s.runs);
        if (s.successes > 0) {
            // Misses are in the sum but not in the divisor. Successes at 5 and 7 and a miss of 12
            // generations with K = 10 give 10 * (24 / 2) = 120 evaluations.
            s.ert = scale * (t.generation_sum.value() / static_cast<double>(s.successes));
            const statistics::interval in_generations = statistics::ert_interval(s.counts, limit);
            s.ert_interval = {scale * in_generations.low, scale * in_generations.high};
            s.mean_cost = finite(scale * (t.success_generation_sum.value() / static_cast<double>(s.successes)));
            s.cost_q1 = scale * statistics::quantile(s.counts.successes, s.successes, 0.25);
            s.cost_median = scale * statistics::quantile(s.counts.successes, s.successes, 0.5);
            s.cost_q3 = scale * statistics::quantile(s.counts.successes, s.successes, 0.75);
        } else {
            s.ert = kInfinity;
            const statistics::interval in_generations = statistics::ert_interval(s.counts, limit);
            // The upper end stays unscaled, so a NaN scale makes the lower end unknown and leaves
            // the upper one as ert_interval gave it.
            s.ert_interval = {scale * in_generations.low, in_generations.high};
        }
        if (t.foms > 0) s.mean_fom = finite(t.fom_mean.value());
    }
}

}  // namespace analysis
