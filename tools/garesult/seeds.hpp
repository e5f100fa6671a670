#pragma once
// Where each experiment stands in a sweep: the job folder it ran in (the results file's
// folder, when that is .../jobs/NNNN/), its number in its results file, and its seed from
// seeds.tsv beside the file (a sweep records one line "n<TAB>seed" per experiment). And
// the runs of one setting that repeat the seed of another of its runs: copies, not
// independent runs.
#include <cstdint>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "garesult/results_reader.hpp"

namespace garesult {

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

// Collects the recorded seeds of each setting, and reports the settings whose runs
// repeat each other's seeds.
class copy_finder {
public:
    void add(std::string_view settings_text, const std::optional<std::uint32_t>& seed);
    // One line per setting with copies, in the order the settings were first seen:
    // garesult: setting "TEXT": N runs repeat the seed of another run (copies)
    void report(std::ostream& err);

private:
    std::map<std::string, std::size_t, std::less<>> index_;
    std::vector<std::pair<std::string, std::vector<std::uint32_t>>> seeds_;
};

}  // namespace garesult
