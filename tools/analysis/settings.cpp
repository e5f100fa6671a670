/*
 * Gives the six parameters a fixed index and builds labels on it. setting_labels walks the
 * parameters in that order, appends the varying ones to every label and falls back to the settings
 * text where that does not tell two settings apart.
 */
#include "analysis/settings.hpp"

#include <map>

namespace analysis {

namespace {

constexpr const char* kLetters[kParameters] = {"K", "G", "E", "M", "C", "T"};

std::string shown_value(const std::string& text) { return text.empty() ? "?" : text; }

}  // namespace

std::optional<std::size_t> parameter_index(const std::string& letter) {
    for (std::size_t i = 0; i < std::size(kLetters); ++i)
        if (letter == kLetters[i]) return i;
    return std::nullopt;
}

const char* parameter_letter(std::size_t index) { return kLetters[index]; }

const std::string& parameter_value(const setting_summary& s, std::size_t index) {
    const reading::parameter_fields& f = s.values;
    // This order must match kLetters; a swap in one alone would print a value under another's
    // letter.
    const std::string* fields[] = {&f.capacity, &f.goal, &f.error_level, &f.mutation, &f.crossover, &f.transcription};
    return *fields[index];
}

bool parameter_varies(const std::vector<setting_summary>& summaries, std::size_t index) {
    // Comparing with the first is enough, and an empty vector never reaches front().
    for (const setting_summary& s : summaries)
        if (parameter_value(s, index) != parameter_value(summaries.front(), index)) return true;
    return false;
}

std::vector<std::string> setting_labels(const std::vector<setting_summary>& summaries) {
    std::vector<std::string> labels(summaries.size());
    bool any = false;
    for (std::size_t p = 0; p < std::size(kLetters); ++p) {
        if (!parameter_varies(summaries, p)) continue;
        any = true;
        for (std::size_t i = 0; i < summaries.size(); ++i)
            labels[i] += (labels[i].empty() ? "" : " ") + std::string(kLetters[p]) + "=" +
                         shown_value(parameter_value(summaries[i], p));
    }
    if (!any)
        for (std::size_t i = 0; i < summaries.size(); ++i) labels[i] = summaries[i].settings;
    // Settings the cut made alike in every value still differ in their texts.
    std::map<std::string, int> seen;
    // Labels are counted before a replacement, so both of two equal labels find 2 and both give
    // way to the full text.
    for (const std::string& l : labels) ++seen[l];
    for (std::size_t i = 0; i < summaries.size(); ++i)
        if (seen[labels[i]] > 1) labels[i] = summaries[i].settings;
    return labels;
}

}  // namespace analysis
