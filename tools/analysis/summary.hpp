#pragma once
// Statistics per setting (the parameter text without its figure of merit), kept in memory
// that grows with the number of settings and of distinct generation figures, not with the
// number of runs:
//
// - success rate k/n with its Wilson score interval at 95 %;
// - ert, the expected running time: the cost of all runs (a miss costs what it ran)
//   divided by the successes, infinite without a success, with its 95 % interval
//   (statistics/ert.hpp) worked out from the counts per figure, in time that grows with
//   the number of distinct figures, not of runs;
// - quartiles (q1, median, q3) of the costs of the successes (type 7);
// - mean figure of merit over the runs whose figure the record holds.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <unordered_map>
#include <vector>

#include "analysis/cost.hpp"
#include "reading/record_texts.hpp"
#include "statistics/counts.hpp"
#include "statistics/interval.hpp"
#include "statistics/sum.hpp"

namespace analysis {

// The cost figures (ert, its interval, the quartiles and mean of the successes' costs) are
// in `unit`; a cost that needs K when the record lost it is NaN (unknown). Its costs
// follow from its cost basis (K and the generation a miss stops at).
struct setting_summary : cost_basis {
    std::string settings;
    reading::parameter_fields values;  // of the setting; fom empty
    cost_unit unit = cost_unit::evaluations;
    std::uint64_t runs = 0, successes = 0;
    double success_rate = 0.0;
    statistics::interval success_interval;
    double ert = 0.0;  // infinite without a success
    statistics::interval ert_interval;
    std::optional<double> mean_cost, cost_q1, cost_median, cost_q3;  // of the successes
    std::optional<double> mean_fom;
    std::string source;  // the one file the runs came from; empty when several
    std::size_t files = 0;
    statistics::run_counts counts;  // by generation, whatever the unit
};

// The order of settings in every output: by the values of K, G, E, M, C and T (a value
// the record lost after the known ones), then by the settings text. The key refers to the
// summary's text.
using setting_key = std::tuple<std::pair<bool, double>, std::pair<bool, double>, std::pair<bool, double>,
                               std::pair<bool, double>, std::pair<bool, double>, std::pair<bool, double>,
                               std::string_view>;
setting_key order_key(const setting_summary& s);

// Collects experiments one at a time; `source` is the index of the file they come from,
// files being read one after the other.
class summary_builder {
public:
    void add(const reading::experiment& e, std::size_t source);
    // The summaries sorted by the values of K, G, E, M, C and T (a value the record lost
    // sorts after the known ones), then by the settings text.
    // Cost figures in `unit`.
    std::vector<setting_summary> finish(const std::vector<std::string>& sources,
                                        cost_unit unit = cost_unit::evaluations);

private:
    struct tally {
        setting_summary summary;
        statistics::figure_counter successes, misses;
        statistics::compensated_sum generation_sum, success_generation_sum;
        statistics::thousandths_mean fom_mean;
        std::uint64_t foms = 0;
        std::size_t first_source = 0, last_source = 0;
    };
    static void complete(tally& t, const std::vector<std::string>& sources, cost_unit unit);
    std::unordered_map<std::string, std::size_t> index_;
    std::vector<tally> tallies_;
    std::string key_;       // the settings of the last run added
    std::size_t last_ = 0;  // and their tally
};

}  // namespace analysis
