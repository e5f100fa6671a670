#pragma once
// The messages of a run as the report shows them.
#include <cstddef>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

namespace views {

// Copies every line written to a stream (standard error) into a list, while it still goes
// where it went: the report shows each message the run gave. Keeps the first `kept` lines
// and counts the others.
class message_capture : private std::streambuf {
public:
    explicit message_capture(std::ostream& stream, std::size_t kept = 1000);
    ~message_capture() override;
    message_capture(const message_capture&) = delete;
    message_capture& operator=(const message_capture&) = delete;
    const std::vector<std::string>& lines() const { return lines_; }
    std::size_t count() const { return count_; }

private:
    int overflow(int c) override;
    std::streamsize xsputn(const char* s, std::streamsize n) override;
    int sync() override;
    void take(const char* s, std::size_t n);
    std::ostream& stream_;
    std::streambuf* original_;
    std::size_t kept_, count_ = 0;
    std::string line_;
    std::vector<std::string> lines_;
};

}  // namespace views
