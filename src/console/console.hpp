#pragma once
// The console: text out with CR LF line ends, answers in from standard input.
//
// Output goes straight through to a terminal; when standard output is redirected it is
// buffered, and flushed before every read, at the end, before a runtime error report
// and on a break, so the bytes are the same either way.
//
// A break (SIGINT) ends the program at its next console read or write, and at once
// while a read waits or a write is held up: pending output, then "^C" and a line end,
// exit status 255. A program started with SIGINT ignored keeps it ignored.
//
// A failed write (a full device, a closed standard output) ends the program with
// status 1 and "gademo: write error: <reason>" on standard error; a broken pipe ends
// it through SIGPIPE unless that signal is ignored. When the program is ending anyway
// (a runtime error, a break, a failure of the runtime), it keeps its own status and a
// console that cannot take the last output is only said on standard error; a console
// that takes nothing for about half a second is then given up.
//
// Running out of memory, or any other failure of the runtime, ends the program with
// status 1 and a line on standard error that says what failed.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace console {

// Installs the break handler, the runtime-error flush and the handlers of runtime
// failures; call once at start-up.
void start();

void write(std::string_view text);
void line_end();
void write_line(std::string_view text);
void flush();

// Flushes, then reads the next answer: characters with codes 0..32 are skipped across
// lines; the answer is the run up to the next such character, of which only the first
// `examined` characters are kept; the rest of the line is discarded. Empty at end of input.
std::optional<std::string> read_answer(std::size_t examined);

// The same rule over any byte source: `next` gives the next byte (0..255), or -1 at the
// end of input, and is not called again after the line end that closes the answer.
// Memory use does not depend on the length of the input.
std::optional<std::string> scan_answer(const std::function<int()>& next, std::size_t examined);

// Ends the program as a break does if one has been requested (for waits that are not
// console reads).
void poll_break();

// Flushes pending output; returns the status the program ends with.
int finish();

// Ends the program with the status after the pending output and a line on standard
// error ("gademo: " and the message), as a failure of the runtime does.
[[noreturn]] void end_on_failure(const char* message, int status);

}  // namespace console
