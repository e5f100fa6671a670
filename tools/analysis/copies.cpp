#include "analysis/copies.hpp"

#include <algorithm>

namespace analysis {

void copy_finder::add(std::string_view settings_text, const std::optional<std::uint32_t>& seed) {
    if (!seed) return;
    auto at = index_.find(settings_text);
    if (at == index_.end()) {
        at = index_.emplace(std::string(settings_text), seeds_.size()).first;
        seeds_.emplace_back(std::string(settings_text), std::vector<std::uint32_t>{});
    }
    seeds_[at->second].second.push_back(*seed);
}

std::vector<copied_setting> copy_finder::copies() {
    std::vector<copied_setting> found;
    for (auto& [setting, seeds] : seeds_) {
        std::sort(seeds.begin(), seeds.end());
        const auto distinct = static_cast<std::size_t>(std::unique(seeds.begin(), seeds.end()) - seeds.begin());
        if (seeds.size() > distinct) found.push_back({setting, seeds.size() - distinct});
    }
    return found;
}

}  // namespace analysis
