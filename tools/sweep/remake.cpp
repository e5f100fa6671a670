/*
 * Runs gademo again for the experiments whose trajectories a job lacks and splices the new lines
 * among those it holds. The run happens in a scratch folder, which gives back two files: the
 * results, compared pair by pair with the stored bytes, and the trajectories, parsed, checked and
 * renumbered. The results are compared before the trajectories are read, so a run that differs
 * contributes no line. The outcome is built in memory; the job's own folder is not touched here.
 */
#include "sweep/remake.hpp"

#include <stdlib.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdio>
#include <system_error>

#include "reading/trajectories.hpp"
#include "reading/trajectory_pairing.hpp"
#include "records/lookup.hpp"
#include "records/record.hpp"
#include "sweep/folder.hpp"
#include "sweep/runner.hpp"

namespace sweep {

namespace fs = std::filesystem;

namespace {

// The bytes of one experiment, two records: experiment n starts at byte (n - 1) * kPair of the
// stored results.
constexpr std::size_t kPair = 2 * RECORD_SIZE;

// A folder of its own under the temporary folder, removed with everything in it.
class scratch_folder {
public:
    scratch_folder() {
        // mkdtemp writes the name it chose over the X's, so it needs a writable string, not the
        // path itself.
        std::string name = (fs::temp_directory_path() / "gasweep-remake-XXXXXX").string();
        if (::mkdtemp(name.data()) == nullptr)
            throw std::system_error(errno, std::generic_category(), "cannot create a scratch folder in " +
                                                                        fs::temp_directory_path().string());
        path_ = name;
    }
    ~scratch_folder() {
        std::error_code ignored;
        // The error_code overload does not throw on a failed removal, which matters in a
        // destructor.
        fs::remove_all(path_, ignored);
    }
    // A copy would remove the folder while the other object still uses it.
    scratch_folder(const scratch_folder&) = delete;
    scratch_folder& operator=(const scratch_folder&) = delete;
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// The lines of a trajectories text that read as trajectories: each with its text.
std::vector<std::pair<reading::trajectory, std::string>> trajectories_in(const std::string& text) {
    struct keep : reading::trajectory_handler {
        std::vector<std::pair<reading::trajectory, std::string>> found;
        std::string_view line;
        void on_trajectory(const reading::trajectory& t) override { found.emplace_back(t, std::string(line)); }
        // Lines that do not parse are dropped here; the caller notices them by the count.
        void on_problem(long long, const std::string&) override {}
    } k;
    reading::trajectory_scanner scanner(k);
    reading::scan_lines(text, scanner, [&](std::string_view line) { k.line = line; });
    return k.found;
}

std::string read_file_bytes(const fs::path& p) {
    std::string bytes;
    FILE* f = std::fopen(p.c_str(), "rb");
    // A file that is missing reads as empty, which the caller then reports as no records or 0
    // trajectories.
    if (f == nullptr) return bytes;
    char buffer[1 << 16];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) bytes.append(buffer, n);
    std::fclose(f);
    return bytes;
}

}  // namespace

remake_outcome remake_trajectories(const remake_request& r) {
    // Each early return leaves `made` false, with either `stopped_by` or `why` set.
    remake_outcome out;
    // `now` must be set, and its lines must reach the highest experiment to run, as they are
    // replaced by index below.
    std::vector<std::string> lines = r.now->lines;
    std::string header = r.now->header;
    if (!r.experiments.empty()) {
        const scratch_folder scratch;
        // gademo appends to a file of the job's version, so that the file never mixes two.
        if (!header.empty()) write_new_file(scratch.path() / kTrajectoriesFile, header);
        std::string seeds;
        for (const std::uint32_t s : r.seeds) seeds += (seeds.empty() ? "" : ",") + std::to_string(s);
        std::vector<std::string> arguments(r.values.begin(), r.values.begin() + kExperimentsIndex);
        arguments.push_back(std::to_string(r.experiments.size()));
        // run_here changes to the scratch folder first, so the bare trajectories file name lands
        // there.
        const program_end end = run_here(r.gademo, arguments, scratch.path(),
                                         {{"GADEMO_SEEDS", seeds}, {"GADEMO_TRAJECTORIES", kTrajectoriesFile}});
        // Tested before the status, since run_here ends a stopped gademo with SIGTERM, which would
        // otherwise read as a failure.
        if (end.stopped_by != 0) {
            out.stopped_by = end.stopped_by;
            return out;
        }
        const std::string ran = "ran again by " + printable(r.gademo.string());
        if (!WIFEXITED(end.wait_status) || WEXITSTATUS(end.wait_status) != 0) {
            const int status = WEXITSTATUS(end.wait_status);
            out.why = "could not make its trajectories again: gademo " + ran +
                      (WIFSIGNALED(end.wait_status) ? " was killed by signal " + std::to_string(WTERMSIG(end.wait_status))
                       : status == 127 ? " could not be started (set GASWEEP_GADEMO to the gademo to run here)"
                                       : " failed with exit status " + std::to_string(status));
            return out;
        }
        const std::string results = read_file_bytes(scratch.path() / RESULTS_CREATED_NAME);
        // The new results are packed in run order: for experiments 3 and 7, pair 0 is compared
        // with stored pair 2, and pair 1 with stored pair 6.
        for (std::size_t i = 0; i < r.experiments.size(); ++i) {
            const auto n = static_cast<std::size_t>(r.experiments[i]);
            const std::string_view stored = std::string_view(r.stored).substr((n - 1) * kPair, kPair);
            const std::string_view again =
                results.size() >= (i + 1) * kPair ? std::string_view(results).substr(i * kPair, kPair) : "";
            if (again != stored) {
                out.why = "does not reproduce its stored results: experiment " + std::to_string(n) + ", " + ran +
                          " from its seed " + std::to_string(r.seeds[i]) + " (GADEMO_SEEDS), gives " +
                          (again.empty() ? std::string("no records") : std::string("other records")) +
                          " than those in its results file (a gademo that ignores GADEMO_SEEDS, or another "
                          "version?); its results are kept as they are, and its trajectories are not made";
                return out;
            }
        }
        const std::string made = read_file_bytes(scratch.path() / kTrajectoriesFile);
        // Keeps the text through its second newline; with fewer than two, npos + 1 wraps to 0 and
        // the header stays empty.
        if (header.empty()) header = made.substr(0, made.find('\n', made.find('\n') + 1) + 1);
        const std::vector<std::pair<reading::trajectory, std::string>> found = trajectories_in(made);
        if (found.size() != r.experiments.size()) {
            out.why = "could not make its trajectories again: gademo " + ran + " wrote " +
                      std::to_string(found.size()) + " trajectories for " + std::to_string(r.experiments.size()) +
                      " experiments";
            return out;
        }
        for (std::size_t i = 0; i < found.size(); ++i) {
            // The rerun must count from 1 in order, or a line would go to the wrong experiment.
            if (found[i].first.experiment != static_cast<long long>(i + 1)) {
                out.why = "could not make its trajectories again: gademo " + ran + " numbered its lines otherwise";
                return out;
            }
            // With experiments 3 and 7, the line numbered 2 becomes 7 and goes to index 6.
            lines[static_cast<std::size_t>(r.experiments[i] - 1)] =
                reading::renumbered(found[i].second, r.experiments[i]) + "\n";
        }
    }
    if (header.empty()) header = reading::trajectory_header();
    out.text = header;
    for (const std::string& line : lines) out.text += line;
    out.made = true;
    return out;
}

}  // namespace sweep
