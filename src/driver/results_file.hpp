#pragma once
// The results file: two 81-byte records appended per experiment and echoed to the console.
//
// A record is a length byte L (0..80), L characters of text, spaces, and CR LF at
// offsets 79 and 80 (over the text when L is 79 or 80). The file is searched for in the
// current directory ignoring case, and created as "GARESULT.DAT" only when no such name
// exists. The append holds an exclusive flock (waiting for it if another run holds it);
// from the lock to the close, SIGINT, SIGTERM, SIGHUP, SIGPIPE and SIGXFSZ and console
// write errors wait, and take effect once the file is closed.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct EXPERIMENT_STATE;

constexpr std::size_t RECORD_SIZE = 81;
using OUT_REC_ = std::array<std::uint8_t, RECORD_SIZE>;

// A record holding (the first 80 characters of) a text.
OUT_REC_ make_record(std::string_view text);
// The L text characters of a record, as the console echoes them.
std::string_view record_text(const OUT_REC_& record);

std::string parameter_text(const EXPERIMENT_STATE& s);  // also sets nothing; FOM must be set
std::string outcome_text(const EXPERIMENT_STATE& s);

// The name of the entry of the current directory that is the results file, if any:
// "garesult.dat" itself, else the byte-wise smallest name equal to it ignoring case.
std::optional<std::string> find_results_file(const char* directory = ".");

// Appends both records of a finished experiment, each in one write, echoing each
// after its write has succeeded.
void append_result_records(EXPERIMENT_STATE& s);

// The file operations, replaceable so that tests can make any one of them fail.
struct file_layer {
    int (*open)(const char* path, int flags, unsigned mode);
    int (*lock)(int fd);
    long long (*size)(int fd);
    long long (*seek)(int fd, long long offset);
    long (*write)(int fd, const void* data, unsigned long length);
    int (*close)(int fd);
};
file_layer system_file_layer();
void set_file_layer(const file_layer& layer);
