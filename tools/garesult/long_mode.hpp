#pragma once
// garesult --long: the runs of the results files with their trajectories joined, one row
// per run and improvement (views/listing.hpp), as the results files are read.
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "analysis/cost.hpp"
#include "reading/results_file.hpp"
#include "reading/sweep_places.hpp"
#include "reading/trajectory_join.hpp"
#include "views/listing.hpp"

namespace garesult {

class long_listing {
public:
    // `trouble` hears of a trajectories file that cannot be read (the exit status says
    // so); malformed and uncounted lines are said on standard error.
    long_listing(std::ostream& out, views::format f, analysis::cost_unit unit, const reading::trouble_reporter& trouble);
    void start_file(const std::string& results_path);
    // The rows of the file's next experiment; call while the results file is locked.
    void add(const reading::experiment& e, std::string_view source, const reading::sweep_place& place);
    void finish_file();
    // The CSV header when no row came; then, per setting, the runs that no counted line
    // told of, on standard error.
    void finish();

private:
    reading::trajectory_join join_;
    views::long_writer writer_;
    // Per settings text: its runs, and those without a counted line.
    std::unordered_map<std::string, std::pair<std::uint64_t, std::uint64_t>> runs_;
    std::string key_;
    std::pair<std::uint64_t, std::uint64_t>* last_ = nullptr;
};

}  // namespace garesult
