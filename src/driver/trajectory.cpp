#include "driver/trajectory.hpp"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "console/console.hpp"
#include "driver/notice.hpp"
#include "driver/results_file.hpp"
#include "driver/seeds.hpp"
#include "numeric/number_text.hpp"
#include "records/lock.hpp"
#include "records/lookup.hpp"
#include "records/trajectory_format.hpp"
#include "state/experiment_state.hpp"

namespace {

constexpr char kProgram[] = "gademo " GADEMO_VERSION;
constexpr int kReplacedAtMost = 8;
constexpr std::size_t kReadBack = 1 << 16;

bool kept = false;
std::string path;
std::string improvements;  // of the running experiment, "G:P G:P"
trajectory_best best;
int held_fd = -1;             // the file, locked, from lock_trajectories to release_trajectories
long long written_from = -1;  // where the line last written began, for a withdrawal

std::string header_of(int version) {
    return version == 1 ? std::string(TRAJECTORY_FIRST_LINE_1) + "\n" + std::string(TRAJECTORY_COLUMNS_1) + "\n"
                        : std::string(TRAJECTORY_FIRST_LINE) + "\n" + std::string(TRAJECTORY_COLUMNS) + "\n";
}

bool names_results_file(const std::string& p) {
    const std::size_t slash = p.find_last_of('/');
    const std::string name = slash == std::string::npos ? p : p.substr(slash + 1);
    return ::strcasecmp(name.c_str(), RESULTS_NAME) == 0;
}

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Reads exactly `length` bytes at `offset`; false when the file holds fewer or a read fails.
bool read_exactly(int fd, char* data, std::size_t length, long long offset) {
    while (length > 0) {
        const ssize_t n = ::pread(fd, data, length, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        length -= static_cast<std::size_t>(n);
        offset += n;
    }
    return true;
}

bool write_exactly(int fd, const std::string& bytes, long long offset) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// What a file holds by its start: 1 or 2 for the header of that version, 0 for no
// header yet (empty, or the start of a header that a failed write left), -1 for
// anything else, -2 when it cannot be read (errno set).
int version_held(int fd, long long size) {
    const std::string two = header_of(2), one = header_of(1);
    std::string start(std::min<long long>(size, static_cast<long long>(std::max(one.size(), two.size()))), '\0');
    if (!read_exactly(fd, start.data(), start.size(), 0)) return -2;
    for (int version : {2, 1}) {
        const std::string header = header_of(version);
        if (start.size() >= header.size() && start.compare(0, header.size(), header) == 0) return version;
        if (start.size() < header.size() && header.compare(0, start.size(), start) == 0) return 0;
    }
    return -1;
}

// Where the line numbered `experiment` goes: over a last line cut short (no line end)
// or over a last line of the same number (an orphan, whose pair was never written),
// else at the end. Lines start at `body` (after the header). -1 when a read fails.
long long line_position(int fd, long long size, long long body, long long experiment) {
    if (size <= body) return size;
    char last = '\n';
    if (!read_exactly(fd, &last, 1, size - 1)) return -1;
    // The start of the last line: after the last line end before `end`.
    const long long end = last == '\n' ? size - 1 : size;
    long long start = body;
    std::vector<char> piece(kReadBack);
    for (long long to = end; to > body;) {
        const long long from = std::max(body, to - static_cast<long long>(kReadBack));
        if (!read_exactly(fd, piece.data(), static_cast<std::size_t>(to - from), from)) return -1;
        long long at = to - from;
        while (at > 0 && piece[static_cast<std::size_t>(at - 1)] != '\n') --at;
        if (at > 0) {
            start = from + at;
            break;
        }
        to = from;
    }
    if (last != '\n') return start;
    const std::string number = std::to_string(experiment) + "\t";
    if (end - start < static_cast<long long>(number.size())) return size;
    std::string field(number.size(), '\0');
    if (!read_exactly(fd, field.data(), field.size(), start)) return -1;
    return field == number ? start : size;
}

std::string settings_of(const EXPERIMENT_STATE& s) {
    std::string text = parameter_text(s);
    if (const std::size_t fom = text.find(" FOM:"); fom != std::string::npos) text.resize(fom);
    return text;
}

std::string line_of(const EXPERIMENT_STATE& s, long long experiment, int version) {
    std::string line = std::to_string(experiment);
    line += '\t';
    line += settings_of(s);
    line += '\t';
    line += s.SUCCESS ? TRAJECTORY_ACHIEVED : TRAJECTORY_MISSED;
    line += '\t';
    append_integer(line, s.GENERATION_NUMBER);
    line += '\t';
    line += improvements;
    if (version == 2) {
        line += '\t';
        line += std::to_string(experiment_seed());
        line += '\t';
        line += kProgram;
    }
    line += '\n';
    return line;
}

std::string refused(const std::string& why) { return "GADEMO_TRAJECTORIES: " + quoted_name(path) + " " + why; }

// Ends the run: pending console output, then the reason on standard error.
[[noreturn]] void fail(const std::string& why) {
    const std::string message = "trajectories file " + quoted_name(path) + ": " + why +
                                "; the run ends without this experiment's records";
    console::end_on_failure(message.c_str(), TRAJECTORIES_FAILED_STATUS);
}

[[noreturn]] void fail_with_errno(const char* what) { fail(std::string(what) + ": " + std::strerror(errno)); }

// Opens the file named at start-up, creating it only where nothing stands: a symbolic
// link that leads nowhere is refused rather than followed to make its target.
int open_at_start(std::optional<std::string>& problem) {
    constexpr int kFlags = O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    for (int attempt = 0; attempt < 2; ++attempt) {
        int fd = ::open(path.c_str(), kFlags);
        if (fd >= 0 || errno != ENOENT) {
            if (fd < 0) problem = refused(std::string("cannot be opened: ") + std::strerror(errno));
            return fd;
        }
        fd = ::open(path.c_str(), kFlags | O_CREAT | O_EXCL, 0666);
        if (fd >= 0 || errno != EEXIST) {
            if (fd < 0) problem = refused(std::string("cannot be created: ") + std::strerror(errno));
            return fd;
        }
        struct stat st {};
        if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
            std::vector<char> target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
            const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
            const std::string to = n > 0 ? std::string(target.data(), static_cast<std::size_t>(n)) : std::string();
            problem = refused("is a symbolic link to " + quoted_name(to) + ", which does not exist");
            return -1;
        }
        // Made by another process since the first open: open it as it is now.
    }
    problem = refused("cannot be opened");
    return -1;
}

// Whether the open file is this directory's results file (by device and inode).
bool is_results_file(const struct stat& file, std::string& name) {
    const std::optional<std::string> found = find_results_file();
    struct stat results {};
    if (!found || ::stat(found->c_str(), &results) != 0) return false;
    name = *found;
    return same_file(file, results);
}

}  // namespace

