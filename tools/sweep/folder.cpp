/*
 * Keeps a sweep's folder on a POSIX system: it turns settings into text and back, creates,
 * replaces and appends to files, and refuses folders and names the sweep should not touch.
 * settings_text and parse_settings share one layout and take job names from job_name, whose width
 * depends on the number of jobs. Both replace_file and write_new_file go through fill_new_file and
 * write_all, and failed system calls mostly end in fail, which reports errno. Several functions
 * count on the caller holding folder_lock, because they remove a name and then create it again.
 */
#include "sweep/folder.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "numeric/number_syntax.hpp"
#include "numeric/number_text.hpp"
#include "numeric/real.hpp"
#include "reading/record_texts.hpp"
#include "reading/trajectory_cut.hpp"
#include "records/lookup.hpp"
#include "records/record.hpp"

namespace sweep {

namespace {

const std::string kHeader = "job\tK\tG\tE\tM\tC\tT\tI";

// Reads errno when it is called, so cleanup between the failing call and this one must save errno
// and put it back, as replace_file does.
[[noreturn]] void fail(const std::string& what, const std::filesystem::path& path) {
    throw std::system_error(errno, std::generic_category(), what + " " + path.string());
}

// Loops because write may take fewer bytes than asked: if it takes 4 of 10, the other 6 go in the
// next turn. EINTR means that a signal came before any byte was written.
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

// Job 7 of 12 is 0007 and job 7 of 12000 is 00007. A name already as wide as that gets no padding;
// without the test the unsigned subtraction could wrap to a huge count.
std::string job_name(unsigned long long job, unsigned long long jobs) {
    const std::size_t width = std::max<std::size_t>(4, std::to_string(jobs).size());
    std::string name = std::to_string(job);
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

// Splits all lines first, because the expected job names depend on how many jobs there are. An
// edited value meets the same check_value as one from the command line.
std::vector<setting> parse_settings(std::string_view text) {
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
            // The two sides must agree: fields 0 to 6 need a tab after them and field 7 must have
            // none, so one test refuses both too few and too many fields.
            if ((tab == std::string_view::npos) != (f + 1 == fields.size()))
                throw usage_error(where + " does not hold a job name and seven values");
            fields[f] = std::string(line.substr(0, tab));
            line.remove_prefix(tab == std::string_view::npos ? line.size() : tab + 1);
        }
        // Names must run from 1 in steps of one, which refuses a missing, repeated or moved line.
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

namespace {

// Writes the bytes to the file just created as fd and closes it, synced first when
// asked; on any failure the file is removed, so no half-written file stays behind.
void fill_new_file(int fd, std::string_view bytes, const std::filesystem::path& path, bool sync) {
    // fail has stored errno in the exception before the catch block runs, so close and unlink
    // cannot change the error reported.
    try {
        write_all(fd, bytes, path);
        if (sync && ::fsync(fd) != 0) fail("cannot write", path);
    } catch (...) {
        ::close(fd);
        ::unlink(path.c_str());
        throw;
    }
    // close can be the first call to report a failed write, so its result counts too. unlink may
    // change errno, hence the copy.
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(path.c_str());
        errno = error;
        fail("cannot write", path);
    }
}

}  // namespace

void replace_file(const std::filesystem::path& path, std::string_view bytes) {
    std::filesystem::path temporary = path;
    temporary += ".tmp";
    // Created new, never through a link planted at its name; one left by a killed
    // gasweep (the caller holds the folder's lock, so no other writes it) is removed.
    const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    int fd = ::open(temporary.c_str(), flags, 0644);
    if (fd < 0 && errno == EEXIST && ::unlink(temporary.c_str()) == 0) fd = ::open(temporary.c_str(), flags, 0644);
    if (fd < 0) fail("cannot create", temporary);
    fill_new_file(fd, bytes, temporary, true);
    // rename swaps the name in one step and comes after the sync, so path refers either to the old
    // bytes or to the complete new ones.
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        errno = error;
        fail("cannot replace", path);
    }
}

void write_new_file(const std::filesystem::path& path, std::string_view bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) fail("cannot create", path);
    fill_new_file(fd, bytes, path, false);
}

// K and E must parse, while a real that does not parse counts as 0, in line with the warning
// build_grid gives. The label of G is already in the first piece of text, so its entry is empty,
// and E, not being a real, is inserted right after G.
std::optional<std::string> expected_settings_text(const setting& s) {
    const std::optional<long long> k = gademo_integer(s[0]), e = gademo_integer(s[2]);
    if (!k || !e) return std::nullopt;
    std::string text = "K:" + integer_string(static_cast<std::int32_t>(*k)) + " G:";
    const std::array<std::pair<std::size_t, const char*>, 4> reals = {{{1, ""}, {3, " M:"}, {4, " CI:"}, {5, " T:"}}};
    for (const auto& [p, label] : reals) {
        const WORKING x = parse_real(s[p]).value_or(WORKING(0));
        // Beyond the stored format gademo stops with a runtime error before any record.
        if (!((x < WORKING(0) ? -x : x) < WORKING(0x1.fffffp126))) return std::nullopt;
        text += label;
        text += real_string(static_cast<WORKING>(rounded_to_real(x)), p == 1 ? 12 : 5, p == 1 ? 8 : 3);
        if (p == 1) text += " E:" + integer_string(static_cast<std::int32_t>(*e));
    }
    text += " FOM:";
    text = text.substr(0, STRING_CAPACITY);
    return std::string(reading::settings_text(text));
}

