#pragma once
// The one way the program stops on an error: pending console output is flushed,
// then "Runtime error NNN at XXXX:XXXX." goes to standard output and the process
// exits with the code as its status.
#include <cstdint>

// The places that raise a runtime error, each with the location its report names: a
// segment and an offset, fixed here, so one fault reports one location on every build
// and every machine. They are the offsets in the x86-64 executable of the calls that
// raised each error when the locations stopped following the code (the segment is the
// offset's upper half); new places take new numbers. man/gademo.1 lists them.
enum class error_site : std::uint32_t {
    // 205: storing a value of 2^127 or more as a REAL (given, typed, or a distance).
    real_too_large = 0x0001'65B5,
    // 106: standard input ended at an integer prompt / the answer was not an integer.
    integer_answer_missing = 0x0000'49F9,
    integer_answer_not_a_number = 0x0000'4A03,
    // 106: the same at a real prompt.
    real_answer_missing = 0x0000'4846,
    real_answer_not_a_number = 0x0000'483C,
    // 103 or the system's code: the results file could not be opened or created, locked,
    // told apart from a replacement, or kept its name through eight replacements.
    results_file_not_opened = 0x0000'AB0A,
    results_file_not_locked = 0x0000'B598,
    results_file_not_identified = 0x0000'B579,
    results_file_kept_replaced = 0x0000'AC56,
    // 101, 103 or the system's code: the pair of records (or its trajectory) could not be
    // placed, written or closed.
    results_pair_not_written = 0x0000'B16E,
};

[[noreturn]] void RUNTIME_ERROR(int code, error_site site);

// The report's text, line end included: "Runtime error 205 at 0001:65B5.\r\n".
// Returns its length; `text` holds RUNTIME_ERROR_REPORT_SIZE bytes.
constexpr int RUNTIME_ERROR_REPORT_SIZE = 48;
int runtime_error_report(int code, error_site site, char* text);

// The console registers how to flush its pending output and how to write the report.
struct runtime_error_sink {
    void (*flush)();
    void (*write)(const char* text, unsigned long length);
};
void set_runtime_error_sink(runtime_error_sink sink);
