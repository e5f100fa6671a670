/*
 * Formats a fatal error's report, passes it to a replaceable pair of callbacks and ends the
 * process.
 */
#include "numeric/runtime_error.hpp"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

void write_stdout(const char* text, unsigned long length) {
    while (length > 0) {
        const ssize_t n = ::write(1, text, length);
        // A short write loops on for the remainder; an error drops it.
        if (n <= 0) return;
        text += n;
        length -= static_cast<unsigned long>(n);
    }
}

// Works before any registration: nothing to flush, text straight to descriptor 1.
runtime_error_sink sink{[] {}, write_stdout};

}  // namespace

int runtime_error_report(int code, error_site site, char* text) {
    const auto location = static_cast<std::uint32_t>(site);
    // 0x000165B5 prints as 0001:65B5.
    return std::snprintf(text, RUNTIME_ERROR_REPORT_SIZE, "Runtime error %03d at %04X:%04X.\r\n", code,
                         static_cast<unsigned>(location >> 16), static_cast<unsigned>(location & 0xFFFFu));
}

void set_runtime_error_sink(runtime_error_sink s) { sink = s; }

void RUNTIME_ERROR(int code, error_site site) {
    char text[RUNTIME_ERROR_REPORT_SIZE];
    const int n = runtime_error_report(code, site, text);
    sink.flush();
    sink.write(text, static_cast<unsigned long>(n));
    // Runs no atexit handlers or destructors, so pending output relies on the flush above.
    std::_Exit(code);
}
