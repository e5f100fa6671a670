/*
 * Points descriptor 1 at a temporary file while the action runs, then restores it and returns what
 * the file holds.
 */
#include "support/capture_stdout.hpp"

#include <unistd.h>

#include <cstdio>
#include <stdexcept>

#include "console/console.hpp"

std::string capture_stdout(const std::function<void()>& action) {
    // Flushing both buffers first keeps earlier output out of the capture.
    console::flush();
    std::fflush(stdout);
    std::FILE* file = std::tmpfile();
    if (file == nullptr) throw std::runtime_error("no temporary file");
    const int saved = ::dup(1);
    ::dup2(::fileno(file), 1);
    action();
    console::flush();
    std::fflush(stdout);
    ::dup2(saved, 1);
    ::close(saved);
    std::string text;
    std::rewind(file);
    for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) text.push_back(static_cast<char>(c));
    std::fclose(file);
    return text;
}
