#pragma once
// The settings as the views name and order them: their six parameters by letter, which of
// them vary, a short label for each setting, and the order of the tables.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "analysis/summary.hpp"

namespace analysis {

// The six parameters of a setting, K G E M C T, by their index 0..5.
inline constexpr std::size_t kParameters = 6;

// The parameters by their letters K G E M C T; empty when the letter is none of them.
std::optional<std::size_t> parameter_index(const std::string& letter);
const char* parameter_letter(std::size_t index);
// The value of parameter `index` as the record wrote it (empty when the cut took it).
const std::string& parameter_value(const setting_summary& s, std::size_t index);
// Whether the summaries hold more than one value of the parameter.
bool parameter_varies(const std::vector<setting_summary>& summaries, std::size_t index);

// A label for each setting: the parameters that differ between the settings, as
// "K=10 E=50" (the whole settings text when none differs, or when two settings would
// share a label).
std::vector<std::string> setting_labels(const std::vector<setting_summary>& summaries);


}  // namespace analysis
