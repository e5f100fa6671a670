#pragma once
// Reading results files: finding them among the arguments (files, and directories searched
// recursively by the program's own name rule), opening only regular files, reading each
// under a shared lock in pieces of constant size, and splitting the bytes into 81-byte
// records and the records into experiments, with everything that does not fit the layout
// reported by byte offset.
#include <compare>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "reading/record_texts.hpp"

namespace reading {

// Something in a file that does not fit the layout; reading goes on past it.
struct problem {
    long long offset = 0;
    std::string message;
};

// Receives what the scanner finds, in file order.
class record_handler {
public:
    virtual ~record_handler() = default;
    virtual void on_experiment(const experiment& e) = 0;
    virtual void on_problem(const problem& p) = 0;
};

// Splits the bytes of one results file, fed in order and in pieces of any size, into
// records and pairs each parameter record with the outcome record after it. Reports a
// trailing partial record, a length byte above 80 (that record is dropped), a record not
// ending in CR LF and one whose bytes after the text are not spaces (both kept), a text
// that does not parse, and a record without its partner; problems come in offset order.
class record_scanner {
public:
    explicit record_scanner(record_handler& handler) : handler_(handler) {}
    void feed(std::string_view bytes);
    void finish();  // at the end of the file

private:
    void take_record(long long offset, std::string_view bytes);
    void resolve_pending();
    void hold(long long offset, std::string message);
    void release_before(long long offset);

    record_handler& handler_;
    std::string partial_;
    long long offset_ = 0;  // of the next record
    bool pending_ = false;  // a parameter record waits for its outcome record
    experiment current_;
    parameter_fields next_parameters_;
    std::vector<problem> held_;
};

// What a whole byte string holds; for tests and small inputs.
struct scan_result {
    std::vector<experiment> experiments;
    std::vector<problem> problems;
};
scan_result scan_bytes(std::string_view bytes);

// Where the reading reports what it cannot read or search (the path as given).
using trouble_reporter = std::function<void(const std::string& path, const std::string& message)>;

// The results files named by the arguments, in order: a file as it is; a directory
// searched recursively, taking in each directory the entry the program would use
// (find_results_file), then its subdirectories in byte-wise order of their names
// (symbolic links to directories are followed only when named as arguments). No
// directory or file is taken twice, whatever the names it is reached by. With no
// argument, the current directory's results file alone. What cannot be searched, and a
// directory that holds no results file, is reported; the others are still returned (a
// file that cannot be opened is reported when it is read).
//
// A directory that holds the results file under more than one spelling gives only the
// one the program uses; each other one is told to `notice`, with the name read and the
// records it holds ("not read: ..."), so that its runs are not lost unseen.
std::vector<std::string> find_inputs(const std::vector<std::string>& arguments, const trouble_reporter& report,
                                     const trouble_reporter& notice = {});

// What a file held, to tell files of identical contents apart from others: its size and
// a 64-bit hash of its bytes (the same whatever pieces they were read in).
struct content_digest {
    std::uint64_t size = 0, hash = 0;
    bool operator==(const content_digest&) const = default;
    auto operator<=>(const content_digest&) const = default;
};
class content_hasher {
public:
    void feed(std::string_view bytes);
    content_digest digest() const;

private:
    void mix(std::uint64_t word);
    std::uint64_t state_ = 0x243F6A8885A308D3ULL, size_ = 0, pending_ = 0;
    unsigned pending_bytes_ = 0;
};

// Reads one results file through the scanner: only a regular file, opened read-only and
// without blocking, under a shared flock. After about a second of waiting for the lock,
// says so on `waiting` ("garesult: FILE is locked by another process; waiting") and goes
// on waiting. Reads in pieces of constant size; `go_on` is asked between pieces. Returns
// false, after reporting why, when the file cannot be read.
// `digest`, when given, receives the digest of the bytes read.
bool read_results_file(const std::string& path, record_scanner& scanner, const trouble_reporter& report,
                       std::ostream& waiting, const std::function<bool()>& go_on, content_digest* digest = nullptr);

}  // namespace reading
