#pragma once
// In-process runs of the driver's steps: console output caught, current directory swapped.
#include <filesystem>
#include <functional>
#include <string>

// Runs `body` with standard output sent to a file; returns what the console wrote meanwhile.
std::string console_output_of(const std::function<void()>& body);

// Makes a directory the current one for the lifetime of the object.
class current_directory {
public:
    explicit current_directory(const std::filesystem::path& path);
    ~current_directory();
    current_directory(const current_directory&) = delete;
    current_directory& operator=(const current_directory&) = delete;

private:
    std::filesystem::path previous_;
};
