#pragma once
// Runs a program as a child process in a directory of its own, with chosen standard
// input, descriptors, limits, environment and clock, and reports how it ended. Standard
// output and standard error are captured into files outside that directory, so the
// directory holds only what the program itself made.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/scratch_directory.hpp"

struct child_options {
    std::string binary = GADEMO_BINARY;  // looked up on PATH when it is not a path
    std::vector<std::string> arguments;  // after the program name
    std::filesystem::path directory = ".";
    std::vector<std::string> environment;   // "NAME=value" entries added to the inherited ones
    std::optional<std::string> frozen_time;  // "HH:MM:SS.cc": through faketime the clock stands still there (UTC)
    // Descriptors given to the child; -1 for stdout/stderr means captured into files.
    int stdin_fd = -1;  // -1: /dev/null unless stdin_text, stdin_writer or break_after is set
    int stdout_fd = -1;
    int stderr_fd = -1;
    bool close_stdout = false;
    std::string stdin_text;
    std::function<void(int fd)> stdin_writer;  // runs on its own thread, writing into a pipe
    // Sends SIGINT once standard output holds this text; standard input then stays open
    // after stdin_text, so only the signal can end the wait for an answer.
    std::optional<std::string> break_after;
    std::function<void()> before_exec;  // in the child (limits, signals)
};

// The program with these arguments, run in the directory.
child_options program_in(const std::filesystem::path& directory, std::vector<std::string> arguments,
                         std::string binary = GADEMO_BINARY);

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
    void finish_input();

    scratch_directory capture_;
    pid_t pid_ = -1;
    bool reaped_ = false;
    child_result result_;
    std::thread writer_;
    int held_input_ = -1;  // the write end kept open for break_after
    std::optional<std::string> break_after_;
};

child_result run_child(const child_options& options);
