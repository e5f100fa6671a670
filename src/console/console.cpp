#include "console/console.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>

#include "numeric/runtime_error.hpp"

namespace console {
namespace {

constexpr std::size_t kBufferSize = 1 << 16;
constexpr char kLineEnd[] = "\r\n";
constexpr char kBreakText[] = "^C\r\n";
constexpr int kWriteErrorStatus = EXIT_FAILURE;
constexpr int kFailureStatus = EXIT_FAILURE;
// When the program is ending, a console that takes nothing for this long is given up,
// and the last output goes out in pieces small enough for a pipe or terminal to take.
constexpr int kEndingPatienceMs = 500;
constexpr std::size_t kEndingPiece = 4096;
constexpr int kStalled = -1;  // a held "error": the console took nothing in time

char out_buffer[kBufferSize];
std::size_t out_used = 0;
bool to_terminal = false;
bool stdout_closed = false;  // fd 1 holds /dev/null only to keep the number from being reused

// Once the program is ending, a failed write is kept here (the first one) instead of
// ending the program with status 1, and said on standard error before the end.
bool ending = false;
int held_write_error = 0;

char in_buffer[1 << 16];
std::size_t in_next = 0;
std::size_t in_end = 0;
bool in_eof = false;

volatile sig_atomic_t break_requested = 0;
volatile sig_atomic_t waiting_for_input = 0;

bool takes_output(int fd, int patience_ms) {
    struct pollfd p {fd, POLLOUT, 0};
    return ::poll(&p, 1, patience_ms) > 0;
}

// Writes the text to standard error unless it takes nothing in time; false if so.
bool say_piece(const char* p, std::size_t left) {
    while (left > 0 && takes_output(2, kEndingPatienceMs)) {
        const ssize_t w = ::write(2, p, left);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        left -= static_cast<std::size_t>(w);
    }
    return left == 0;
}

// One line on standard error, given up when standard error takes nothing in time.
// Builds the line without allocating: it also reports running out of memory. A line too
// long for one write (a long file name in it) goes out in its pieces.
void say(const char* first, const char* second = "") {
    char line[512];
    const int n = std::snprintf(line, sizeof line, "gademo: %s%s\n", first, second);
    if (n <= 0) return;
    if (static_cast<std::size_t>(n) < sizeof line) {
        say_piece(line, static_cast<std::size_t>(n));
        return;
    }
    if (say_piece("gademo: ", 8) && say_piece(first, std::strlen(first)) && say_piece(second, std::strlen(second)))
        say_piece("\n", 1);
}

const char* describe(int error) { return error == kStalled ? "output stalled" : std::strerror(error); }

[[noreturn]] void end_on_write_error(int error) {
    say("write error: ", describe(error));
    std::_Exit(kWriteErrorStatus);
}

void say_held_error() {
    if (held_write_error != 0) say("write error: ", describe(held_write_error));
}

[[noreturn]] void end_on_break();

// Writes everything or fails with an errno (or kStalled). A break that comes while a
// write is held up (a stopped terminal, a pipe nobody reads) makes the program ending:
// the rest of the text then gets the ending's patience only.
int write_fully(int fd, const char* data, std::size_t length) {
    if (fd == 1 && stdout_closed) return EBADF;
    while (length > 0) {
        std::size_t piece = length;
        if (ending) {
            if (!takes_output(fd, kEndingPatienceMs)) return kStalled;
            piece = std::min(length, kEndingPiece);
        }
        const ssize_t n = ::write(fd, data, piece);
        if (n < 0 && errno != EINTR) return errno;
        if (n > 0) {
            data += n;
            length -= static_cast<std::size_t>(n);
        }
        if (length > 0 && break_requested) ending = true;
    }
    return 0;
}

void write_out(const char* data, std::size_t length) {
    if (held_write_error != 0) return;
    const bool was_ending = ending;
    const int error = write_fully(1, data, length);
    if (error != 0 && (ending || was_ending)) held_write_error = error;
    if (!was_ending && ending) end_on_break();  // the break came during this write
    if (error != 0 && !ending) end_on_write_error(error);
}

void end_flush() {
    ending = true;
    flush();
}

[[noreturn]] void end_on_break() {
    end_flush();
    write_out(kBreakText, sizeof kBreakText - 1);
    say_held_error();
    std::_Exit(255);
}

void check_break() {
    if (break_requested) [[unlikely]]
        end_on_break();
}

void on_break(int) {
    break_requested = 1;
    // Output is always flushed before a read waits, so nothing is pending here.
    if (waiting_for_input) {
        if (takes_output(1, 0)) {
            const ssize_t ignored = ::write(1, kBreakText, sizeof kBreakText - 1);
            (void)ignored;
        }
        _exit(255);
    }
}

// The runtime error report still ends with the error's own status; a console that
// could not take it is said on standard error.
void write_report(const char* text, unsigned long length) {
    write_out(text, length);
    say_held_error();
}

void on_out_of_memory() { end_on_failure("out of memory", kFailureStatus); }

void on_terminate() {
    if (const std::exception_ptr failure = std::current_exception()) {
        try {
            std::rethrow_exception(failure);
        } catch (const std::bad_alloc&) {
            end_on_failure("out of memory", kFailureStatus);
        } catch (const std::exception& e) {
            char text[256];
            std::snprintf(text, sizeof text, "internal error: %s", e.what());
            end_on_failure(text, kFailureStatus);
        } catch (...) {
        }
    }
    end_on_failure("internal error: the C++ runtime ended the program", kFailureStatus);
}

// Next input byte, or -1 at end of input.
int next_byte() {
    if (in_next == in_end) {
        if (in_eof) return -1;
        ssize_t n;
        waiting_for_input = 1;
        check_break();
        do {
            n = ::read(0, in_buffer, sizeof in_buffer);
        } while (n < 0 && errno == EINTR && !break_requested);
        waiting_for_input = 0;
        check_break();
        if (n <= 0) {
            in_eof = true;
            return -1;
        }
        in_next = 0;
        in_end = static_cast<std::size_t>(n);
    }
    return static_cast<unsigned char>(in_buffer[in_next++]);
}

bool is_separator(int c) { return c >= 0 && c <= 32; }

// A closed standard descriptor would be handed out again by the next open, and console
// output would land in the results file; /dev/null keeps the number taken.
bool reserve_if_closed(int fd, int flags) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) return false;
    const int placeholder = ::open("/dev/null", flags);
    if (placeholder >= 0 && placeholder != fd) ::close(placeholder);
    return true;
}

