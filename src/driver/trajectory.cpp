#include "driver/trajectory.hpp"

#include <fcntl.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "driver/results_file.hpp"
#include "numeric/number_text.hpp"
#include "records/lookup.hpp"
#include "records/trajectory_format.hpp"
#include "state/experiment_state.hpp"

namespace {

bool kept = false;
std::string path;
std::string improvements;  // of the running experiment, "G:P G:P"
trajectory_best best;
long long appended_from = -1, appended_to = -1;  // the line last appended, for a withdrawal

std::string quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

bool names_results_file(const std::string& p) {
    const std::size_t slash = p.find_last_of('/');
    const std::string name = slash == std::string::npos ? p : p.substr(slash + 1);
    return ::strcasecmp(name.c_str(), RESULTS_NAME) == 0;
}

// Whether the file is empty or starts with the format's first line.
bool holds_trajectories(int fd) {
    char start[TRAJECTORY_FIRST_LINE.size() + 1];
    const ssize_t n = ::pread(fd, start, sizeof start, 0);
    if (n == 0) return true;
    return n == static_cast<ssize_t>(sizeof start) &&
           std::string_view(start, sizeof start - 1) == TRAJECTORY_FIRST_LINE && start[sizeof start - 1] == '\n';
}

int take_lock(int fd) {
    int r;
    while ((r = ::flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
    }
    return r;
}

bool write_whole(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

std::string settings_of(const EXPERIMENT_STATE& s) {
    std::string text = parameter_text(s);
    if (const std::size_t fom = text.find(" FOM:"); fom != std::string::npos) text.resize(fom);
    return text;
}

}  // namespace

std::optional<std::string> start_trajectories() {
    const char* value = std::getenv("GADEMO_TRAJECTORIES");
    if (value == nullptr) return std::nullopt;
    if (*value == '\0') return "gademo: GADEMO_TRAJECTORIES is empty";
    path = value;
    if (names_results_file(path))
        return "gademo: GADEMO_TRAJECTORIES: " + quoted(path) + " is the name of a results file";
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) return "gademo: GADEMO_TRAJECTORIES: cannot open " + quoted(path) + ": " + std::strerror(errno);
    struct stat st {};
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    const bool fits = regular && holds_trajectories(fd);
    ::close(fd);
    if (!regular) return "gademo: GADEMO_TRAJECTORIES: " + quoted(path) + " is not a regular file";
    if (!fits) return "gademo: GADEMO_TRAJECTORIES: " + quoted(path) + " holds something other than trajectories";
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

int append_trajectory(const EXPERIMENT_STATE& s, long long experiment) {
    if (!kept) return 0;
    std::string line = std::to_string(experiment);
    line += '\t';
    line += settings_of(s);
    line += '\t';
    line += s.SUCCESS ? TRAJECTORY_ACHIEVED : TRAJECTORY_MISSED;
    line += '\t';
    append_integer(line, s.GENERATION_NUMBER);
    line += '\t';
    line += improvements;
    line += '\n';
    improvements.clear();
    best.reset();

    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) return errno != 0 ? errno : 103;
    if (take_lock(fd) != 0) {
        const int code = errno != 0 ? errno : 103;
        ::close(fd);
        return code;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int code = errno != 0 ? errno : 103;
        ::close(fd);
        return code;
    }
    if (st.st_size == 0) {
        line.insert(0, std::string(TRAJECTORY_FIRST_LINE) + "\n" + std::string(TRAJECTORY_COLUMNS) + "\n");
    } else if (char last = '\n'; ::pread(fd, &last, 1, st.st_size - 1) == 1 && last != '\n') {
        line.insert(0, "\n");  // a line cut short stays a line of its own, which readers skip
    }
    errno = 0;
    if (!write_whole(fd, line)) {
        const int code = errno != 0 ? errno : 101;
        if (::ftruncate(fd, st.st_size) != 0) {
            // the cut failed too: the reader skips a line without its line end
        }
        ::close(fd);
        return code;
    }
    appended_from = st.st_size;
    appended_to = st.st_size + static_cast<long long>(line.size());
    return ::close(fd) == 0 ? 0 : (errno != 0 ? errno : 101);
}

void withdraw_trajectory() {
    if (!kept || appended_from < 0) return;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return;
    struct stat st {};
    if (take_lock(fd) == 0 && ::fstat(fd, &st) == 0 && st.st_size == appended_to && ::ftruncate(fd, appended_from) != 0) {
        // the line stays: gasweep's resume and the reader take at most one line ahead
    }
    ::close(fd);
    appended_from = appended_to = -1;
}
