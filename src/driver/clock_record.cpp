#include "driver/clock_record.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr char kRuntimeName[] = "gademo-clock-readings";
constexpr char kHeader[] = "gademo clock readings 1\n";
constexpr std::size_t kReadingsKept = 16;
constexpr std::size_t kLineSize = 12;  // "HH:MM:SS.cc\n"
constexpr std::size_t kReadAtMost = sizeof kHeader - 1 + kReadingsKept * kLineSize;

bool is_absolute(const char* path) { return path != nullptr && path[0] == '/'; }

// A directory of the user's that neither group nor others may write to.
bool private_directory(const char* path) {
    struct stat st {};
    return is_absolute(path) && ::stat(path, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
           (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

bool usable_file(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
           (st.st_mode & 07777) == 0600 && st.st_nlink == 1;
}

// Opens the record, creating it with mode 0600 when it is missing; -1 when it cannot be
// used. O_NONBLOCK keeps a FIFO planted there from stalling the open.
int open_record(const std::string& path) {
    constexpr int kFlags = O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    int fd = ::open(path.c_str(), kFlags | O_CREAT | O_EXCL, 0600);
    if (fd >= 0) {
        if (::fchmod(fd, 0600) != 0) {  // the umask may have taken bits away
            ::close(fd);
            return -1;
        }
    } else if (errno == EEXIST) {
        fd = ::open(path.c_str(), kFlags);
    }
    if (fd < 0) return -1;
    if (!usable_file(fd)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool digits(const char* p, int& value) {
    if (p[0] < '0' || p[0] > '9' || p[1] < '0' || p[1] > '9') return false;
    value = (p[0] - '0') * 10 + (p[1] - '0');
    return true;
}

// The readings of the record's content, up to the first line that is not one.
std::vector<time_of_day> parse_readings(const std::string& content) {
    std::vector<time_of_day> readings;
    if (content.compare(0, sizeof kHeader - 1, kHeader) != 0) return readings;
    for (std::size_t at = sizeof kHeader - 1; at + kLineSize <= content.size() && readings.size() < kReadingsKept;
         at += kLineSize) {
        const char* p = content.data() + at;
        time_of_day t{};
        if (!digits(p, t.hour) || p[2] != ':' || !digits(p + 3, t.minute) || p[5] != ':' || !digits(p + 6, t.second) ||
            p[8] != '.' || !digits(p + 9, t.hundredths) || p[11] != '\n')
            break;
        readings.push_back(t);
    }
    return readings;
}

std::string record_content(const time_of_day& newest, const std::vector<time_of_day>& older) {
    std::string content = kHeader;
    char line[32];
    auto add = [&](const time_of_day& t) {
        std::snprintf(line, sizeof line, "%02d:%02d:%02d.%02d\n", t.hour % 100, t.minute % 100, t.second % 100,
                      t.hundredths % 100);
        content += line;
    };
    add(newest);
    for (std::size_t i = 0; i < older.size() && i + 1 < kReadingsKept; ++i) add(older[i]);
    return content;
}

std::string read_content(int fd) {
    std::string content(kReadAtMost, '\0');
    ssize_t n;
    do n = ::pread(fd, content.data(), content.size(), 0);
    while (n < 0 && errno == EINTR);
    content.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return content;
}

// Best effort: a record that cannot be written only lets a later claim take this
// reading again, as without a record.
void write_content(int fd, const std::string& content) {
    if (::pwrite(fd, content.data(), content.size(), 0) == static_cast<ssize_t>(content.size()))
        (void)::ftruncate(fd, static_cast<off_t>(content.size()));
}

std::string record_path;

claimed_reading claim_in_environment(clock_source clock) { return claim_reading_in(record_path, clock); }

}  // namespace

std::string clock_record_path() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (private_directory(runtime)) return std::string(runtime) + "/" + kRuntimeName;
    const char* tmp = std::getenv("TMPDIR");
    const std::string folder = is_absolute(tmp) ? tmp : "/tmp";
    return folder + "/" + kRuntimeName + "-" + std::to_string(::geteuid());
}

claimed_reading claim_reading_in(const std::string& path, clock_source clock) {
    claimed_reading claim;
    const int fd = open_record(path);
    if (fd < 0) return claim;  // unusable
    int r;
    do r = ::flock(fd, LOCK_EX | LOCK_NB);
    while (r != 0 && errno == EINTR);
    if (r != 0) {
        claim.outcome = errno == EWOULDBLOCK ? claim_outcome::busy : claim_outcome::unusable;
        ::close(fd);
        return claim;
    }
    claim.reading = clock();
    const std::vector<time_of_day> readings = parse_readings(read_content(fd));
    claim.outcome = claim_outcome::fresh;
    for (const time_of_day& t : readings)
        if (t == claim.reading) claim.outcome = claim_outcome::taken;
    if (claim.outcome == claim_outcome::fresh) write_content(fd, record_content(claim.reading, readings));
    ::close(fd);  // and with it the lock
    return claim;
}

void use_clock_record() {
    record_path = clock_record_path();
    set_shared_readings(claim_in_environment);
}
