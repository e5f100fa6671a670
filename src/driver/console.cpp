/*
 * Gathers output in one static buffer and hands out input byte by byte from another. The signal
 * handler sets a flag, which check_break turns into an orderly end at the next write, input refill
 * or finish; a read that is already waiting is ended by the handler itself. start must run first,
 * since it finds out whether output is a terminal and installs the handler.
 */
#include "driver/console.hpp"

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

char out_buffer[kBufferSize];
std::size_t out_used = 0;
bool to_terminal = false;

char in_buffer[4096];
std::size_t in_next = 0;
std::size_t in_end = 0;
bool in_eof = false;

volatile sig_atomic_t break_requested = 0;
volatile sig_atomic_t waiting_for_input = 0;

// write may take only part of the bytes, so the loop goes on from where it stopped. An interrupted
// call is retried; other errors end the process without another flush.
void write_all(int fd, const char* data, std::size_t length) {
    while (length > 0) {
        const ssize_t n = ::write(fd, data, length);
        if (n < 0) {
            if (errno == EINTR) continue;
            std::fprintf(stderr, "gademo: write error: %s\n", std::strerror(errno));
            std::_Exit(EXIT_FAILURE);
        }
        data += n;
        length -= static_cast<std::size_t>(n);
    }
}

[[noreturn]] void end_on_break() {
    flush();
    write_all(1, kBreakText, sizeof kBreakText - 1);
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
        const ssize_t ignored = ::write(1, kBreakText, sizeof kBreakText - 1);
        (void)ignored;
        _exit(255);
    }
}

void write_report(const char* text, unsigned long length) { write_all(1, text, length); }

// Next input byte, or -1 at end of input.
int next_byte() {
    if (in_next == in_end) {
        if (in_eof) return -1;
        ssize_t n;
        // Set before the check: an earlier break is caught by check_break, and a later one finds
        // this flag set and ends the program from the handler, even just before read blocks.
        waiting_for_input = 1;
        check_break();
        do {
            n = ::read(0, in_buffer, sizeof in_buffer);
        } while (n < 0 && errno == EINTR && !break_requested);
        waiting_for_input = 0;
        check_break();
        // A read error counts as end of input too, and in_eof makes that final for later calls.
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

}  // namespace

void start() {
    to_terminal = ::isatty(1) != 0;
    struct sigaction action {};
    action.sa_handler = on_break;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no restart: a waiting read returns at once
    sigaction(SIGINT, &action, nullptr);
    set_runtime_error_sink({flush, write_report});
}

void flush() {
    if (out_used > 0) {
        const std::size_t n = out_used;
        out_used = 0;
        write_all(1, out_buffer, n);
    }
}

void write(std::string_view text) {
    check_break();
    // With 65530 bytes held, 10 more would pass 65536, so the held ones go out first. Flushing
    // first also keeps the order when a longer text bypasses the buffer.
    if (out_used + text.size() > kBufferSize) {
        flush();
        if (text.size() > kBufferSize) {
            write_all(1, text.data(), text.size());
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

std::optional<std::string> read_answer(std::size_t examined) {
    flush();
    int c = next_byte();
    while (is_separator(c)) c = next_byte();
    if (c < 0) return std::nullopt;
    std::string answer;
    while (c >= 0 && !is_separator(c)) {
        // Characters past the limit are still consumed but not kept: with examined 2, "123" gives
        // "12".
        if (answer.size() < examined) answer.push_back(static_cast<char>(c));
        c = next_byte();
    }
    while (c >= 0 && c != '\n') c = next_byte();
    return answer;
}

int finish() {
    check_break();
    flush();
    return 0;
}

}  // namespace console
