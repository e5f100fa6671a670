#pragma once
// Runs of one setting that repeat the seed of another of its runs: copies, not
// independent runs.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace analysis {

// The settings whose runs repeat each other's seeds, and how many runs are such repeats.
struct copied_setting {
    std::string settings;
    std::size_t copies = 0;
};

// Collects the recorded seeds of each setting.
class copy_finder {
public:
    void add(std::string_view settings_text, const std::optional<std::uint32_t>& seed);
    // The settings with copies, in the order the settings were first seen.
    std::vector<copied_setting> copies();

private:
    std::map<std::string, std::size_t, std::less<>> index_;
    std::vector<std::pair<std::string, std::vector<std::uint32_t>>> seeds_;
};

}  // namespace analysis
