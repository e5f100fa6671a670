#pragma once
// The results file: two 81-byte records appended per experiment and echoed to the console.
//
// The file is searched for in the current directory ignoring case, and created as
// "GARESULT.DAT" only when no such name exists. The append holds an exclusive flock
// (waiting for it if another run holds it); from the lock to the close, SIGINT, SIGTERM, SIGHUP, SIGPIPE and SIGXFSZ and console
// write errors wait, and take effect once the file is closed.
#include <string>

#include "records/lookup.hpp"
#include "records/record.hpp"

struct EXPERIMENT_STATE;

std::string parameter_text(const EXPERIMENT_STATE& s);  // FOM must be set
std::string outcome_text(const EXPERIMENT_STATE& s);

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
