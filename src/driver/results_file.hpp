#pragma once
// The results file: two 81-byte records appended per experiment and echoed to the console.
//
// The file is searched for in the current directory ignoring case, and created as
// "GARESULT.DAT" only when no such name exists; in a directory that cannot be listed
// only the names "garesult.dat" and "GARESULT.DAT" are tried, and nothing is created.
// The append holds an exclusive flock, waited for if another process holds it (the
// console flushed first, a word on standard error after a second, a break ends the
// wait). Once it holds the lock the program makes sure that the name still leads to the
// file it locked, and opens the name again if the file was replaced or removed meanwhile.
// The pair goes after the last whole pair: a trailing partial record is written over,
// and so is a torn pair, an odd number of whole records the last of which is a parameter
// record (a pair cut short in its outcome record by a kill during the write; the lock
// makes it the last thing in the file). Both records go to the file in one write; a
// write that fails or falls short cuts the file back to where the pair began. When
// trajectories are kept, their file's lock is taken next, waited for in the same way,
// and its line written just before the pair (driver/trajectory.hpp). From positioning
// to the close the signals that would end the program wait; no lock is waited for
// then. The console echoes the pair only once it is in the file and the file is
// closed, so a stalled console never holds the lock.
#include <signal.h>

#include <string>

#include "records/lookup.hpp"
#include "records/record.hpp"

struct EXPERIMENT_STATE;

std::string parameter_text(const EXPERIMENT_STATE& s);  // FOM must be set
std::string outcome_text(const EXPERIMENT_STATE& s);

// Appends both records of a finished experiment in one write, then echoes them.
void append_result_records(EXPERIMENT_STATE& s);

// The signals held while the pair is positioned, written and the file closed: those a
// user, a terminal, a shell or the system sends to end a program, and the timer signals
// whose default is to end it. SIGKILL cannot be held; the single write leaves it no
// moment between the two records.
inline constexpr int HELD_SIGNALS[] = {SIGHUP, SIGINT,  SIGQUIT, SIGUSR1,   SIGUSR2, SIGPIPE,
                                       SIGALRM, SIGTERM, SIGXFSZ, SIGVTALRM, SIGPROF};

// The file operations, replaceable so that tests can make any one of them fail.
struct file_layer {
    int (*open)(const char* path, int flags, unsigned mode);
    int (*lock)(int fd, const char* name);  // waits for the exclusive lock
    long long (*size)(int fd);
    long long (*seek)(int fd, long long offset);
    long (*write)(int fd, const void* data, unsigned long length);
    int (*truncate)(int fd, long long length);
    int (*close)(int fd);
    long (*read_at)(int fd, void* data, unsigned long length, long long offset);
    int (*still_named)(int fd, const char* name);  // 1 when the name leads to fd's file, 0 when not, -1
};
file_layer system_file_layer();
void set_file_layer(const file_layer& layer);
