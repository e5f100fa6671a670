/*
 * Reads what one job of a sweep has left on disk and judges how much of it counts.
 * read_job_results reads the results file under a shared lock, and valid_pairs measures the run of
 * whole record pairs from its first byte; with `keep` those bytes are passed on in
 * job_results::kept. read_job_trajectories depends on them: it rebuilds the experiments from kept
 * and pairs the lines of the trajectories file with them in two passes. other_origin then compares
 * the seeds and programs of the counted lines with those the sweep gave. What stops a file from
 * counting comes back as text in `trouble`.
 */
#include "reading/job_results.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string_view>
#include <vector>

#include "reading/record_texts.hpp"
#include "reading/results_file.hpp"
#include "reading/visible.hpp"
#include "reading/trajectories.hpp"
#include "reading/trajectory_pairing.hpp"
#include "records/lock.hpp"
#include "records/lookup.hpp"
#include "records/record.hpp"

namespace reading {

namespace {

// An experiment is two records, so whole results are a multiple of this size and experiment n
// starts at byte (n - 1) x kPair.
constexpr std::size_t kPair = 2 * RECORD_SIZE;

// A descriptor closed on every way out.
struct descriptor {
    int fd = -1;
    explicit descriptor(int f) : fd(f) {}
    ~descriptor() {
        // A failed open leaves -1, so the chains of opens below can build a descriptor on a parent
        // that did not open and have nothing to close.
        if (fd >= 0) ::close(fd);
    }
    // A copy would close the same number twice, the second time perhaps a file opened since.
    descriptor(const descriptor&) = delete;
    descriptor& operator=(const descriptor&) = delete;
};

// The complete pairs from the start of the bytes that the reader takes without a
// complaint, each of the setting `expected` (any one setting when none is expected).
std::size_t valid_pairs(std::string_view bytes, const std::optional<std::string>& expected, bool& foreign) {
    // Gathers the reports while the scanner is fed; they are judged after finish(), so it does not
    // matter how experiments and problems alternate.
    struct collector : record_handler {
        std::vector<experiment> experiments;
        long long first_problem = -1;
        void on_experiment(const experiment& e) override { experiments.push_back(e); }
        void on_problem(const problem& p) override {
            // The smallest offset is kept, not the first one reported, because the count must stop
            // at the earliest damaged pair.
            if (first_problem < 0 || p.offset < first_problem) first_problem = p.offset;
        }
    } found;
    record_scanner scanner(found);
    scanner.feed(bytes);
    scanner.finish();
    // With no setting expected, the first pair fills this in and the later ones must match it.
    std::optional<std::string> setting = expected;
    std::size_t pairs = 0;
    for (const experiment& e : found.experiments) {
        const auto offset = static_cast<long long>(pairs * kPair);
        // The n-th experiment must start exactly where n - 1 pairs end, so nothing after a gap
        // counts. A problem anywhere up to the end of the pair stops the count too: with the first
        // one at 2 x kPair + 5, the pairs at 0 and kPair count, the third breaks the loop and the
        // result is 2.
        if (e.offset != offset ||
            (found.first_problem >= 0 && found.first_problem < offset + static_cast<long long>(kPair)))
            break;
        const std::string text(settings_text(e.parameter_text));
        if (!setting) setting = text;
        if (text != *setting) {
            // Set here but not cleared anywhere in the function, so the caller has to start it as
            // false.
            foreign = true;
            break;
        }
        ++pairs;
    }
    return pairs;
}

// A file of the folder as bytes: a regular file with one link, not reached through a
// symbolic link, of at most `most` bytes; none with `why` set otherwise (or nothing when
// it is missing).
std::optional<std::string> read_regular(int folder, const char* name, std::size_t most, std::string& why) {
    // O_NOFOLLOW makes the open fail on a symbolic link, and O_NONBLOCK keeps a FIFO without a
    // writer from holding it up until fstat can refuse it.
    const descriptor file(::openat(folder, name, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
    struct stat st {};
    // Tested first and without touching `why`: an empty `why` is how the caller tells a missing
    // file from a refused one.
    if (file.fd < 0 && errno == ENOENT) return std::nullopt;
    if (file.fd < 0 || ::fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        why = "is not a regular file";
        return std::nullopt;
    }
    if (st.st_nlink != 1) {
        why = "has " + std::to_string(st.st_nlink) + " links";
        return std::nullopt;
    }
    if (static_cast<std::uint64_t>(st.st_size) > most) {
        why = "is larger than a job's trajectories can be";
        return std::nullopt;
    }
    std::string bytes;
    // The size is checked again after reading, since the file may have grown after fstat.
    if (!read_pieces(file.fd, [&](std::string_view piece) { bytes.append(piece); }) || bytes.size() > most) {
        why = "cannot be read";
        return std::nullopt;
    }
    return bytes;
}

}  // namespace

job_trajectories read_job_trajectories(const std::filesystem::path& sweep, const std::string& job,
                                       const job_results& results) {
    job_trajectories t;
    // kept holds whole pairs, so the division leaves no remainder; without `keep` it is empty and
    // every trajectory line would lack its experiment.
    const int pairs = static_cast<int>(results.kept.size() / kPair);
    t.lines.assign(static_cast<std::size_t>(pairs), std::string());
    t.seeds.assign(static_cast<std::size_t>(pairs), std::nullopt);
    t.programs.assign(static_cast<std::size_t>(pairs), std::string());
    const descriptor top(::open(sweep.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const descriptor jobs(top.fd < 0 ? -1
                                     : ::openat(top.fd, kJobsFolder, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    const descriptor folder(
        jobs.fd < 0 ? -1 : ::openat(jobs.fd, job.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    std::string why;
    // 16 MiB a line at most, and a job has at most 100 experiments.
    const std::optional<std::string> bytes =
        folder.fd < 0 ? std::nullopt : read_regular(folder.fd, kTrajectoriesName, std::size_t{1} << 30, why);
    // A missing folder or file leaves `why` empty, so it is no trouble, just `file` false.
    if (!why.empty()) t.trouble = std::string("its ") + kTrajectoriesName + " " + why;
    t.file = bytes.has_value();
    // Until lines are paired every experiment lacks one; the early return below relies on this
    // list being filled already.
    for (int n = 1; n <= pairs; ++n) t.missing.push_back(n);
    if (!bytes) return t;

    // The experiments are scanned again from the kept bytes, so lines are paired with just those
    // that read_job_results accepted.
    beside_results records;
    records.path = RESULTS_CREATED_NAME;
    for (const experiment& e : scan_bytes(results.kept).experiments) records.add(e);
    struct judging : trajectory_handler {
        trajectory_pairer* pairer = nullptr;
        job_trajectories* t = nullptr;
        bool counting = true;
        std::string_view text;  // of the line the scanner reads
        void on_trajectory(const trajectory& line) override {
            // The first pass only tells the pairer which experiments the lines name, so it knows
            // of them all before it judges the first line.
            if (counting) {
                pairer->count(line.experiment);
                return;
            }
            if (pairer->judge(line) != pairing::counted) {
                ++t->uncounted;
                return;
            }
            // Experiments are numbered from 1, the vectors from 0; the index relies on a counted
            // line naming an experiment that `records` holds.
            const auto at = static_cast<std::size_t>(line.experiment - 1);
            // The line break put back keeps a counted line from being empty, so "" can stand for
            // an experiment without one.
            t->lines[at] = std::string(text) + "\n";
            t->seeds[at] = line.seed;
            t->programs[at] = line.program;
        }
        bool header = true;
        void on_problem(long long line, const std::string&) override {
            // Both passes meet the same problems; counting them in the second alone keeps
            // `uncounted` from doubling.
            if (counting) return;
            ++t->uncounted;
            header = header && line > 2;
        }
    } j;
    trajectory_pairer pairer(&records);
    j.pairer = &pairer;
    j.t = &t;
    // The order matters: count() has to run over the whole file before judge() is asked about any
    // line. A new scanner starts each pass afresh.
    for (const bool counting : {true, false}) {
        j.counting = counting;
        trajectory_scanner scanner(j);
        scan_lines(*bytes, scanner, [&](std::string_view line) { j.text = line; });
    }
    // The header, when the scanner took it as one (nothing else was said of lines 1 and 2).
    const std::size_t first = bytes->find('\n'), second = first == std::string::npos ? first : bytes->find('\n', first + 1);
    if (second != std::string::npos && j.header) t.header = bytes->substr(0, second + 1);
    // Replaces the full list made above with the experiments whose line is still empty.
    t.missing.clear();
    for (int n = 1; n <= pairs; ++n)
        if (t.lines[static_cast<std::size_t>(n - 1)].empty()) t.missing.push_back(n);
    return t;
}

std::string other_origin(const job_trajectories& t, const std::vector<std::uint32_t>& seeds,
                         const std::string& program) {
    for (std::size_t i = 0; i < t.lines.size(); ++i) {
        // An experiment without a counted line has no origin to compare; `missing` tells of it.
        if (t.lines[i].empty()) continue;
        const std::string experiment = "experiment " + std::to_string(i + 1);
        const std::string by = t.programs[i].empty() ? "a program that records no version"
                                                     : "\"" + visible_text(t.programs[i]) + "\"";
        // The seed is compared before the program, and the first mismatch in experiment order is
        // the one told. A line without a seed, or an experiment beyond the end of `seeds`, passes
        // this test.
        if (t.seeds[i] && i < seeds.size() && *t.seeds[i] != seeds[i])
            return experiment + " ran from seed " + std::to_string(*t.seeds[i]) + ", not from its seed " +
                   std::to_string(seeds[i]) + " (run by " + by + ", which did not take GADEMO_SEEDS)";
        // A line that records no program differs from any program asked for, so it is reported as
        // well.
        if (!program.empty() && t.programs[i] != program)
            return experiment + " was run by " + by + ", not by the sweep's \"" + visible_text(program) + "\"";
    }
    return "";
}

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
        // A job folder that does not exist is a job not yet run: clean, with 0 experiments. lstat
        // does not follow links, so a dangling link still counts as something there and is
        // trouble.
        r.clean = ::lstat((sweep / kJobsFolder / job).c_str(), &st) != 0 && errno == ENOENT;
        if (!r.clean) r.trouble = "its folder is not a folder reached without a symbolic link";
        return r;
    }
    const std::optional<std::string> name = find_results_file((sweep / kJobsFolder / job).c_str());
    // From here on a file exists and clean is false, so each early return below reports 0
    // experiments and an unclean file.
    r.clean = !name;
    if (!name) return r;
    // A FIFO or a device would block or never end; a file longer than the job's
    // experiments was not written by the job alone.
    const descriptor file(
        ::openat(folder.fd, name->c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
    struct stat st {};
    // The most bytes the job can have written: with 3 experiments, 3 x kPair, which is six
    // records.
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
    // The size above was taken before the lock was held, so a writer may have added bytes while
    // this waited; the read below allows for that.
    if (wait_for_lock(file.fd, lock_kind::shared, program, shown((sweep / kJobsFolder / job / *name).string()).c_str(),
                      [] {}) != 0) {
        r.trouble = "its results file cannot be locked";
        return r;
    }
    std::string bytes(static_cast<std::size_t>(st.st_size) + 1, '\0');  // one more: the file may have grown
    std::size_t got = 0;
    // A read may return fewer bytes than asked for, so this goes on until the buffer is full or
    // the file ends; an interrupted read is tried again.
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
    // The spare byte shows here: a file of exactly `most` bytes that has grown fills one byte more
    // and is refused.
    if (bytes.size() > static_cast<std::size_t>(most)) {
        r.trouble = "its results file holds more than its " + std::to_string(experiments) + " experiments";
        return r;
    }
    bool foreign = false;
    const std::size_t pairs = valid_pairs(bytes, settings, foreign);
    r.experiments = static_cast<int>(pairs);
    // An empty file gives 0 == 0 and is clean. Three good pairs and 10 more bytes give 3
    // experiments, not clean.
    r.clean = pairs * kPair == bytes.size();
    // A foreign pair ends the count early and so makes the file unclean too; it is tested first to
    // give the more exact reason.
    if (foreign) r.trouble = "its results file holds experiments of another setting";
    else if (!r.clean) r.trouble = "its results file holds bytes that are not whole experiments";
    // Cut to the counted pairs, also when the file has trouble, since read_job_trajectories takes
    // each kPair bytes as an experiment.
    if (keep) r.kept = bytes.substr(0, pairs * kPair);
    return r;
}

}  // namespace reading
