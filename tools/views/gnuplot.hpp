#pragma once
// Images through gnuplot: the script goes in on standard input, the image comes back on
// standard output, and the reader writes the file itself (files.hpp), only once the image
// is complete.
#include <string>

namespace views {

enum class image_kind { png, svg };

// The kind an output option names.
const char* terminal_of(image_kind kind);  // the gnuplot "set terminal" line, with size

// Whether gnuplot can be run (found on PATH).
bool gnuplot_available();

// Runs gnuplot on the script in a process group of its own (a break at the terminal
// reaches only the reader), and returns what it wrote on standard output. Throws
// std::runtime_error when it cannot run, fails, or gives no complete image.
std::string run_gnuplot(const std::string& script, image_kind kind);

// Whether the bytes are a whole image: a PNG up to its IEND chunk, an SVG up to </svg>.
bool image_complete(const std::string& bytes, image_kind kind);

}  // namespace views
