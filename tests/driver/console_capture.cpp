/*
 * Points descriptor 1 at a temporary file while a body runs, then restores it and reads the file
 * back; a guard class swaps the working directory for its lifetime.
 */
#include "driver/console_capture.hpp"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "driver/console.hpp"

std::string console_output_of(const std::function<void()>& body) {
    // Text buffered earlier must leave through the old descriptor, or it would land in the sink.
    std::fflush(stdout);
    std::FILE* sink = std::tmpfile();
    if (sink == nullptr) throw std::runtime_error("tmpfile failed");
    const int saved = ::dup(1);
    ::dup2(::fileno(sink), 1);
    body();
    console::flush();
    ::dup2(saved, 1);
    ::close(saved);
    std::string text;
    std::rewind(sink);
    for (int c; (c = std::fgetc(sink)) != EOF;) text.push_back(static_cast<char>(c));
    std::fclose(sink);
    return text;
}

current_directory::current_directory(const std::filesystem::path& path) : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(path);
}

current_directory::~current_directory() { std::filesystem::current_path(previous_); }
