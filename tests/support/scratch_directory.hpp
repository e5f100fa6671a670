#pragma once
// A fresh, empty directory under the system's temporary area, removed with everything
// in it at the end of the scope, and whole-file reads and writes of raw bytes.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

class scratch_directory {
public:
    scratch_directory();
    ~scratch_directory();
    scratch_directory(const scratch_directory&) = delete;
    scratch_directory& operator=(const scratch_directory&) = delete;
    const std::filesystem::path& path() const { return path_; }
    // An entry's path as text, for system calls and for messages that quote it.
    std::string file(std::string_view name) const { return (path_ / name).string(); }
    // Names of the entries, sorted byte-wise.
    std::vector<std::string> entries() const;

private:
    std::filesystem::path path_;
};

// The whole content; empty when the file cannot be read.
std::string read_file(const std::filesystem::path& path);
// Replaces the content with exactly these bytes.
void write_file(const std::filesystem::path& path, std::string_view bytes);
