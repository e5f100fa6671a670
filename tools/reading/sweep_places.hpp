#pragma once
// Where each experiment stands in a sweep: the job folder it ran in (the results file's
// folder, when that is .../jobs/NNNN/), its number in its results file, and its seed from
// seeds.tsv beside the file (a sweep records one line "n<TAB>seed" per experiment). And
// the runs of one setting that repeat the seed of another of its runs: copies, not
// independent runs.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "reading/results_file.hpp"
#include "reading/visible.hpp"

namespace reading {

struct sweep_place {
    std::string job;              // empty when the file is not in a job folder
    std::uint64_t experiment = 0;  // from 1
    std::optional<std::uint32_t> seed;
};

// The places of the experiments of one results file after another.
class sweep_places {
public:
    // Starts a file: takes its job from the path and reads seeds.tsv beside it. A
    // seeds.tsv that is not in the sweep's form is reported and leaves the seeds unknown.
    void start_file(const std::string& path, const trouble_reporter& report);
    // The place of the file's next experiment.
    sweep_place next();

private:
    std::string job_;
    std::vector<std::uint32_t> seeds_;
    std::uint64_t count_ = 0;
};

// The bytes of a seeds.tsv: a regular file (opened without blocking) of at most 1 MiB;
// none when it is missing, or, with `why` saying so, when it cannot be taken.
std::optional<std::string> read_seeds_file(const std::string& path, std::string& why);

// The seeds of a seeds.tsv text, in experiment order; none when it is not one (`why`
// says what is wrong).
std::optional<std::vector<std::uint32_t>> parse_seeds(std::string_view text, std::string& why);

}  // namespace reading
