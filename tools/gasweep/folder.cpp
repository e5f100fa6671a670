/*
 * Keeps the files of a sweep folder: writes and reads back the table of settings, counts the
 * experiments in a job's results file, and checks, creates and locks the folders. settings_text
 * and parse_settings share one header and one way of naming jobs, so a change to either must suit
 * both. replace_file writes under one fixed temporary name, so its caller must hold a folder_lock.
 * Input or a folder that is refused throws usage_error; a failed system call throws
 * std::system_error, mostly made from errno.
 */
#include "gasweep/folder.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "records/lock.hpp"
#include "records/lookup.hpp"
#include "records/record.hpp"

namespace gasweep {

namespace {

const std::string kHeader = "job\tK\tG\tE\tM\tC\tT\tI";

// Takes the reason from errno at the moment of the call, so a caller that cleans up first has to
// save errno and put it back.
[[noreturn]] void fail(const std::string& what, const std::filesystem::path& path) {
    throw std::system_error(errno, std::generic_category(), what + " " + path.string());
}

void write_all(int fd, std::string_view bytes, const std::filesystem::path& path) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            fail("cannot write", path);
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

}  // namespace

std::string job_name(unsigned long long job, unsigned long long jobs) {
    const std::size_t width = std::max<std::size_t>(4, std::to_string(jobs).size());
    std::string name = std::to_string(job);
    // Job 7 of 120 is 0007, and of 12000 it is 00007. A number wider than the sweep's gets no
    // zeros; the test keeps the unsigned difference from wrapping.
    return std::string(width > name.size() ? width - name.size() : 0, '0') + name;
}

std::string settings_text(const std::vector<setting>& settings) {
    std::string text = kHeader + "\n";
    for (std::size_t j = 0; j < settings.size(); ++j) {
        text += job_name(j + 1, settings.size());
        for (const std::string& v : settings[j]) text += "\t" + v;
        text += "\n";
    }
    return text;
}

std::vector<setting> parse_settings(std::string_view text) {
    // The lines are split off before the first job is read, because the width of the job names
    // depends on how many jobs there are. The views point into `text`.
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        if (end == std::string_view::npos) throw usage_error("the last line does not end");
        lines.push_back(text.substr(0, end));
        text.remove_prefix(end + 1);
    }
    if (lines.empty() || lines[0] != kHeader) throw usage_error("line 1 is not the header " + printable(kHeader));
    const std::size_t jobs = lines.size() - 1;
    if (jobs == 0) throw usage_error("there is no job");
    if (jobs > kMaximumJobs)
        throw usage_error("it holds " + std::to_string(jobs) + " jobs, more than a sweep may have (" +
                          std::to_string(kMaximumJobs) + ")");
    std::vector<setting> settings;
    for (std::size_t j = 0; j < jobs; ++j) {
        const std::string where = "line " + std::to_string(j + 2);
        std::string_view line = lines[j + 1];
        std::array<std::string, 8> fields;
        for (std::size_t f = 0; f < fields.size(); ++f) {
            const std::size_t tab = line.find('\t');
            // A tab must be missing at the eighth field and nowhere else. A line of three fields
            // fails at the third, where none is left; a line of nine fails at the eighth, where
            // one still follows.
            if ((tab == std::string_view::npos) != (f + 1 == fields.size()))
                throw usage_error(where + " does not hold a job name and seven values");
            fields[f] = std::string(line.substr(0, tab));
            line.remove_prefix(tab == std::string_view::npos ? line.size() : tab + 1);
        }
        // Names must count up from 1 in the order of the lines, so a line repeated, moved or
        // removed from the middle is found here.
        if (fields[0] != job_name(j + 1, jobs)) throw usage_error(where + " is not job " + job_name(j + 1, jobs));
        setting s;
        for (std::size_t p = 0; p < 7; ++p) {
            try {
                check_value(p, fields[p + 1]);
            } catch (const usage_error& e) {
                throw usage_error(where + ": " + e.what());
            }
            s[p] = fields[p + 1];
        }
        settings.push_back(s);
    }
    return settings;
}

