/*
 * Formats the error line, sends it through a replaceable sink and ends the process with the code
 * as its status.
 */
#include "numeric/runtime_error.hpp"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" char __executable_start;  // start of the executable's image, from the linker

namespace {

void write_stdout(const char* text, unsigned long length) {
    while (length > 0) {
        const ssize_t n = ::write(1, text, length);
        // A write may take just part of the text, so the loop goes on with the rest; on failure it
        // gives up.
        if (n <= 0) return;
        text += n;
        length -= static_cast<unsigned long>(n);
    }
}

runtime_error_sink sink{[] {}, write_stdout};

void report(int code, std::uintptr_t site) {
    const std::uintptr_t offset = site - reinterpret_cast<std::uintptr_t>(&__executable_start);
    char text[48];
    // Offset 0x12345 prints as 0001:2345.
    const int n = std::snprintf(text, sizeof text, "Runtime error %03d at %04X:%04X.\r\n", code,
                                static_cast<unsigned>((offset >> 16) & 0xFFFFu), static_cast<unsigned>(offset & 0xFFFFu));
    sink.flush();
    sink.write(text, static_cast<unsigned long>(n));
}

}  // namespace

void set_runtime_error_sink(runtime_error_sink s) { sink = s; }

// Inlined, the return address would be that of the caller's caller, and the wrong place would be
// reported.
__attribute__((noinline)) void RUNTIME_ERROR(int code) {
    report(code, reinterpret_cast<std::uintptr_t>(__builtin_return_address(0)));
    std::_Exit(code);
}
