/*
 * Builds the small data sets that several analysis tests share. Settings and outcomes are turned
 * into experiments and passed through the real builders, so the tests get summaries and anytime
 * views made in the usual way rather than filled in by hand.
 */
#include "tools/analysis/summaries_by_hand.hpp"

#include <utility>

#include "tools/reading/runs_by_hand.hpp"

namespace tools_test {

std::vector<analysis::setting_summary> summaries_of(const std::vector<runs_of>& settings, analysis::cost_unit unit) {
    analysis::summary_builder builder;
    // A generation of 0 marks a miss, which is handed over with the generation text 1.
    for (const runs_of& s : settings)
        for (const int g : s.generations)
            builder.add(experiment_of(s.settings, g > 0, std::to_string(g > 0 ? g : 1)), 0);
    return builder.finish({"a.dat"}, unit);
}

std::vector<analysis::setting_summary> two_tasks() {
    analysis::summary_builder builder;
    // Task E=100: K=10 reaches the goal quickly, K=20 never; task E=50 alone.
    for (int r = 0; r < 20; ++r) {
        builder.add(experiment_of(setting_text(10, "3.14159000", 100, "0.900"), true, std::to_string(5 + r % 3)), 0);
        builder.add(experiment_of(setting_text(20, "3.14159000", 100, "0.900"), false, "1280"), 0);
        // Even runs reach the goal in generation 6, 7 or 8; odd ones miss at the limit 100 x 256 /
        // 10 = 2560.
        builder.add(experiment_of(setting_text(10, "3.14159000", 100, "0.800"), r % 2 == 0,
                                  std::to_string(r % 2 == 0 ? 6 + r % 3 : 2560)),
                    0);
        builder.add(experiment_of(setting_text(10, "3.14159000", 50, "0.900"), true, "40"), 0);
    }
    return builder.finish({"a.dat"});
}

std::string two_trajectories() {
    return kTrajectoriesHeader +
           "1\tK:10 G:  3.14159000 E:10 M:0.900 CI:0.500 T:0.950\tachieved\t5\t1:80.00000 3:30.00000 4:12.00000\n" +
           "2\tK:10 G:  3.14159000 E:10 M:0.900 CI:0.500 T:0.950\tmissed\t256\t1:150.00000 2:60.00000 10:20.00000\n";
}

std::vector<analysis::anytime_setting> anytime_of(const std::string& bytes, analysis::anytime_options options) {
    analysis::anytime_builder builder(std::move(options));
    // Only the runs are used: a malformed line in the bytes would go missing from the views
    // without failing here.
    for (const reading::trajectory& t : scan_trajectories(bytes).runs) builder.add(t);
    return builder.finish();
}

}  // namespace tools_test
