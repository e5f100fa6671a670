#include "console/console.hpp"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "numeric/runtime_error.hpp"

namespace console {
namespace {

constexpr std::size_t kBufferSize = 1 << 16;
constexpr char kLineEnd[] = "\r\n";
constexpr char kBreakText[] = "^C\r\n";
constexpr int kWriteErrorStatus = EXIT_FAILURE;

char out_buffer[kBufferSize];
std::size_t out_used = 0;
bool to_terminal = false;
bool stdout_closed = false;  // fd 1 holds /dev/null only to keep the number from being reused

// Within an unsplit step a write error is kept here (first errno) instead of ending the program.
bool in_unsplit_step = false;
int held_write_error = 0;

char in_buffer[1 << 16];
std::size_t in_next = 0;
std::size_t in_end = 0;
bool in_eof = false;

volatile sig_atomic_t break_requested = 0;
volatile sig_atomic_t waiting_for_input = 0;

[[noreturn]] void end_on_write_error(int error) {
    std::fprintf(stderr, "gademo: write error: %s\n", std::strerror(error));
    std::_Exit(kWriteErrorStatus);
}

// Writes everything or fails with an errno; output after a failure is lost anyway.
int write_fully(int fd, const char* data, std::size_t length) {
    if (fd == 1 && stdout_closed) return EBADF;
    while (length > 0) {
        const ssize_t n = ::write(fd, data, length);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        data += n;
        length -= static_cast<std::size_t>(n);
    }
    return 0;
}

void write_out(const char* data, std::size_t length) {
    if (held_write_error != 0) return;
    const int error = write_fully(1, data, length);
    if (error == 0) return;
    if (!in_unsplit_step) end_on_write_error(error);
    held_write_error = error;
}

[[noreturn]] void end_on_break() {
    flush();
    write_out(kBreakText, sizeof kBreakText - 1);
    std::_Exit(255);
}

void check_break() {
    if (break_requested && !in_unsplit_step) [[unlikely]]
        end_on_break();
}

void on_break(int) {
    break_requested = 1;
    // Output is always flushed before a read waits, so nothing is pending here.
    if (waiting_for_input) {
        const ssize_t ignored = ::write(1, kBreakText, sizeof kBreakText - 1);
        (void)ignored;
        _exit(255);
    }
}

// The runtime error report still ends with the error's own status; a console that
// could not take it is said on standard error.
void write_report(const char* text, unsigned long length) {
    write_out(text, length);
    if (held_write_error != 0) std::fprintf(stderr, "gademo: write error: %s\n", std::strerror(held_write_error));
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

}  // namespace

void start() {
    reserve_if_closed(0, O_RDONLY);
    stdout_closed = reserve_if_closed(1, O_WRONLY);
    reserve_if_closed(2, O_WRONLY);
    to_terminal = !stdout_closed && ::isatty(1) != 0;
    struct sigaction action {};
    action.sa_handler = on_break;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no restart: a waiting read returns at once
    sigaction(SIGINT, &action, nullptr);
    // A write past the file size limit must come back as a short write or EFBIG, to be
    // reported as a runtime error, not end the program by the signal.
    ::signal(SIGXFSZ, SIG_IGN);
    set_runtime_error_sink({flush, write_report});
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

void begin_unsplit_step() { in_unsplit_step = true; }

void end_unsplit_step() {
    in_unsplit_step = false;
    if (held_write_error != 0) end_on_write_error(held_write_error);
    check_break();
}

void poll_break() { check_break(); }

int finish() {
    check_break();
    flush();
    return 0;
}

}  // namespace console