void replace_file(const std::filesystem::path& path, std::string_view bytes) {
    std::filesystem::path temporary = path;
    temporary += ".tmp";
    // Created new, never through a link planted at its name; one left by a killed
    // gasweep (the caller holds the folder's lock, so no other writes it) is removed.
    const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    int fd = ::open(temporary.c_str(), flags, 0644);
    if (fd < 0 && errno == EEXIST && ::unlink(temporary.c_str()) == 0) fd = ::open(temporary.c_str(), flags, 0644);
    if (fd < 0) fail("cannot create", temporary);
    try {
        write_all(fd, bytes, temporary);
        // Synced before the rename, so that after a crash the name does not lead to a file whose
        // bytes never reached the disk.
        if (::fsync(fd) != 0) fail("cannot write", temporary);
    } catch (...) {
        ::close(fd);
        ::unlink(temporary.c_str());
        throw;
    }
    // close can be the first to report a failed write, so the rename waits for it and the old file
    // stays until then.
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        errno = error;
        fail("cannot write", temporary);
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        errno = error;
        fail("cannot replace", path);
    }
}

namespace {

constexpr std::size_t kPair = 2 * RECORD_SIZE;

// A record as gademo writes it: a length byte of at most 80, CR LF at its end, and a
// text that begins as `start` does.
bool is_record(std::string_view record, std::string_view start) {
    // Unsigned, because a byte above 127 in a signed char would be negative and pass as at most
    // 80.
    const auto length = static_cast<unsigned char>(record[0]);
    return length <= 80 && record.substr(RECORD_SIZE - 2) == "\r\n" && record.substr(1, length).starts_with(start);
}

// One experiment: its parameter record, then its outcome record.
bool is_pair(std::string_view pair) {
    const std::string_view outcome = pair.substr(RECORD_SIZE);
    return is_record(pair.substr(0, RECORD_SIZE), "K:") &&
           (is_record(outcome, "Achieved goal in generation ") ||
            is_record(outcome, "No better than ave. random search "));
}

}  // namespace

job_results read_job_results(const std::filesystem::path& folder, int experiments) {
    job_results r;
    const std::optional<std::string> name = find_results_file(folder.c_str());
    // No file at all is clean with no experiments. The early returns after this one leave `clean`
    // false, so a file that cannot be read does not pass for done.
    r.clean = !name;
    if (!name) return r;
    // A FIFO or a device would block or never end; a file longer than the job's
    // experiments was not written by the job alone.
    const std::filesystem::path path = folder / *name;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return r;
    struct stat st {};
    const auto most = static_cast<off_t>(experiments) * static_cast<off_t>(kPair);
    std::string bytes;
    // The tests run in this order so that the lock is waited for only once the open file is known
    // to be regular and short enough. fstat asks about the descriptor, so the file checked is the
    // file read.
    bool read_whole = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= most &&
                      wait_for_lock(fd, lock_kind::shared, "gasweep", printable(path.string()).c_str(), [] {}) == 0;
    if (read_whole) {
        bytes.resize(static_cast<std::size_t>(st.st_size) + 1);  // one more: the file may have grown
        std::size_t got = 0;
        while (got < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
            if (n == 0) break;
            if (n < 0) {
                if (errno == EINTR) continue;
                read_whole = false;
                break;
            }
            got += static_cast<std::size_t>(n);
        }
        bytes.resize(got);
    }
    ::close(fd);
    // A file that grew since fstat fills the extra byte. If it already had the most bytes allowed,
    // it is now over the limit and nothing in it counts; if it held fewer whole pairs, the byte is
    // left over and `clean` ends false.
    if (!read_whole || bytes.size() > static_cast<std::size_t>(most)) return r;
    // Counting stops at the first pair that does not fit, and what follows is ignored. Three good
    // pairs and half of a fourth give 3 experiments, with `clean` false.
    std::size_t at = 0;
    while (at + kPair <= bytes.size() && is_pair(std::string_view(bytes).substr(at, kPair))) at += kPair;
    r.experiments = static_cast<int>(at / kPair);
    r.clean = at == bytes.size();
    return r;
}

