/*
 * Turns a gnuplot script into image bytes held in memory. The script becomes the standard input of
 * a child process, the parent gathers the child's standard output from a pipe until it ends, then
 * collects the exit status and checks that the bytes form a whole image before it returns them.
 */
#include "views/gnuplot.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "views/output.hpp"

namespace views {

namespace {

[[noreturn]] void fail(const std::string& what, int error) {
    throw std::runtime_error(what + (error ? std::string(": ") + std::strerror(error) : std::string()));
}

bool executable_on_path(const char* name) {
    const char* path = std::getenv("PATH");
    if (path == nullptr) return false;
    std::string_view rest = path;
    // An empty entry means the current directory: ":/usr/bin" tries "./gnuplot", then
    // "/usr/bin/gnuplot". The last entry has no colon after it and ends the search.
    while (true) {
        const std::size_t colon = rest.find(':');
        const std::string_view dir = rest.substr(0, colon);
        const std::string candidate = std::string(dir.empty() ? "." : dir) + "/" + name;
        struct stat st {};
        if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
            return true;
        if (colon == std::string_view::npos) return false;
        rest.remove_prefix(colon + 1);
    }
}

}  // namespace

const char* terminal_of(image_kind kind) {
    // The cairo terminal draws dash types (the plain one draws every line solid); a
    // gnuplot without it falls back to the plain one.
    return kind == image_kind::png
               ? "if (strstrt(GPVAL_TERMINALS, 'pngcairo') > 0) {\n"
                 "  set terminal pngcairo size 960,600 font 'sans,10'\n"
                 "} else {\n  set terminal png size 960,600\n}\n"
               : "set terminal svg size 960,600 fixed enhanced font 'sans,12' background '#ffffff'\n";
}

bool gnuplot_available() { return executable_on_path("gnuplot"); }

bool image_complete(const std::string& bytes, image_kind kind) {
    if (kind == image_kind::png) {
        static constexpr std::string_view kSignature = "\x89PNG\r\n\x1A\n";
        // The length is given because the text starts with zero bytes, at which a plain literal
        // would end.
        static constexpr std::string_view kEnd("\0\0\0\0IEND\xAE\x42\x60\x82", 12);
        return bytes.size() > kSignature.size() + kEnd.size() && bytes.compare(0, kSignature.size(), kSignature) == 0 &&
               bytes.compare(bytes.size() - kEnd.size(), kEnd.size(), kEnd) == 0;
    }
    // Only white space may follow the last closing tag; 6 is the length of that tag.
    const std::size_t end = bytes.rfind("</svg>");
    return bytes.find("<svg") != std::string::npos && end != std::string::npos &&
           bytes.find_first_not_of(" \t\r\n", end + 6) == std::string::npos;
}

std::string run_gnuplot(const std::string& script, image_kind kind) {
    // The script sits in an anonymous file, so gnuplot never waits for the reader to
    // feed it, and the reader never writes into a pipe whose reader has gone.
    const int script_fd = ::memfd_create("garesult-plot", MFD_CLOEXEC);
    if (script_fd < 0) fail("cannot run gnuplot", errno);
    // The child shares this file offset, so without the seek back to 0 gnuplot would start at the
    // end of the script.
    if (!write_all(script_fd, script.data(), script.size()) || ::lseek(script_fd, 0, SEEK_SET) != 0) {
        const int e = errno;
        ::close(script_fd);
        fail("cannot run gnuplot", e);
    }
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) {
        const int e = errno;
        ::close(script_fd);
        fail("cannot run gnuplot", e);
    }
    const pid_t child = ::fork();
    if (child < 0) {
        const int e = errno;
        ::close(script_fd);
        ::close(out[0]);
        ::close(out[1]);
        fail("cannot run gnuplot", e);
    }
    // The copies dup2 makes lack the close-on-exec flag, so gnuplot keeps them and loses the
    // original descriptors. When execlp returns, the exec has failed: _exit leaves the buffers
    // inherited from the parent unflushed, and its 127 is what the parent reports as "cannot run
    // gnuplot".
    if (child == 0) {
        ::setpgid(0, 0);
        ::dup2(script_fd, STDIN_FILENO);
        ::dup2(out[1], STDOUT_FILENO);
        ::execlp("gnuplot", "gnuplot", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(script_fd);
    ::close(out[1]);
    std::string image;
    char buffer[1 << 16];
    int read_error = 0;
    // The end of the pipe (n == 0) comes once no write end is open, which is why the parent closed
    // its own out[1] first. Reading comes before waiting, as a child blocked on a full pipe would
    // never exit.
    for (;;) {
        const ssize_t n = ::read(out[0], buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            read_error = errno;
            break;
        }
        image.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(out[0]);
    int status = 0;
    // Done after a read error too, so the ended child does not stay a zombie.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (read_error != 0) fail("cannot read the image from gnuplot", read_error);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        fail(WIFEXITED(status) && WEXITSTATUS(status) == 127 ? "cannot run gnuplot" : "gnuplot failed", 0);
    if (!image_complete(image, kind)) fail("gnuplot gave no complete image", 0);
    return image;
}

}  // namespace views