std::optional<std::string> start_trajectories() {
    const char* value = std::getenv("GADEMO_TRAJECTORIES");
    if (value == nullptr) return std::nullopt;
    if (*value == '\0') return "GADEMO_TRAJECTORIES is empty";
    path = value;
    if (names_results_file(path)) return refused("is the name of a results file");
    std::optional<std::string> problem;
    const int fd = open_at_start(problem);
    if (fd < 0) return problem;
    struct stat st {};
    std::string results;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        problem = refused("is not a regular file");
    } else if (is_results_file(st, results)) {
        problem = refused("is the results file " + quoted_name(results));
    } else if (const int version = version_held(fd, st.st_size); version == -2) {
        problem = refused(std::string("cannot be read: ") + std::strerror(errno));
    } else if (version < 0) {
        problem = refused("holds something other than trajectories");
    }
    ::close(fd);
    if (problem) return problem;
    kept = true;
    improvements.reserve(256);
    return std::nullopt;
}

bool trajectories_kept() { return kept; }

void note_progress(std::int32_t generation, std::string_view printed) {
    while (!printed.empty() && printed.front() == ' ') printed.remove_prefix(1);
    if (!best.improves(trajectory_percent(printed))) return;
    if (!improvements.empty()) improvements += ' ';
    append_integer(improvements, generation);
    improvements += ':';
    improvements.append(printed);
}

// The name is opened again for every experiment, so that a file replaced since (a rename
// over it) gets the line; once locked, the name must still lead to the file locked.
void lock_trajectories(int results_fd) {
    if (!kept) return;
    struct stat results {};
    if (::fstat(results_fd, &results) != 0) fail_with_errno("cannot compare it with the results file");
    for (int attempt = 0; attempt < kReplacedAtMost; ++attempt) {
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
        if (fd < 0) fail_with_errno("cannot open it");
        struct stat locked {};
        if (::fstat(fd, &locked) != 0) fail_with_errno("cannot look at it");
        if (!S_ISREG(locked.st_mode)) fail("it is not a regular file");
        if (same_file(locked, results)) fail("it is the results file");  // its lock is ours already
        if (wait_for_lock(fd, lock_kind::exclusive, "gademo", path.c_str(), [] {
                console::flush();
                console::poll_break();
            }) != 0)
            fail_with_errno("cannot lock it");
        struct stat named {};
        if (::stat(path.c_str(), &named) == 0 && same_file(named, locked)) {
            held_fd = fd;
            return;
        }
        ::close(fd);  // replaced or removed while waited for: open the name again
    }
    fail("it keeps being replaced");
}

void write_trajectory(const EXPERIMENT_STATE& s, long long experiment) {
    if (!kept) return;
    struct stat st {};
    if (::fstat(held_fd, &st) != 0) fail_with_errno("cannot look at it");
    const int version = version_held(held_fd, st.st_size);
    if (version == -2) fail_with_errno("cannot read it");
    if (version < 0) fail("it no longer holds trajectories");
    std::string bytes;
    long long at = 0;
    if (version == 0) {
        bytes = header_of(2);  // over the start of a header cut short, if any
    } else {
        at = line_position(held_fd, st.st_size, static_cast<long long>(header_of(version).size()), experiment);
        if (at < 0) fail_with_errno("cannot read it");
    }
    bytes += line_of(s, experiment, version == 0 ? 2 : version);
    improvements.clear();
    best.reset();

    if (at < st.st_size && ::ftruncate(held_fd, static_cast<off_t>(at)) != 0) fail_with_errno("cannot write it");
    errno = 0;
    if (!write_exactly(held_fd, bytes, at)) {
        const int error = errno;
        if (::ftruncate(held_fd, static_cast<off_t>(at)) != 0) {
            // the cut failed too: the next write goes over the line cut short
        }
        errno = error;
        fail(error != 0 ? std::string("cannot write it: ") + std::strerror(error) : "cannot write it: a short write");
    }
    written_from = at;
}

void withdraw_trajectory() {
    if (!kept || held_fd < 0 || written_from < 0) return;
    if (::ftruncate(held_fd, static_cast<off_t>(written_from)) != 0) {
        // the line stays as an orphan, which the next write goes over
    }
    written_from = -1;
}

void release_trajectories() {
    if (!kept || held_fd < 0) return;
    const int fd = held_fd;
    held_fd = -1;
    written_from = -1;
    if (::close(fd) != 0) fail_with_errno("cannot close it");
}
