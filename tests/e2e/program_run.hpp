#pragma once
// Runs a built program as a child process in a directory of its own, feeding its
// standard input and collecting its standard output, standard error and exit status.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

struct program_request {
    std::string binary;
    std::vector<std::string> arguments;
    std::string input;                        // all of standard input; it ends after this
    std::optional<std::string> frozen_time;   // "HH:MM:SS.cc": the clock stands still there (UTC)
    std::filesystem::path directory;          // the child's current directory
    std::optional<std::string> break_after;   // send SIGINT once stdout holds this text; input stays open
};

struct program_result {
    std::string out;
    std::string err;
    int status = -1;  // exit status, -1 when a signal ended the child
    int signal = 0;   // the signal that ended it, if any
};

program_result run_program(const program_request& request);

// A fresh, empty directory, removed with everything in it at the end of the scope.
class scratch_directory {
public:
    scratch_directory();
    ~scratch_directory();
    scratch_directory(const scratch_directory&) = delete;
    scratch_directory& operator=(const scratch_directory&) = delete;
    const std::filesystem::path& path() const { return path_; }
    // Names of the entries, sorted byte-wise.
    std::vector<std::string> entries() const;

private:
    std::filesystem::path path_;
};

std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, const std::string& bytes);

// The text split at CR LF; a line end of any other kind stays inside its line.
std::vector<std::string> crlf_lines(const std::string& text);
