/*
 * Turns a results file into records in three steps: resolve_results_path settles which file is
 * meant, read_locked copies its bytes into memory, and scan_records cuts them at fixed offsets.
 * File system failures throw, whereas layout faults are collected beside the records so that
 * scanning goes on. visible_text stands apart and makes record text printable.
 */
#include "garesult/results_reader.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <stdexcept>
#include <system_error>

#include "numeric/number_text.hpp"
#include "records/lookup.hpp"
#include "records/record.hpp"

namespace garesult {

namespace {

// With 81-byte records this is offset 79, so the line end shares its two bytes with the 79th and
// 80th text characters.
constexpr std::size_t kCarriageReturnOffset = RECORD_SIZE - 2;

// Takes the error code from errno, so it must come straight after the call that failed.
[[noreturn]] void fail(const std::string& what, const std::string& path) {
    throw std::system_error(errno, std::generic_category(), what + " " + path);
}

// A path that cannot be examined counts as no directory; resolve_results_path then returns it
// unchanged, and opening it reports the error.
bool is_directory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Closes the descriptor, and with it the lock, on every way out.
class descriptor {
public:
    explicit descriptor(int fd) : fd_(fd) {}
    ~descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    // A copy would close the same descriptor twice.
    descriptor(const descriptor&) = delete;
    descriptor& operator=(const descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

}  // namespace

std::string visible_text(std::string_view text) {
    std::string out;
    // Unsigned, so that a byte such as 0xE9 compares above 0x7E and prints as \xE9 without sign
    // extension.
    for (const unsigned char c : text) {
        if (c == '\r') {
            out += "\\r";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c < 0x20 || c > 0x7E) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::string resolve_results_path(const std::string& path) {
    if (!path.empty() && !is_directory(path)) return path;
    const std::string directory = path.empty() ? "." : path;
    const std::optional<std::string> name = find_results_file(directory.c_str());
    if (!name) throw std::runtime_error("no results file (garesult.dat in any case) in " + directory);
    // For an empty path the bare name is returned, without a "./" prefix.
    return path.empty() ? *name : directory + "/" + *name;
}

std::string read_locked(const std::string& path) {
    const descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) fail("cannot open", path);
    int locked;
    // Waits while another process holds an exclusive lock; a signal may interrupt the wait, which
    // is then taken up again.
    do locked = ::flock(fd.get(), LOCK_SH);
    while (locked != 0 && errno == EINTR);
    if (locked != 0) fail("cannot lock", path);

    std::string bytes;
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            fail("cannot read", path);
        }
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    return bytes;
}

record_scan scan_records(std::string_view bytes) {
    record_scan scan;
    const std::size_t whole = bytes.size() / RECORD_SIZE;
    for (std::size_t r = 0; r < whole; ++r) {
        const std::string_view record = bytes.substr(r * RECORD_SIZE, RECORD_SIZE);
        const auto offset = static_cast<long long>(r * RECORD_SIZE);
        const auto length = static_cast<unsigned char>(record[0]);
        // Only reported: the text may still be usable, so the length check below decides whether
        // the record is kept.
        if (record.substr(kCarriageReturnOffset) != "\r\n")
            scan.problems.push_back({offset + static_cast<long long>(kCarriageReturnOffset),
                                     "record does not end in CR LF"});
        if (length > STRING_CAPACITY) {
            scan.problems.push_back(
                {offset, "length byte " + std::to_string(length) + " above " + std::to_string(STRING_CAPACITY)});
            continue;
        }
        scan.records.push_back({offset, std::string(record.substr(1, length))});
    }
    // For 200 bytes, two whole records end at 162, and the 38 bytes left are reported at that
    // offset.
    if (const std::size_t rest = bytes.size() % RECORD_SIZE; rest != 0)
        scan.problems.push_back({static_cast<long long>(whole * RECORD_SIZE),
                                 "trailing partial record of " + std::to_string(rest) + " bytes"});
    return scan;
}

}  // namespace garesult
