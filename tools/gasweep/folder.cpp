#include "gasweep/folder.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "garesult/experiments.hpp"
#include "garesult/results_reader.hpp"
#include "records/lookup.hpp"
#include "records/record.hpp"

namespace gasweep {

namespace {

const std::string kHeader = "job\tK\tG\tE\tM\tC\tT\tI";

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
    std::vector<setting> settings;
    for (std::size_t j = 0; j < jobs; ++j) {
        const std::string where = "line " + std::to_string(j + 2);
        std::string_view line = lines[j + 1];
        std::array<std::string, 8> fields;
        for (std::size_t f = 0; f < fields.size(); ++f) {
            const std::size_t tab = line.find('\t');
            if ((tab == std::string_view::npos) != (f + 1 == fields.size()))
                throw usage_error(where + " does not hold a job name and seven values");
            fields[f] = std::string(line.substr(0, tab));
            line.remove_prefix(tab == std::string_view::npos ? line.size() : tab + 1);
        }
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
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) fail("cannot create", temporary);
    try {
        write_all(fd, bytes, temporary);
        if (::fsync(fd) != 0) fail("cannot write", temporary);
    } catch (...) {
        ::close(fd);
        ::unlink(temporary.c_str());
        throw;
    }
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

job_results read_job_results(const std::filesystem::path& folder, int experiments) {
    job_results r;
    const std::optional<std::string> name = find_results_file(folder.c_str());
    r.clean = !name;
    if (!name) return r;
    // A FIFO or a device would block or never end; a file longer than the job's
    // experiments was not written by the job alone.
    std::error_code error;
    const std::filesystem::path path = folder / *name;
    if (!std::filesystem::is_regular_file(path, error) ||
        std::filesystem::file_size(path, error) > static_cast<std::uintmax_t>(experiments) * 2 * RECORD_SIZE || error)
        return r;
    const std::string bytes = garesult::read_locked(path.string());
    const garesult::record_scan scan = garesult::scan_records(bytes);
    std::vector<garesult::problem> problems = scan.problems;
    const std::vector<garesult::experiment> pairs = garesult::pair_records(scan.records, problems);
    for (const garesult::experiment& e : pairs) r.pairs.append(bytes, static_cast<std::size_t>(e.offset), 2 * RECORD_SIZE);
    r.experiments = static_cast<int>(pairs.size());
    r.clean = problems.empty() && bytes.size() == r.pairs.size();
    return r;
}

void empty_folder(const std::filesystem::path& folder) {
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
}

folder_lock::folder_lock(const std::filesystem::path& folder) {
    fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd_ < 0) fail("cannot open", folder);
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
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
