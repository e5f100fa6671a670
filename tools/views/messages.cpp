#include "views/messages.hpp"

namespace views {

message_capture::message_capture(std::ostream& stream, std::size_t kept)
    : stream_(stream), original_(stream.rdbuf(this)), kept_(kept) {}

message_capture::~message_capture() {
    if (!line_.empty()) take("\n", 1);
    stream_.rdbuf(original_);
}

void message_capture::take(const char* s, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        if (s[i] != '\n') {
            if (line_.size() < 4096) line_ += s[i];
            continue;
        }
        if (lines_.size() < kept_) lines_.push_back(line_);
        ++count_;
        line_.clear();
    }
}

// A message that standard error could not take (a full disk) still reaches the page, and
// the stream stays good for the next one.
int message_capture::overflow(int c) {
    if (c == traits_type::eof()) return traits_type::not_eof(c);
    const char ch = traits_type::to_char_type(c);
    take(&ch, 1);
    if (original_ != nullptr) original_->sputc(ch);
    return c;
}

std::streamsize message_capture::xsputn(const char* s, std::streamsize n) {
    take(s, static_cast<std::size_t>(n));
    if (original_ != nullptr) original_->sputn(s, n);
    return n;
}

int message_capture::sync() { return original_ != nullptr ? original_->pubsync() : 0; }

}  // namespace views
