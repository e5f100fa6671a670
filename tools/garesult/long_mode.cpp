/*
 * Joins each experiment with its trajectory, passes both to the row writer and counts, per
 * settings text, the runs left without a line. start_file, add and finish_file serve one results
 * file at a time; finish comes after the last of them, because its warnings need the complete
 * counts.
 */
#include "garesult/long_mode.hpp"

#include <algorithm>
#include <iostream>
#include <vector>

#include "reading/visible.hpp"

namespace garesult {

long_listing::long_listing(std::ostream& out, views::format f, analysis::cost_unit unit,
                           const reading::trouble_reporter& trouble)
    : join_(trouble,
            [](const std::string& path, const std::string& message) {
                std::cerr << "garesult: " << reading::visible_text(path) << ": " << message << '\n';
            },
            std::cerr),
      writer_(out, f, unit) {}

void long_listing::start_file(const std::string& results_path) { join_.start_file(results_path); }

void long_listing::add(const reading::experiment& e, std::string_view source, const reading::sweep_place& place) {
    // Null when no counted line belongs to the run; the writer is still called, and the run is
    // tallied as uncovered below.
    const reading::trajectory* t = join_.line_of(e);
    writer_.add(e, source, place, t);
    // The runs of a setting mostly come one after the other.
    const std::string_view settings = reading::settings_text(e.parameter_text);
    // Consecutive runs with equal settings reuse last_ and skip the map lookup.
    if (last_ == nullptr || settings != key_) {
        key_.assign(settings);
        last_ = &runs_[key_];  // an unordered_map keeps its elements in place
    }
    ++last_->first;
    if (t == nullptr) ++last_->second;
}

void long_listing::finish_file() { join_.finish_file(); }

void long_listing::finish() {
    writer_.finish();
    std::vector<std::pair<std::string, std::pair<std::uint64_t, std::uint64_t>>> uncovered;
    for (const auto& [settings, n] : runs_)
        if (n.second > 0) uncovered.emplace_back(settings, n);
    // The map has no defined order; sorting by settings text makes the warnings repeatable.
    std::sort(uncovered.begin(), uncovered.end());
    for (const auto& [settings, n] : uncovered) {
        const auto [runs, without] = n;
        std::cerr << "garesult: warning: no counted trajectory line for ";
        // With 3 runs, 3 uncovered reads "the 3 runs of", 2 uncovered "2 of the 3 runs of".
        if (without == runs) std::cerr << "the " << runs << (runs == 1 ? " run of " : " runs of ");
        else std::cerr << without << " of the " << runs << " runs of ";
        std::cerr << reading::visible_text(settings) << "; "
                  << (without == 1 ? "it has" : "each has") << " one row, with trajectory false and the improvement "
                  << "fields empty\n";
    }
}

}  // namespace garesult
