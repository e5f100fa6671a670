#pragma once
// Makes a directory the current one for the lifetime of the object.
#include <filesystem>

class current_directory {
public:
    explicit current_directory(const std::filesystem::path& path) : previous_(std::filesystem::current_path()) {
        std::filesystem::current_path(path);
    }
    ~current_directory() { std::filesystem::current_path(previous_); }
    current_directory(const current_directory&) = delete;
    current_directory& operator=(const current_directory&) = delete;

private:
    std::filesystem::path previous_;
};
