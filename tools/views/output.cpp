/*
 * Collects output in a 64 KiB buffer ahead of a descriptor and remembers the first write error.
 * Single characters and blocks both fill the buffer, and drain() empties it when it is full or on
 * a sync. Once an error is kept, the descriptor is not written to again.
 */
#include "views/output.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace views {

bool write_all(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) {
            errno = EIO;
            return false;
        }
        // A write may take only a part: if 60 of 100 bytes went out, the next turn offers the
        // other 40.
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool checked_output::drain() {
    // Measured before setp() moves pptr() back. The bytes stay in buffer_ for the write below, and
    // are given up if it fails.
    const auto size = static_cast<std::size_t>(pptr() - pbase());
    setp(buffer_, buffer_ + sizeof buffer_);
    if (error_ != 0 || size == 0) return error_ == 0;
    if (!write_all(fd_, buffer_, size)) error_ = errno != 0 ? errno : EIO;
    return error_ == 0;
}

int checked_output::overflow(int c) {
    if (!drain()) return traits_type::eof();
    if (c != traits_type::eof()) {
        *pptr() = static_cast<char>(c);
        pbump(1);
    }
    return traits_type::not_eof(c);
}

int checked_output::sync() { return drain() ? 0 : -1; }

std::streamsize checked_output::xsputn(const char* s, std::streamsize n) {
    if (error_ != 0) return 0;
    std::streamsize done = 0;
    while (done < n) {
        const std::streamsize room = epptr() - pptr();
        if (room == 0) {
            if (!drain()) return done;
            continue;
        }
        const std::streamsize piece = std::min(room, n - done);
        std::memcpy(pptr(), s + done, static_cast<std::size_t>(piece));
        pbump(static_cast<int>(piece));
        done += piece;
    }
    return done;
}

bool reserve_standard_descriptors() {
    bool stdout_closed = false;
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        if (fd == 1) stdout_closed = true;
        // open() returns the lowest free descriptor, so going up from 0 normally lands on fd
        // itself; dup2() covers the other case.
        const int null = ::open("/dev/null", O_RDWR);
        if (null >= 0 && null != fd) {
            ::dup2(null, fd);
            ::close(null);
        }
    }
    return stdout_closed;
}

}  // namespace views
