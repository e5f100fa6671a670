#pragma once
// The files the reader writes: images, reports, trajectories made from a log.
#include <string>

namespace views {

// Writes the file beside its final place and renames it over the target, which must be
// absent or a regular file (a device, FIFO, directory or symbolic link there is never
// replaced). A break during the write removes the temporary file. Throws
// std::runtime_error.
void write_file_safely(const std::string& path, const std::string& bytes);

}  // namespace views
