#pragma once
// The console: text out with CR LF line ends, answers in from standard input.
//
// Output goes straight through to a terminal; when standard output is redirected it is
// buffered, and flushed before every read, at the end, before a runtime error report
// and on a break, so the bytes are the same either way.
//
// A break (SIGINT) ends the program at its next console read or write, and at once
// while a read waits: pending output, then "^C" and a line end, exit status 255.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace console {

// Installs the break handler and the runtime-error flush; call once at start-up.
void start();

void write(std::string_view text);
void line_end();
void write_line(std::string_view text);
void flush();

// Flushes, then reads the next answer: characters with codes 0..32 are skipped across
// lines; the answer is the run up to the next such character, of which only the first
// `examined` characters are kept; the rest of the line is discarded. Empty at end of input.
std::optional<std::string> read_answer(std::size_t examined);

// Flushes pending output; returns the status the program ends with.
int finish();

}  // namespace console
