/*
 * Builds quoted file names and puts whole lines on descriptor 2 with direct write calls, bypassing
 * stdio buffering.
 */
#include "driver/notice.hpp"

#include <unistd.h>

#include <cerrno>

std::string quoted_name(std::string_view name) {
    static const char digits[] = "0123456789ABCDEF";
    std::string text = "\"";
    for (const char c : name) {
        // As a signed char, a byte from 0x80 up would compare below 0x20 and be escaped; unsigned,
        // UTF-8 passes through unchanged.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            text += "\\x";
            text += digits[byte >> 4];
            text += digits[byte & 0xF];
        } else {
            text += c;
        }
    }
    return text + "\"";
}

void say_on_standard_error(std::string_view message) {
    std::string line = "gademo: ";
    line.append(message);
    line += '\n';
    std::size_t done = 0;
    while (done < line.size()) {
        const ssize_t n = ::write(2, line.data() + done, line.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;  // standard error is the last resort: nothing to tell it with
        // After a short write the loop goes on with the rest.
        done += static_cast<std::size_t>(n);
    }
}
