#pragma once
// Runs the program binary as a child process with chosen descriptors, directory and
// limits, and reports how it ended; the reliability tests drive real processes.
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace reliability {

// A fresh directory under the system's temporary area, removed with its content.
class scratch_directory {
public:
    scratch_directory();
    ~scratch_directory();
    scratch_directory(const scratch_directory&) = delete;
    scratch_directory& operator=(const scratch_directory&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& bytes);

struct child_options {
    std::vector<std::string> arguments;  // after the program name
    std::string directory = ".";
    std::string binary = GADEMO_BINARY;
    // Descriptors given to the child; -1 for stdout/stderr means captured into files.
    int stdin_fd = -1;  // -1: /dev/null unless stdin_text or stdin_writer is set
    int stdout_fd = -1;
    int stderr_fd = -1;
    bool close_stdout = false;
    std::string stdin_text;
    std::function<void(int fd)> stdin_writer;  // runs on its own thread, writing into a pipe
    std::function<void()> before_exec;         // in the child (limits, descriptors)
};

// The program with these arguments, run in the directory.
child_options program_in(const std::string& directory, std::vector<std::string> arguments);

struct child_result {
    int status = -1;  // the raw wait status
    bool timed_out = false;
    std::string out;
    std::string err;
    long max_rss_kb = 0;

    bool exited() const;
    int exit_code() const;  // -1 unless it exited
    int signal() const;     // 0 unless a signal ended it
};

class child_process {
public:
    explicit child_process(const child_options& options);
    ~child_process();
    child_process(const child_process&) = delete;
    child_process& operator=(const child_process&) = delete;

    pid_t pid() const { return pid_; }
    bool running();
    void send(int signal) const;
    // What the child has written to its captured standard output so far.
    std::string out_so_far() const;
    // Waits for the end (killing the child after the timeout).
    child_result wait(std::chrono::milliseconds timeout = std::chrono::seconds(120));

private:
    scratch_directory capture_;
    pid_t pid_ = -1;
    bool reaped_ = false;
    child_result result_;
    std::thread writer_;
};

child_result run_child(const child_options& options);

// Whether the process is waiting for a flock lock (from /proc/locks).
bool waits_for_a_lock(pid_t pid);

// Polls until the condition holds or the timeout passes; returns the last answer.
bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds timeout = std::chrono::seconds(20));

}  // namespace reliability
