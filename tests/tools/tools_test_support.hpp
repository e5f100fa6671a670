#pragma once
// Scratch directories, hand-built results files and child processes for the tests of
// the user tools.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tools_test {

// A fresh directory, removed with everything in it at the end of the test.
class scratch_dir {
public:
    scratch_dir();
    ~scratch_dir();
    scratch_dir(const scratch_dir&) = delete;
    scratch_dir& operator=(const scratch_dir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::string file(std::string_view name) const { return (path_ / name).string(); }
    void write(std::string_view name, std::string_view bytes) const;
    std::string read(std::string_view name) const;

private:
    std::filesystem::path path_;
};

// An 81-byte record laid out by hand: length byte, text, spaces, CR LF at 79 and 80.
std::string record(std::string_view text);
// A record with its length byte set to any value (the text field as for `text`).
std::string record_with_length(std::string_view text, unsigned char length);

struct run_result {
    int status = -1;
    std::string out, err;
};

// Runs the program (looked up on PATH when not a path) in `dir`, with `env` entries
// ("NAME=value") added to the environment, standard input from /dev/null.
run_result run(const std::vector<std::string>& argv, const std::filesystem::path& dir,
               const std::vector<std::string>& env = {});

bool on_path(const char* program);

}  // namespace tools_test