reading::job_results read_job_results(const std::filesystem::path& sweep, const std::string& job, const setting& s,
                                      bool keep) {
    const int experiments = static_cast<int>(gademo_integer(s[kExperimentsIndex]).value_or(0));
    return reading::read_job_results(sweep, job, experiments, expected_settings_text(s), keep, "gasweep",
                                     [](const std::string& path) { return printable(path); });
}

void record_command(const std::filesystem::path& folder, const reading::recorded_command& command) {
    const std::filesystem::path path = folder / reading::kCommandsName;
    // Without blocking: a FIFO planted at the name would wait for a reader.
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0) fail("cannot write", path);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        fail("cannot write (not a regular file)", path);
    }
    // A file that a full disk left without its header, or cut inside a line, gets a
    // header, or a line end, first: every whole line stays one command.
    std::string text;
    if (st.st_size == 0) {
        text = reading::commands_header();
    } else {
        char last = '\n';
        if (::pread(fd, &last, 1, st.st_size - 1) != 1) last = '\n';
        if (last != '\n') text = "\n";
    }
    text += reading::commands_line(command);
    // Unlike fill_new_file, a failure here leaves the file in place, because it holds the commands
    // of earlier runs.
    try {
        write_all(fd, text, path);
    } catch (...) {
        ::close(fd);
        throw;
    }
    if (::close(fd) != 0) fail("cannot write", path);
}

// remove_all takes away a symbolic link itself, not what it points to, so a link at this name
// gives way to a real folder.
void empty_folder(const std::filesystem::path& folder) {
    std::filesystem::remove_all(folder);
    make_folder(folder);
}

void make_folder(const std::filesystem::path& folder) {
    std::error_code error;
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

// Walks up from the parent, so the folder may itself be a sweep folder. weakly_canonical accepts a
// path whose end does not exist yet. For /a/s/jobs/x the folders tested are /a/s/jobs, /a/s, /a
// and /.
void check_not_inside_sweep(const std::filesystem::path& folder) {
    std::error_code error;
    const std::filesystem::path full = std::filesystem::weakly_canonical(std::filesystem::absolute(folder), error);
    if (error) return;
    for (std::filesystem::path up = full.parent_path(); !up.empty(); up = up.parent_path()) {
        struct stat st {};
        if (::stat((up / kSettingsFile).c_str(), &st) == 0 && ::stat((up / kJobsFolder).c_str(), &st) == 0 &&
            S_ISDIR(st.st_mode))
            throw usage_error(printable(folder.string()) + " is inside the sweep folder " + printable(up.string()) +
                              "; choose a folder outside it with -o");
        // The root is its own parent and never becomes empty; without this the loop would not end.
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
    write_new_file(log, "");
}

void keep_experiments(const std::filesystem::path& folder, std::string_view kept) {
    namespace fs = std::filesystem;
    // is_directory follows links, so a link to a folder has to be ruled out by its own test. With
    // nothing to keep, the folder ends up empty, console log included.
    if (kept.empty() || fs::is_symlink(folder) || !fs::is_directory(folder)) {
        empty_folder(folder);
        if (kept.empty()) return;
    }
    // Must come before the loop below, which removes everything but the console log. Each
    // experiment takes two records of kept, so the quotient is the number of experiments.
    const std::string trajectories =
        reading::kept_trajectories(folder, static_cast<int>(kept.size() / (2 * RECORD_SIZE)));
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        if (entry.path().filename() != kConsoleLog) fs::remove_all(entry.path());
    write_new_file(folder / RESULTS_CREATED_NAME, kept);
    if (!trajectories.empty()) write_new_file(folder / kTrajectoriesFile, trajectories);
}

// Opened without O_CLOEXEC, unlike the other files here, so programs started later inherit the
// descriptor. A flock lock belongs to the open file, which parent and children then share, and it
// lasts until the last copy is closed.
folder_lock::folder_lock(const std::filesystem::path& folder) {
    fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd_ < 0) fail("cannot open", folder);
    // LOCK_NB makes a held lock an immediate error instead of a wait. The destructor does not run
    // when the constructor throws, so the descriptor is closed here.
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd_);
        if (error == EWOULDBLOCK)
            throw usage_error(printable(folder.string()) + " is in use by another gasweep or its jobs");
        errno = error;
        fail("cannot lock", folder);
    }
}

// Closes this process's copy only. An explicit unlock would release the lock for jobs still
// running too.
folder_lock::~folder_lock() { ::close(fd_); }

}  // namespace sweep
