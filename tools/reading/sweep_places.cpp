/*
 * Gives each experiment of a results file its job name, number and seed from the files beside it.
 * start_file drops the state of the file before and loads both seed sources, the list of seeds.tsv
 * and the map of seeds recorded in trajectories.tsv, so it has to run before a file's first
 * next(). Both forms of next() advance one shared counter, which indexes the list and keys the
 * map; they must therefore be called once per experiment, in file order. Where both sources know
 * an experiment, the recorded seed wins.
 */
#include "reading/sweep_places.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "reading/trajectories.hpp"
#include "reading/trajectory_pairing.hpp"

namespace reading {

namespace {

constexpr off_t kMostSeedsBytes = 1 << 20;  // far more than a job of 100 experiments needs
constexpr std::string_view kHeader = "experiment\tseed";

// The job folder's name when the file lies in .../jobs/NNNN/.
std::string job_of(const std::string& path) {
    // The path is made absolute first so that a bare file name, given from within the job folder,
    // still shows its parents. For /s/jobs/0007/out.txt the folder's name 0007 is all digits and
    // its parent is named jobs, so the result is 0007.
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error).lexically_normal();
    if (error) return "";
    const std::filesystem::path folder = absolute.parent_path();
    const std::string name = folder.filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) return "";
    return folder.parent_path().filename() == "jobs" ? name : "";
}

// Decimal digits of a number below 2^32.
bool whole_number(std::string_view text, std::uint64_t& v) {
    // Ten digits at most keep v below 10^10, so the sum cannot overflow 64 bits; 4294967296 passes
    // the loop and fails the last test.
    if (text.empty() || text.size() > 10) return false;
    v = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return v <= 0xFFFFFFFFull;
}

}  // namespace

std::optional<std::string> read_seeds_file(const std::string& path, std::string& why) {
    // O_NONBLOCK keeps the open from hanging on a FIFO that has no writer; fstat on the open
    // descriptor then turns it away.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        // A missing file leaves why untouched, which is how start_file knows to report nothing.
        if (errno != ENOENT) why = std::string("cannot open: ") + std::strerror(errno);
        return std::nullopt;
    }
    struct stat st {};
    std::optional<std::string> bytes;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        why = "not a regular file";
    } else if (st.st_size > kMostSeedsBytes) {
        why = "larger than a sweep writes";
    } else {
        std::string text(static_cast<std::size_t>(st.st_size), '\0');
        std::size_t got = 0;
        while (got < text.size()) {
            const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
        text.resize(got);
        bytes = std::move(text);
    }
    ::close(fd);
    return bytes;
}

bool sweep_hides_views(const std::string& folder) {
    std::string why;
    // A sweep.tsv is a few short lines; read_seeds_file takes any small regular file.
    const std::optional<std::string> text = read_seeds_file(folder + "/sweep.tsv", why);
    // The line ends on both sides make this match a whole line, so "views<TAB>01" does not count.
    return text && (text->find("\nviews\t0\n") != std::string::npos);
}

std::optional<std::vector<std::uint32_t>> parse_seeds(std::string_view text, std::string& why) {
    std::vector<std::uint32_t> seeds;
    std::size_t line = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        if (end == std::string_view::npos) {
            why = "its last line does not end";
            return std::nullopt;
        }
        const std::string_view content = text.substr(0, end);
        text.remove_prefix(end + 1);
        ++line;
        if (line == 1) {
            if (content != kHeader) {
                why = "line 1 is not the header experiment<TAB>seed";
                return std::nullopt;
            }
            continue;
        }
        const std::size_t tab = content.find('\t');
        std::uint64_t n = 0, seed = 0;
        if (tab == std::string_view::npos || !whole_number(content.substr(0, tab), n) || n != line - 1 ||
            !whole_number(content.substr(tab + 1), seed)) {
            why =
                "line " + std::to_string(line) + " is not the experiment " + std::to_string(line - 1) + " and its seed";
            return std::nullopt;
        }
        seeds.push_back(static_cast<std::uint32_t>(seed));
    }
    if (line == 0) {
        why = "it is empty";
        return std::nullopt;
    }
    // A file with the header alone gives an empty list, which is not a failure.
    return seeds;
}

namespace {

// The seeds the lines of a trajectories file record, by experiment number; nothing when
// there is no such file or it cannot be read (the reader's anytime views say why).
std::unordered_map<long long, sweep_places::recorded> recorded_seeds(const std::string& trajectories) {
    struct keeping : trajectory_handler {
        std::unordered_map<long long, sweep_places::recorded> found;
        void on_trajectory(const trajectory& t) override {
            if (!t.seed) return;
            const auto [at, added] = found.try_emplace(t.experiment);
            if (!added) {
                // The entry keeps the first line's seed, but next() passes over it once this is
                // set.
                at->second.repeated = true;
                return;
            }
            at->second.seed = *t.seed;
            at->second.settings = trajectory_key(t.settings);
        }
        void on_problem(long long, const std::string&) override {}
    } k;
    struct stat st {};
    if (::stat(trajectories.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
    trajectory_scanner scanner(k);
    std::ostringstream ignored;
    // A failed read also drops the seeds already found, since a repeat could lie in the part that
    // was not read.
    if (!read_trajectories_file(trajectories, scanner, [](const std::string&, const std::string&) {}, ignored))
        return {};
    return std::move(k.found);
}

}  // namespace

void sweep_places::start_file(const std::string& path, const trouble_reporter& report) {
    job_ = job_of(path);
    path_ = path;
    seeds_.clear();
    recorded_.clear();
    count_ = 0;
    told_ = false;
    const std::string folder = std::filesystem::path(path).parent_path().string();
    // A bare file name has no folder part; adding the slash regardless would look in the root
    // directory.
    const std::string seeds_path = (folder.empty() ? std::string() : folder + "/") + "seeds.tsv";
    std::string why;
    const std::optional<std::string> text = read_seeds_file(seeds_path, why);
    if (text) {
        if (std::optional<std::vector<std::uint32_t>> seeds = parse_seeds(*text, why)) seeds_ = std::move(*seeds);
    }
    if (!why.empty()) report(seeds_path, why + "; the seeds of " + visible_text(path) + " are unknown");
    recorded_ = recorded_seeds((folder.empty() ? std::string() : folder + "/") + kTrajectoriesName);
}

sweep_place sweep_places::next() {
    sweep_place p;
    p.job = job_;
    p.experiment = ++count_;
    // Experiment 3 takes seeds_[2]; experiments past the end of the list stay without a seed.
    if (count_ <= seeds_.size()) p.seed = seeds_[count_ - 1];
    return p;
}

sweep_place sweep_places::next(const experiment& e, const trouble_reporter& report) {
    sweep_place p = next();
    const auto at = recorded_.find(static_cast<long long>(p.experiment));
    // A record's settings text is its own key already (cutting it again as a line's is cut
    // changes nothing), so the comparison needs no key made per record.
    if (at == recorded_.end() || at->second.repeated || at->second.settings != settings_text(e.parameter_text))
        return p;
    // When seeds.tsv gave no seed there is nothing to contradict, so the recorded one is taken
    // without a report.
    if (p.seed && *p.seed != at->second.seed && !told_) {
        told_ = true;
        report(path_, "experiment " + std::to_string(p.experiment) + " ran from seed " +
                          std::to_string(at->second.seed) + ", not from the seed " + std::to_string(*p.seed) +
                          " that seeds.tsv gives it (a gademo that did not take GADEMO_SEEDS); its seed is the one it "
                          "ran from");
    }
    p.seed = at->second.seed;
    return p;
}

}  // namespace reading
