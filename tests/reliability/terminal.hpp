#pragma once
// A pseudo-terminal as a program's standard output, and a results file held locked by
// the test: the reliability tests hold a program at a chosen moment with them.
#include <chrono>
#include <string>

namespace reliability {

// Every console write goes straight through to a terminal, and the test can stop the
// output (XOFF) to hold the program inside a write, as a stalled terminal does.
class terminal {
public:
    terminal();
    ~terminal();
    terminal(const terminal&) = delete;
    terminal& operator=(const terminal&) = delete;

    int slave() const { return slave_; }
    void close_slave();
    void close_master();
    void type(char c) const;
    // Reads what the program shows until the text appears at or after `from` (or it ends).
    bool read_until(const std::string& text, std::chrono::milliseconds timeout = std::chrono::seconds(20),
                    std::size_t from = 0);
    // Everything shown up to the program's end.
    const std::string& read_to_end();
    // Everything shown so far.
    const std::string& shown();
    // Whether a write to the terminal would go through now (false once XOFF has taken effect).
    bool takes_output() const;

private:
    void drain();
    int master_ = -1;
    int slave_ = -1;
    std::string shown_;
    bool ended_ = false;
};

constexpr char kXoff = 0x13;
constexpr char kXon = 0x11;

// The results file, held locked by the test so that a program waits for it.
class locked_results_file {
public:
    explicit locked_results_file(const std::string& path, bool shared = false);
    ~locked_results_file();
    locked_results_file(const locked_results_file&) = delete;
    locked_results_file& operator=(const locked_results_file&) = delete;
    void release();

private:
    int fd_ = -1;
};

}  // namespace reliability
