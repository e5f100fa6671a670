/*
 * Gathers the experiments of one setting's jobs into counts per generation, successes apart from
 * misses, and derives the mean cost from those counts.
 */
#include "sweep/race_runs.hpp"

#include <map>

#include "reading/generation_limit.hpp"
#include "reading/results_file.hpp"
#include "statistics/sum.hpp"
#include "sweep/folder.hpp"

namespace sweep {

double race_runs::mean_cost() const {
    if (runs == 0) return 0.0;
    statistics::compensated_sum sum;
    // Costs are summed in generations and scaled once at the end: at scale 100, two successes at
    // generation 30 and a miss at limit 50 give 100 * 110 / 3, about 3667.
    for (const auto& [figure, count] : counts.successes) sum.add(figure * static_cast<double>(count));
    for (const auto& [figure, count] : counts.misses) sum.add(figure * static_cast<double>(count));
    return scale * sum.value() / static_cast<double>(runs);
}

race_runs read_race_runs(const std::filesystem::path& folder, const std::vector<setting>& grid,
                         const std::vector<unsigned long long>& jobs) {
    race_runs r;
    if (jobs.empty()) return r;
    // Job numbers start at 1. The first job's values serve for the scale and limit of all, so the
    // jobs must belong to one setting.
    const setting& values = grid[jobs.front() - 1];
    const long long K = gademo_integer(values[0]).value_or(1);
    r.scale = static_cast<double>(K);
    r.limit = static_cast<double>(reading::generation_limit(K, gademo_integer(values[2]).value_or(1)).value_or(1));
    // The maps merge equal generations and hand them over in ascending order.
    std::map<double, std::uint64_t> successes, misses;
    for (const unsigned long long job : jobs) {
        const job_results results = read_job_results(folder, job_name(job, grid.size()), grid[job - 1], true);
        for (const reading::experiment& e : reading::scan_bytes(results.kept).experiments) {
            ++r.runs;
            if (e.outcome.achieved) ++successes[reading::record_number(e.outcome.generation_or_limit).value_or(0.0)];
            else ++misses[r.limit];
        }
    }
    r.counts.successes.assign(successes.begin(), successes.end());
    r.counts.misses.assign(misses.begin(), misses.end());
    return r;
}

}  // namespace sweep
