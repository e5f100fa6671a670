#pragma once
// Where each experiment stands in a sweep: the job folder it ran in (the results file's
// folder, when that is .../jobs/NNNN/), its number in its results file, and its seed: the
// one its trajectory line records (trajectories.tsv beside the file, from its second
// version on: gademo writes the seed it ran from), else the one seeds.tsv beside the file
// gives it (a sweep records one line "n<TAB>seed" per experiment).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "reading/record_texts.hpp"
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
    // Starts a file: takes its job from the path and reads seeds.tsv and the recorded
    // seeds of trajectories.tsv beside it. A seeds.tsv that is not in the sweep's form is
    // reported and leaves those seeds unknown.
    void start_file(const std::string& path, const trouble_reporter& report);
    // The place of the file's next experiment, `e`. A recorded seed counts only from the
    // one line of its number whose settings are e's; one that is not the seed seeds.tsv
    // gives the experiment is told to `report` (once per file): it ran from another seed
    // than its sweep gave it (a gademo that did not take GADEMO_SEEDS).
    sweep_place next(const experiment& e, const trouble_reporter& report);
    // The same without a recorded seed (an experiment whose text is not at hand).
    sweep_place next();

    // The seed an experiment's trajectory line records.
    struct recorded {
        std::uint32_t seed = 0;
        std::string settings;  // the key of its line's settings (reading/trajectory_pairing.hpp)
        bool repeated = false;  // more than one line of its number: none counts
    };

private:
    std::string job_, path_;
    std::vector<std::uint32_t> seeds_;
    std::unordered_map<long long, recorded> recorded_;
    std::uint64_t count_ = 0;
    bool told_ = false;
};

// Whether the sweep folder asks its report to leave the anytime views out: its sweep.tsv
// records "views<TAB>0" (a sweep made without --trajectories, which keeps them all the
// same). Any other folder, or a sweep.tsv that cannot be read, hides nothing.
bool sweep_hides_views(const std::string& folder);

// The bytes of a seeds.tsv: a regular file (opened without blocking) of at most 1 MiB;
// none when it is missing, or, with `why` saying so, when it cannot be taken.
std::optional<std::string> read_seeds_file(const std::string& path, std::string& why);

// The seeds of a seeds.tsv text, in experiment order; none when it is not one (`why`
// says what is wrong).
std::optional<std::vector<std::uint32_t>> parse_seeds(std::string_view text, std::string& why);

}  // namespace reading
