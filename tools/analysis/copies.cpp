#include "analysis/copies.hpp"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "statistics/portable_math.hpp"

namespace analysis {

namespace {

// How many of the values repeat one before them.
template <typename T>
std::size_t repeats(std::vector<T>& values) {
    std::sort(values.begin(), values.end());
    return values.size() - static_cast<std::size_t>(std::unique(values.begin(), values.end()) - values.begin());
}

// The shortest period of a sequence (its length when it has none shorter), by the
// prefix function (Knuth, Morris and Pratt 1977).
std::size_t shortest_period(const std::vector<std::uint64_t>& s) {
    std::vector<std::size_t> border(s.size(), 0);
    for (std::size_t i = 1; i < s.size(); ++i) {
        std::size_t k = border[i - 1];
        while (k > 0 && s[i] != s[k]) k = border[k - 1];
        if (s[i] == s[k]) ++k;
        border[i] = k;
    }
    return s.empty() ? 0 : s.size() - border.back();
}

}  // namespace

copy_finder::marks& copy_finder::of(std::string_view settings_text) {
    auto at = index_.find(settings_text);
    if (at == index_.end()) {
        at = index_.emplace(std::string(settings_text), marks_.size()).first;
        marks_.push_back({std::string(settings_text), {}, {}});
    }
    return marks_[at->second];
}

void copy_finder::add(std::string_view settings_text, const std::optional<std::uint32_t>& seed) {
    if (seed) of(settings_text).seeds.push_back(*seed);
}

void copy_finder::add_trajectory(std::string_view settings_text, std::uint64_t fingerprint) {
    of(settings_text).trajectories.push_back(fingerprint);
}

std::vector<copied_setting> copy_finder::copies() {
    std::vector<copied_setting> found;
    for (marks& m : marks_) {
        const copied_setting c{m.settings, repeats(m.seeds), repeats(m.trajectories)};
        if (c.copies > 0 || c.trajectory_copies > 0) found.push_back(c);
    }
    return found;
}

std::optional<repeated_sequence> repeated_experiments(const std::vector<std::uint64_t>& pairs) {
    const std::size_t period = shortest_period(pairs);
    if (period == 0 || period == pairs.size() || pairs.size() % period != 0) return std::nullopt;
    // The chance that independent runs, each drawn from the file's mix, repeat the block
    // after its first copy: the product of the shares of the experiments repeated.
    std::unordered_map<std::uint64_t, std::uint64_t> in_block;
    for (std::size_t i = 0; i < period; ++i) ++in_block[pairs[i]];
    const auto copies = static_cast<double>(pairs.size() / period);
    double log_chance = 0.0;
    for (const auto& [pair, count] : in_block)
        log_chance += (copies - 1) * static_cast<double>(count) *
                      statistics::portable::log(static_cast<double>(count) / static_cast<double>(period));
    if (!(log_chance < statistics::portable::log(kCopyChance))) return std::nullopt;
    return repeated_sequence{pairs.size() / period, period};
}

}  // namespace analysis
