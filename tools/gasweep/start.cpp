#include "gasweep/start.hpp"

#include <unistd.h>

#include <iostream>
#include <system_error>

#include "reading/sweep_places.hpp"
#include "sweep/folder.hpp"
#include "sweep/runner.hpp"

namespace gasweep {

namespace fs = std::filesystem;
using namespace sweep;

namespace {

// A done job whose seeds.tsv is missing or not its own gets it again, so that the
// reader names every run's seed. (Done jobs are real folders: the done rule says so.)
void restore_seeds_of_done_jobs(const options& o, const std::vector<setting>& settings,
                                const std::vector<job_to_run>& to_run, const sweep_record& record) {
    const stream_layout layout = layout_of(settings);
    std::size_t next = 0;
    for (unsigned long long j = 1; j <= settings.size(); ++j) {
        if (next < to_run.size() && to_run[next].job == j) {
            ++next;
            continue;
        }
        const fs::path file = job_folder(o, j, settings.size()) / kSeedsFile;
        const std::string wanted = job_seeds_text(record, layout, j);
        std::string why;
        if (reading::read_seeds_file(file.string(), why) == wanted) continue;
        try {
            replace_file(file, wanted);
        } catch (const std::system_error& e) {
            std::cerr << "gasweep: warning: " << e.what() << "; the reader will not know the seeds of job "
                      << job_name(j, settings.size()) << '\n';
        }
    }
}

}  // namespace

void print_dry_run(const options& o, const std::vector<setting>& settings, const std::vector<job_to_run>& jobs,
                   const std::optional<sweep_record>& record, bool trajectories) {
    const stream_layout layout = layout_of(settings);
    for (const job_to_run& j : jobs) {
        std::cout << kJobsFolder << '/' << job_name(j.job, settings.size()) << ": ";
        if (record) std::cout << "GADEMO_SEEDS=" << seed_list(record, layout, j.job, j.kept) << ' ';
        if (trajectories) std::cout << "GADEMO_TRAJECTORIES=" << kTrajectoriesFile << ' ';
        std::cout << "gademo";
        setting s = settings[j.job - 1];
        s[kExperimentsIndex] = std::to_string(experiments_of(s) - j.kept);
        for (const std::string& v : s) std::cout << ' ' << shell_word(v);
        std::cout << '\n';
    }
    std::cout << jobs.size() << " of " << settings.size() << " jobs would run in " << shown(o.out);
    if (record) std::cout << " (seed " << record->base << ")";
    std::cout << '\n';
}

void prepare_folder(const options& o, const std::vector<setting>& settings, std::vector<job_to_run>& jobs,
                    bool holds_sweep, bool made_folder, const std::optional<sweep_record>& record, bool& resumable) {
    const fs::path dir = o.out;
    if (!holds_sweep) {
        try {
            if (const int s = stop_requested()) throw stopped_while_starting{s};
            const std::string text = settings_text(settings);
            replace_file(dir / kSweepFile, sweep_text(*record, text));
            replace_file(dir / kSettingsFile, text);
        } catch (...) {
            ::unlink((dir / kSweepFile).c_str());
            if (made_folder) {
                ::unlink((dir / kJobLog).c_str());
                ::rmdir(dir.c_str());
            }
            throw;
        }
        resumable = true;
        make_folder(dir / kJobsFolder);
    }
    resumable = true;
    std::size_t made = 0;
    const stream_layout layout = layout_of(settings);
    for (job_to_run& j : jobs) {
        if (++made % 64 == 0)
            if (const int s = stop_requested()) throw stopped_while_starting{s};
        const fs::path folder = job_folder(o, j.job, settings.size());
        const job_results r = j.kept > 0
                                  ? read_job_results(dir, job_name(j.job, settings.size()), settings[j.job - 1], true)
                                  : job_results{};
        j.kept = r.experiments;
        keep_experiments(folder, r.kept);
        if (record) write_new_file(folder / kSeedsFile, job_seeds_text(*record, layout, j.job));
    }
    if (const int s = stop_requested()) throw stopped_while_starting{s};
    if (holds_sweep && record) restore_seeds_of_done_jobs(o, settings, jobs, *record);
}

}  // namespace gasweep