// A break ends the program, unless the program was started with SIGINT ignored (a job
// in the background of a script): then it stays ignored.
void install_break_handler() {
    struct sigaction inherited {};
    ::sigaction(SIGINT, nullptr, &inherited);
    if (inherited.sa_handler == SIG_IGN) return;
    struct sigaction action {};
    action.sa_handler = on_break;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no restart: a waiting read or write returns at once
    ::sigaction(SIGINT, &action, nullptr);
}

}  // namespace

void start() {
    std::set_new_handler(on_out_of_memory);
    std::set_terminate(on_terminate);
    reserve_if_closed(0, O_RDONLY);
    stdout_closed = reserve_if_closed(1, O_WRONLY);
    reserve_if_closed(2, O_WRONLY);
    to_terminal = !stdout_closed && ::isatty(1) != 0;
    install_break_handler();
    // A write past the file size limit must come back as a short write or EFBIG, to be
    // reported as a runtime error, not end the program by the signal.
    ::signal(SIGXFSZ, SIG_IGN);
    set_runtime_error_sink({end_flush, write_report});
}

void flush() {
    if (out_used > 0) {
        const std::size_t n = out_used;
        out_used = 0;
        write_out(out_buffer, n);
    }
}

void write(std::string_view text) {
    check_break();
    if (out_used + text.size() > kBufferSize) {
        flush();
        if (text.size() > kBufferSize) {
            write_out(text.data(), text.size());
            return;
        }
    }
    std::memcpy(out_buffer + out_used, text.data(), text.size());
    out_used += text.size();
    if (to_terminal) flush();
}

void line_end() { write(std::string_view(kLineEnd, 2)); }

void write_line(std::string_view text) {
    write(text);
    line_end();
}

std::optional<std::string> scan_answer(const std::function<int()>& next, std::size_t examined) {
    int c = next();
    while (is_separator(c)) c = next();
    if (c < 0) return std::nullopt;
    std::string answer;
    answer.reserve(examined);
    while (c >= 0 && !is_separator(c)) {
        if (answer.size() < examined) answer.push_back(static_cast<char>(c));
        c = next();
    }
    while (c >= 0 && c != '\n') c = next();
    return answer;
}

std::optional<std::string> read_answer(std::size_t examined) {
    flush();
    return scan_answer(next_byte, examined);
}

void poll_break() { check_break(); }

int finish() {
    check_break();
    flush();
    return 0;
}

void end_on_failure(const char* message, int status) {
    end_flush();
    say_held_error();
    say(message);
    std::_Exit(status);
}

}  // namespace console
