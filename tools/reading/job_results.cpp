#include "reading/job_results.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <vector>

#include "reading/record_texts.hpp"
#include "reading/results_file.hpp"
#include "records/lock.hpp"
#include "records/lookup.hpp"
#include "records/record.hpp"

namespace reading {

namespace {

constexpr std::size_t kPair = 2 * RECORD_SIZE;

// A descriptor closed on every way out.
struct descriptor {
    int fd = -1;
    explicit descriptor(int f) : fd(f) {}
    ~descriptor() {
        if (fd >= 0) ::close(fd);
    }
    descriptor(const descriptor&) = delete;
    descriptor& operator=(const descriptor&) = delete;
};

// The complete pairs from the start of the bytes that the reader takes without a
// complaint, each of the setting `expected` (any one setting when none is expected).
std::size_t valid_pairs(std::string_view bytes, const std::optional<std::string>& expected, bool& foreign) {
    struct collector : record_handler {
        std::vector<experiment> experiments;
        long long first_problem = -1;
        void on_experiment(const experiment& e) override { experiments.push_back(e); }
        void on_problem(const problem& p) override {
            if (first_problem < 0 || p.offset < first_problem) first_problem = p.offset;
        }
    } found;
    record_scanner scanner(found);
    scanner.feed(bytes);
    scanner.finish();
    std::optional<std::string> setting = expected;
    std::size_t pairs = 0;
    for (const experiment& e : found.experiments) {
        const auto offset = static_cast<long long>(pairs * kPair);
        if (e.offset != offset ||
            (found.first_problem >= 0 && found.first_problem < offset + static_cast<long long>(kPair)))
            break;
        const std::string text(settings_text(e.parameter_text));
        if (!setting) setting = text;
        if (text != *setting) {
            foreign = true;
            break;
        }
        ++pairs;
    }
    return pairs;
}

}  // namespace

job_results read_job_results(const std::filesystem::path& sweep, const std::string& job, int experiments,
                             const std::optional<std::string>& settings, bool keep, const char* program,
                             const std::function<std::string(const std::string&)>& shown) {
    job_results r;
    // No symbolic link between the sweep folder and the file: the reader never follows one
    // below the folders it is given, and another folder's results are not this job's.
    const descriptor top(::open(sweep.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const descriptor jobs(top.fd < 0 ? -1
                                     : ::openat(top.fd, kJobsFolder, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    const descriptor folder(
        jobs.fd < 0 ? -1 : ::openat(jobs.fd, job.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (folder.fd < 0) {
        struct stat st {};
        r.clean = ::lstat((sweep / kJobsFolder / job).c_str(), &st) != 0 && errno == ENOENT;
        if (!r.clean) r.trouble = "its folder is not a folder reached without a symbolic link";
        return r;
    }
    const std::optional<std::string> name = find_results_file((sweep / kJobsFolder / job).c_str());
    r.clean = !name;
    if (!name) return r;
    // A FIFO or a device would block or never end; a file longer than the job's
    // experiments was not written by the job alone.
    const descriptor file(
        ::openat(folder.fd, name->c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
    struct stat st {};
    const auto most = static_cast<off_t>(experiments) * static_cast<off_t>(kPair);
    if (file.fd < 0 || ::fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        r.trouble = "its results file is not a regular file";
        return r;
    }
    if (st.st_nlink != 1) {
        r.trouble = "its results file has " + std::to_string(st.st_nlink) + " links";
        return r;
    }
    if (st.st_size > most) {
        r.trouble = "its results file holds more than its " + std::to_string(experiments) + " experiments";
        return r;
    }
    if (wait_for_lock(file.fd, lock_kind::shared, program, shown((sweep / kJobsFolder / job / *name).string()).c_str(),
                      [] {}) != 0) {
        r.trouble = "its results file cannot be locked";
        return r;
    }
    std::string bytes(static_cast<std::size_t>(st.st_size) + 1, '\0');  // one more: the file may have grown
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(file.fd, bytes.data() + got, bytes.size() - got);
        if (n == 0) break;
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            r.trouble = "its results file cannot be read";
            return r;
        }
        got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
    if (bytes.size() > static_cast<std::size_t>(most)) {
        r.trouble = "its results file holds more than its " + std::to_string(experiments) + " experiments";
        return r;
    }
    bool foreign = false;
    const std::size_t pairs = valid_pairs(bytes, settings, foreign);
    r.experiments = static_cast<int>(pairs);
    r.clean = pairs * kPair == bytes.size();
    if (foreign) r.trouble = "its results file holds experiments of another setting";
    else if (!r.clean) r.trouble = "its results file holds bytes that are not whole experiments";
    if (keep) r.kept = bytes.substr(0, pairs * kPair);
    return r;
}

}  // namespace reading
