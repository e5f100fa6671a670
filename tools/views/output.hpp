#pragma once
// Standard output written through a checked buffer: the first failed write is kept
// (and later output dropped), so the program can end with "garesult: write error: ...".
#include <ostream>
#include <streambuf>
#include <string>

namespace views {

class checked_output : public std::streambuf {
public:
    explicit checked_output(int fd) : fd_(fd) { setp(buffer_, buffer_ + sizeof buffer_); }
    checked_output(const checked_output&) = delete;
    checked_output& operator=(const checked_output&) = delete;
    ~checked_output() override { sync(); }
    // Marks the output as failed from the start (a descriptor that was closed).
    void fail_with(int error) { error_ = error; }
    int error() const { return error_; }  // 0 while everything was written

protected:
    int overflow(int c) override;
    int sync() override;
    std::streamsize xsputn(const char* s, std::streamsize n) override;

private:
    bool drain();
    int fd_;
    int error_ = 0;
    char buffer_[1 << 16];
};

// Fills a closed descriptor 0, 1 or 2 with /dev/null, so that no file opened later takes
// its place; returns whether descriptor 1 was closed.
bool reserve_standard_descriptors();

// Writes all of `data` to a descriptor (retrying after a signal); false with errno set.
bool write_all(int fd, const char* data, std::size_t size);

}  // namespace views
