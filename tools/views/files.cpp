/*
 * Replaces a file in one step: the bytes go to a new file beside the target, which is then renamed
 * over it, so the path leads to the old content or the new, not to half of it. A static path and
 * flag tell the signal handler what to remove; a guard object sets them and installs the handlers
 * while the write lasts. They hold one path, so one write may be in progress at a time.
 */
#include "views/files.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <stdexcept>

#include "views/output.hpp"

namespace views {

namespace {

[[noreturn]] void fail(const std::string& what, int error) {
    throw std::runtime_error(what + (error ? std::string(": ") + std::strerror(error) : std::string()));
}

// The temporary file of a write in progress, removed when a signal ends the program.
char temporary_path[4096];
volatile std::sig_atomic_t temporary_set = 0;

extern "C" void remove_temporary_and_die(int sig) {
    if (temporary_set) ::unlink(temporary_path);
    // With the default action back, the signal raised again ends the process, and its parent sees
    // death by that signal.
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

class temporary_guard {
public:
    explicit temporary_guard(const std::string& path) {
        std::strncpy(temporary_path, path.c_str(), sizeof temporary_path - 1);
        // Set only after the path is copied, so the handler cannot meet a half-written name.
        temporary_set = 1;
        for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
            struct sigaction action {};
            action.sa_handler = remove_temporary_and_die;
            sigemptyset(&action.sa_mask);
            struct sigaction previous {};
            ::sigaction(sig, &action, &previous);
            // A signal ignored when the program started stays ignored.
            if (previous.sa_handler == SIG_IGN) ::sigaction(sig, &previous, nullptr);
            else saved_[count_++] = {sig, previous};
        }
    }
    ~temporary_guard() {
        for (int i = 0; i < count_; ++i) ::sigaction(saved_[i].sig, &saved_[i].action, nullptr);
        temporary_set = 0;
    }
    temporary_guard(const temporary_guard&) = delete;
    temporary_guard& operator=(const temporary_guard&) = delete;

private:
    struct saved {
        int sig;
        struct sigaction action;
    } saved_[4]{};
    int count_ = 0;
};

}  // namespace

void write_file_safely(const std::string& path, const std::string& bytes) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        fail(path + " exists and is not a regular file; not replaced", 0);
    std::string temporary = path + ".XXXXXX";
    sigset_t all, previous;
    sigfillset(&all);
    ::sigprocmask(SIG_BLOCK, &all, &previous);  // no break between the creation and the guard
    const int fd = ::mkstemp(temporary.data());
    // Kept at once, since the calls up to the throw may change errno.
    const int create_error = errno;
    std::optional<temporary_guard> guard;
    if (fd >= 0) guard.emplace(temporary);
    ::sigprocmask(SIG_SETMASK, &previous, nullptr);
    if (fd < 0) fail("cannot create a file beside " + path, create_error);
    // The mask can be read only by setting it. mkstemp creates the file with mode 0600; a mask of
    // 022 makes it 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    const bool written = write_all(fd, bytes.data(), bytes.size());
    int error = written ? 0 : errno;
    if (::close(fd) != 0 && error == 0) error = errno;
    // The rename waits for a clean write and close; otherwise the target keeps its old content.
    if (error == 0 && ::rename(temporary.c_str(), path.c_str()) != 0) error = errno;
    if (error != 0) {
        ::unlink(temporary.c_str());
        fail("cannot write " + path, error);
    }
}

}  // namespace views
