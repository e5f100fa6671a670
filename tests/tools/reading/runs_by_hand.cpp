/*
 * Turns short arguments into the experiments, settings texts and scanned trajectories that the
 * reader's tests work with.
 */
#include "tools/reading/runs_by_hand.hpp"

#include <string_view>

namespace tools_test {

reading::experiment experiment_of(const std::string& settings, bool achieved, const std::string& generation,
                                  const std::string& fom) {
    reading::experiment e;
    e.parameter_text = settings + " FOM:" + fom;
    // The result is dereferenced unchecked, so settings must form a text that the parser accepts.
    e.parameters = *reading::parse_parameter_text(e.parameter_text);
    e.outcome = {achieved, generation};
    return e;
}

std::string setting_text(int k, const char* goal, int e, const char* m) {
    // A minus sign takes the place of the second blank, so the digits of 3.14 and -3.14 start in
    // the same column.
    return "K:" + std::to_string(k) + (goal[0] == '-' ? " G: " : " G:  ") + goal + " E:" + std::to_string(e) +
           " M:" + m + " CI:0.500 T:0.950";
}

scanned_trajectories scan_trajectories(const std::string& bytes, std::size_t piece) {
    trajectory_keeper c;
    reading::trajectory_scanner scanner(c);
    // piece must be above 0, or this loop never ends.
    for (std::size_t i = 0; i < bytes.size(); i += piece) scanner.feed(std::string_view(bytes).substr(i, piece));
    scanner.finish();
    return std::move(c.found);
}

}  // namespace tools_test
