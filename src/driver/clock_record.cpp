/*
 * Claims a clock reading for seeding by comparing it, under an exclusive file lock, with the
 * latest readings on record. use_clock_record fixes the record's place, resets the waiting budgets
 * and registers claim_in_environment, so it has to run first. A claim then goes through
 * claim_reading_in, which opens and checks the file, locks it, reads the clock and stores a new
 * reading. The file-level variables carry the waiting time left from claim to claim; once given_up
 * is set, later claims return at once without touching the record.
 */
#include "driver/clock_record.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "console/console.hpp"
#include "driver/notice.hpp"
#include "records/lock.hpp"

namespace {

constexpr char kRuntimeName[] = "gademo-clock-readings";
constexpr char kOwnFolderPrefix[] = "gademo-";
constexpr char kOwnFolderName[] = "clock-readings";
constexpr char kHeader[] = "gademo clock readings 1\n";
constexpr std::size_t kReadingsKept = 16;
constexpr std::size_t kLineSize = 12;  // "HH:MM:SS.cc\n"
// 24 bytes of header and 16 lines of 12 make 216, the longest content record_content writes.
constexpr std::size_t kReadAtMost = sizeof kHeader - 1 + kReadingsKept * kLineSize;

bool is_absolute(const char* path) { return path != nullptr && path[0] == '/'; }

// A directory of the user's that neither group nor others may write to.
bool private_directory(const char* path) {
    struct stat st {};
    return is_absolute(path) && ::stat(path, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
           (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

std::string octal_mode(mode_t mode) {
    char text[16];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

// Why a file opened at the record's name cannot be the record; empty when it can.
std::string unusable_because(int fd) {
    // Asks the descriptor, not the name, so the answer holds for the very file that will be locked
    // and written, even if the name changes hands meanwhile.
    struct stat st {};
    if (::fstat(fd, &st) != 0) return std::string("cannot look at it: ") + std::strerror(errno);
    if (!S_ISREG(st.st_mode)) return "it is not a regular file";
    if (st.st_uid != ::geteuid()) return "it belongs to another user (uid " + std::to_string(st.st_uid) + ")";
    if ((st.st_mode & 07777) != 0600) return "it has mode " + octal_mode(st.st_mode) + ", not 0600";
    if (st.st_nlink != 1) return "it has " + std::to_string(st.st_nlink) + " links, not 1";
    return {};
}

std::string open_failure(int error) {
    if (error == ELOOP) return "it is a symbolic link";
    if (error == EISDIR) return "it is a folder";
    return std::string("cannot open it: ") + std::strerror(error);
}

// Opens the record, creating it with mode 0600 when it is missing; -1 with the reason
// when it cannot be used. O_NONBLOCK keeps a FIFO planted there from stalling the open.
int open_record(const std::string& path, std::string& why) {
    constexpr int kFlags = O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    // O_EXCL tells a file made here, whose mode may be set, from one that was already there, whose
    // mode is only checked. When two processes race to create it, the loser gets EEXIST and opens
    // the winner's file.
    int fd = ::open(path.c_str(), kFlags | O_CREAT | O_EXCL, 0600);
    if (fd >= 0) {
        if (::fchmod(fd, 0600) != 0) {  // the umask may have taken bits away
            why = std::string("cannot set its mode: ") + std::strerror(errno);
            ::close(fd);
            return -1;
        }
    } else if (errno == EEXIST) {
        fd = ::open(path.c_str(), kFlags);
    }
    if (fd < 0) {
        why = open_failure(errno);
        return -1;
    }
    why = unusable_because(fd);
    if (!why.empty()) {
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
    // Content shorter than the header, such as that of a file just created, compares unequal and
    // gives no readings.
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
        // The remainders hold each field to two digits, which keeps the line at the 12 bytes
        // parse_readings steps by.
        std::snprintf(line, sizeof line, "%02d:%02d:%02d.%02d\n", t.hour % 100, t.minute % 100, t.second % 100,
                      t.hundredths % 100);
        content += line;
    };
    add(newest);
    // The newest takes one of the 16 places, so at most 15 older ones follow and the oldest drops
    // out.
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
    // Overwrites in place, because processes waiting for the lock have this same file open and
    // would go on locking the old one if it were replaced. The tail of longer earlier content is
    // cut only after the whole new content is in.
    if (::pwrite(fd, content.data(), content.size(), 0) == static_cast<ssize_t>(content.size()))
        (void)::ftruncate(fd, static_cast<off_t>(content.size()));
}

// The record of this run: looked up once, given up for good once it fails.
std::string record_path;
std::string record_folder;
bool folder_checked = false;
bool given_up = false;
std::chrono::nanoseconds patience_left = CLOCK_RECORD_PATIENCE;
std::chrono::nanoseconds in_use_left = CLOCK_RECORD_IN_USE;

void give_up(const std::string& why) {
    given_up = true;
    say_on_standard_error("clock record " + quoted_name(record_path) + " not used: " + why +
                          "; runs started in the same hundredth of a second may seed alike");
}

claimed_reading claim_in_environment(clock_source clock) {
    if (given_up) return {};
    if (!folder_checked) {
        folder_checked = true;
        if (const std::string why = record_folder.empty() ? std::string() : prepare_record_folder(record_folder);
            !why.empty()) {
            give_up(why);
            return {};
        }
    }
    claim_report report;
    for (;;) {
        // With the full 100 ms of patience left this asks for up to 110 ms; poll_break lets a
        // break end the program during the wait.
        report = claim_reading_in(record_path, clock, {CLOCK_RECORD_GRACE + patience_left, console::poll_break});
        // Others took readings while this one waited: the lock was in use, not kept.
        if (report.changed_while_waiting) in_use_left -= report.waited;
        // A reading obtained in the very wait that used up this budget is still returned; only
        // later claims go without the record.
        if (in_use_left <= std::chrono::nanoseconds::zero()) {
            give_up("other processes kept it busy for " + std::to_string(CLOCK_RECORD_IN_USE.count() / 1000) +
                    " s in all");
            return report.claim.outcome == claim_outcome::busy ? claimed_reading{} : report.claim;
        }
        // The wait ran out while others took their turns, so it is tried again; in_use_left
        // shrinks with each such round, which bounds the loop.
        if (report.changed_while_waiting && report.claim.outcome == claim_outcome::busy) continue;
        // Only the part beyond the grace is charged: a 35 ms wait leaves 75 of 100 ms, and a 10 ms
        // wait costs nothing.
        if (report.waited > CLOCK_RECORD_GRACE && !report.changed_while_waiting)
            patience_left =
                std::max(std::chrono::nanoseconds::zero(), patience_left - (report.waited - CLOCK_RECORD_GRACE));
        break;
    }
    switch (report.claim.outcome) {
        case claim_outcome::fresh:
        case claim_outcome::taken:
            return report.claim;
        // Busy gets here only when the record did not change during a full wait, which has used up
        // what patience was left.
        case claim_outcome::busy:
            give_up("other processes kept it locked for " + std::to_string(CLOCK_RECORD_PATIENCE.count()) +
                    " ms in all");
            return {};
        case claim_outcome::unusable:
            give_up(report.why);
            return {};
    }
    return {};
}

}  // namespace

clock_record_place clock_record_place_now() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (private_directory(runtime)) return {std::string(runtime) + "/" + kRuntimeName, {}};
    const char* tmp = std::getenv("TMPDIR");
    // With TMPDIR=/var/tmp/ and user id 1000 the folder becomes /var/tmp/gademo-1000 and the
    // record /var/tmp/gademo-1000/clock-readings.
    std::string folder = is_absolute(tmp) ? tmp : "/tmp";
    if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    folder += std::string("/") + kOwnFolderPrefix + std::to_string(::geteuid());
    return {folder + "/" + kOwnFolderName, folder};
}

std::string clock_record_path() { return clock_record_place_now().path; }

std::string prepare_record_folder(const std::string& folder) {
    // Makes the folder without looking first, so two runs starting together both get through: one
    // creates it, the other gets EEXIST. The checks below then apply to either.
    if (::mkdir(folder.c_str(), 0700) == 0) {
        if (::chmod(folder.c_str(), 0700) != 0)  // the umask may have taken bits away
            return "cannot set the mode of its folder " + quoted_name(folder) + ": " + std::strerror(errno);
    } else if (errno != EEXIST) {
        return "cannot make its folder " + quoted_name(folder) + ": " + std::strerror(errno);
    }
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0)
        return "cannot look at its folder " + quoted_name(folder) + ": " + std::strerror(errno);
    const std::string named = "its folder " + quoted_name(folder);
    if (S_ISLNK(st.st_mode)) return named + " is a symbolic link, not a folder";
    if (!S_ISDIR(st.st_mode)) return named + " is not a folder";
    if (st.st_uid != ::geteuid()) return named + " belongs to another user (uid " + std::to_string(st.st_uid) + ")";
    if ((st.st_mode & 07777) != 0700) return named + " has mode " + octal_mode(st.st_mode) + ", not 0700";
    return {};
}

namespace {

// When the record's content last changed; nothing when that cannot be told.
std::optional<timespec> modified_at(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return std::nullopt;
    return st.st_mtim;
}

}  // namespace

claim_report claim_reading_in(const std::string& path, clock_source clock, const claim_request& request) {
    claim_report report;
    const int fd = open_record(path, report.why);
    if (fd < 0) return report;  // unusable
    const auto on_interrupt = [&] {
        if (request.on_interrupt != nullptr) request.on_interrupt();
    };
    // A first try without waiting keeps the reported wait at zero when the lock is free.
    int r = lock_within(fd, lock_kind::exclusive, std::chrono::nanoseconds::zero(), on_interrupt);
    if (r != 0 && errno == EWOULDBLOCK && request.patience > std::chrono::nanoseconds::zero()) {
        const auto started = std::chrono::steady_clock::now();
        const std::optional<timespec> before = modified_at(fd);
        r = lock_within(fd, lock_kind::exclusive, request.patience, on_interrupt);
        // The clock and fstat calls may change errno, so the lock's own error is kept across them
        // for the test below.
        const int error = errno;
        report.waited = std::chrono::steady_clock::now() - started;
        const std::optional<timespec> after = modified_at(fd);
        report.changed_while_waiting = before && after && (before->tv_sec != after->tv_sec ||
                                                           before->tv_nsec != after->tv_nsec);
        errno = error;
    }
    if (r != 0) {
        if (errno == EWOULDBLOCK) {
            report.claim.outcome = claim_outcome::busy;
        } else {
            report.why = std::string("cannot lock it: ") + std::strerror(errno);
        }
        ::close(fd);
        return report;
    }
    claimed_reading& claim = report.claim;
    // The clock is read only with the lock held: no other claim can then record the same reading
    // between the comparison and the write, and time spent waiting does not make the reading old.
    claim.reading = clock();
    const std::vector<time_of_day> readings = parse_readings(read_content(fd));
    claim.outcome = claim_outcome::fresh;
    // A reading already listed, say 12:30:05.17, comes back as taken and the file stays as it is.
    for (const time_of_day& t : readings)
        if (t == claim.reading) claim.outcome = claim_outcome::taken;
    if (claim.outcome == claim_outcome::fresh) write_content(fd, record_content(claim.reading, readings));
    ::close(fd);  // and with it the lock
    return report;
}

// A second call looks the place up again and restores both budgets, even after the record was
// given up.
void use_clock_record() {
    const clock_record_place place = clock_record_place_now();
    record_path = place.path;
    record_folder = place.folder;
    folder_checked = false;
    given_up = false;
    patience_left = CLOCK_RECORD_PATIENCE;
    in_use_left = CLOCK_RECORD_IN_USE;
    set_shared_readings(claim_in_environment);
}
