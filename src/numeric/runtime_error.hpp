#pragma once
// The one way the program stops on an error: pending console output is flushed,
// then "Runtime error NNN at XXXX:XXXX." goes to standard output and the process
// exits with the code as its status. The location is the failing call's offset
// in the executable, so one fault reports one location in every run of a binary.

[[noreturn]] void RUNTIME_ERROR(int code);

// The console registers how to flush its pending output and how to write the report.
struct runtime_error_sink {
    void (*flush)();
    void (*write)(const char* text, unsigned long length);
};
void set_runtime_error_sink(runtime_error_sink sink);
