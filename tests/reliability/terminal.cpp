/*
 * Lets a test hold a program at a chosen moment, through a pseudo-terminal or a file lock. The
 * test reads the master end while the program writes to the slave end. Each read goes through
 * drain(), which appends to shown_ and sets ended_ once the master reports EIO. That report needs
 * the slave closed everywhere, so the test must close its own copy too.
 */
#include "reliability/terminal.hpp"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/file.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <thread>

#include "reliability/process_waits.hpp"

namespace reliability {

using namespace std::chrono_literals;

terminal::terminal() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) throw std::runtime_error("no pty");
    slave_ = ::open(::ptsname(master_), O_RDWR | O_NOCTTY | O_CLOEXEC);
    struct termios t {};
    ::tcgetattr(slave_, &t);
    ::cfmakeraw(&t);
    t.c_iflag |= IXON;  // XOFF / XON from the keyboard side stop and restart output
    ::tcsetattr(slave_, TCSANOW, &t);
}

terminal::~terminal() {
    close_master();
    close_slave();
}

void terminal::close_slave() {
    if (slave_ >= 0) ::close(slave_);
    slave_ = -1;
}

void terminal::close_master() {
    if (master_ >= 0) ::close(master_);
    master_ = -1;
}

void terminal::type(char c) const {
    const ssize_t ignored = ::write(master_, &c, 1);
    (void)ignored;
}

bool terminal::read_until(const std::string& text, std::chrono::milliseconds timeout, std::size_t from) {
    return eventually(
        [&] {
            drain();
            // The search covers all the text gathered so far, so a match split between two reads
            // is still found.
            return shown_.find(text, from) != std::string::npos;
        },
        timeout);
}

const std::string& terminal::read_to_end() {
    // Gives up after 2000 passes of at least 1 ms each if the slave side is still open.
    for (int idle = 0; idle < 2000 && !ended_; ++idle) {
        drain();
        std::this_thread::sleep_for(1ms);
    }
    return shown_;
}

const std::string& terminal::shown() {
    drain();
    return shown_;
}

bool terminal::takes_output() const {
    const int probe = ::open(::ptsname(master_), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    struct pollfd p {probe, POLLOUT, 0};
    const bool ready = ::poll(&p, 1, 0) > 0;
    ::close(probe);
    return ready;
}

void terminal::drain() {
    ::fcntl(master_, F_SETFL, O_NONBLOCK);
    char buffer[4096];
    // An empty terminal ends the loop with EAGAIN, which leaves ended_ alone.
    ssize_t n;
    while ((n = ::read(master_, buffer, sizeof buffer)) > 0) shown_.append(buffer, static_cast<std::size_t>(n));
    if (n < 0 && errno == EIO) ended_ = true;  // no writer left on the slave side
}

locked_results_file::locked_results_file(const std::string& path, bool shared) {
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ::flock(fd_, shared ? LOCK_SH : LOCK_EX);
}

locked_results_file::~locked_results_file() { release(); }

// The flock belongs to the open file description, so closing its last descriptor drops the lock.
void locked_results_file::release() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

}  // namespace reliability