void empty_folder(const std::filesystem::path& folder) {
    std::filesystem::remove_all(folder);
    make_folder(folder);
}

void make_folder(const std::filesystem::path& folder) {
    std::error_code error;
    // A bare name such as `sweep` has no parent, and the root is its own: both skip this step and
    // leave `error` clear.
    if (folder.has_parent_path() && folder.parent_path() != folder)
        std::filesystem::create_directories(folder.parent_path(), error);
    if (error) throw std::system_error(error, "cannot create " + folder.string());
    // Writable by its owner only, whatever the umask allows.
    if (::mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) fail("cannot create", folder);
}

void check_writers(const std::filesystem::path& folder) {
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0) return;
    const std::string name = printable(folder.string());
    if (S_ISDIR(st.st_mode) && st.st_uid != ::geteuid())
        throw usage_error(name + " belongs to another user; a sweep folder must be your own");
    if (S_ISDIR(st.st_mode) && (st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        throw usage_error(name + " can be written by other users, who could plant links in it; make it yours "
                          "alone (chmod go-w " + shell_path(folder.string()) + ") or choose another folder with -o");
}

void check_not_inside_sweep(const std::filesystem::path& folder) {
    std::error_code error;
    const std::filesystem::path full = std::filesystem::weakly_canonical(std::filesystem::absolute(folder), error);
    if (error) return;
    // Starts at the parent, because the folder itself may well be a sweep folder, as it is when a
    // sweep is resumed.
    for (std::filesystem::path up = full.parent_path(); !up.empty(); up = up.parent_path()) {
        struct stat st {};
        if (::stat((up / kSettingsFile).c_str(), &st) == 0 && ::stat((up / kJobsFolder).c_str(), &st) == 0 &&
            S_ISDIR(st.st_mode))
            throw usage_error(printable(folder.string()) + " is inside the sweep folder " + printable(up.string()) +
                              "; choose a folder outside it with -o");
        // The root is its own parent and is not empty; without this the walk would not end.
        if (up == up.parent_path()) break;
    }
}

void prepare_job_log(const std::filesystem::path& folder) {
    const std::filesystem::path log = folder / kJobLog;
    struct stat st {};
    if (::lstat(log.c_str(), &st) == 0) {
        // The log of an earlier run of this sweep gives way to this run's; anything else
        // at its name (a link, a folder, a file linked elsewhere) is not the sweep's.
        if (!S_ISREG(st.st_mode) || st.st_nlink != 1 || st.st_uid != ::geteuid())
            throw usage_error(printable(log.string()) + " is not the job log of a sweep (a link or not a regular "
                              "file of yours); remove it, then run gasweep again");
        if (::unlink(log.c_str()) != 0) fail("cannot remove", log);
    } else if (errno != ENOENT) {
        fail("cannot read", log);
    }
    const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) fail("cannot create", log);
    ::close(fd);
}

folder_lock::folder_lock(const std::filesystem::path& folder) {
    // Opened without O_CLOEXEC, so that programs started from here inherit the descriptor. A flock
    // lock belongs to the open file, not to the process, and lasts until the last copy of the
    // descriptor is closed.
    fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd_ < 0) fail("cannot open", folder);
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        // The destructor does not run when the constructor throws, so the descriptor is closed
        // here, with errno kept across the close.
        const int error = errno;
        ::close(fd_);
        if (error == EWOULDBLOCK)
            throw usage_error(printable(folder.string()) + " is in use by another gasweep or its jobs");
        errno = error;
        fail("cannot lock", folder);
    }
}

folder_lock::~folder_lock() { ::close(fd_); }

}  // namespace gasweep
