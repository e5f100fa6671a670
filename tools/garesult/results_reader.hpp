#pragma once
// Reading the results file back: its bytes under a shared lock, then its 81-byte
// records, with everything that does not fit the record layout reported by byte offset.
#include <string>
#include <string_view>
#include <vector>

namespace garesult {

// One record whose length byte is usable (0..80).
struct raw_record {
    long long offset = 0;
    std::string text;  // the L text characters, CR LF included where it overwrote them
};

// Something in the file that does not fit the layout; reading goes on past it.
struct problem {
    long long offset = 0;
    std::string message;
};

struct record_scan {
    std::vector<raw_record> records;
    std::vector<problem> problems;
};

// A record text fit for a terminal line: CR and LF as \r and \n, other control
// characters and bytes above 126 as \xHH.
std::string visible_text(std::string_view text);

// The results file to read: PATH itself, or when PATH is a directory (or empty, for the
// current directory) the entry the program would append to. Throws std::runtime_error
// when there is none.
std::string resolve_results_path(const std::string& path);

// The whole file, read under a shared lock so that no experiment is half-written in it.
// Opens read-only and never writes. Throws std::system_error on failure.
std::string read_locked(const std::string& path);

// Splits the bytes into records: reports a trailing partial record, a length byte
// above 80 (that record is dropped) and a record not ending in CR LF (kept).
record_scan scan_records(std::string_view bytes);

}  // namespace garesult
