/*
 * Runs a program as a child process and collects what it writes and how it ends. run_program
 * builds the command line, forks, and then serves the child's three pipes from one poll loop until
 * both output pipes are closed; only then does it wait for the exit status. Feeding input and
 * draining both outputs in the same loop keeps parent and child from blocking on each other's full
 * pipes. The rest supplies temporary directories, whole-file reading and writing, and splitting of
 * text into lines.
 */
#include "e2e/program_run.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace {

// A child that shows no sign of life for this long is killed, so a hang fails the test.
constexpr auto kSilenceLimit = std::chrono::seconds(20);

// -1 marks an end that is closed or was never opened; the poll loop tests for it.
struct pipe_pair {
    int read_end = -1;
    int write_end = -1;
};

pipe_pair make_pipe() {
    int fds[2];
    // Close-on-exec keeps the pipe ends out of the started program, while the copies made by dup2
    // survive. Otherwise the child would hold the write end of its own input and wait forever for
    // its end.
    if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    return {fds[0], fds[1]};
}

// Resetting the caller's variable makes a second call harmless, which the closing calls after the
// loop rely on.
void close_fd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

std::vector<std::string> command_of(const program_request& request) {
    std::vector<std::string> command;
    if (request.frozen_time) {
        // The last digit keeps the hundredths from being rounded down by the clock's resolution.
        command = {"faketime", "-f", "2026-12-20 " + *request.frozen_time + "5"};
    }
    command.push_back(request.binary);
    command.insert(command.end(), request.arguments.begin(), request.arguments.end());
    return command;
}

// Runs in the forked child and must not return into the parent's code. It leaves through _exit, so
// the parent's exit handlers and buffered output are not run a second time. Status 126 means the
// setup failed, 127 that the program could not be started.
[[noreturn]] void exec_child(const program_request& request, const std::vector<std::string>& command, int in,
                             int out, int err) {
    if (::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0) _exit(126);
    if (::chdir(request.directory.c_str()) != 0) _exit(126);
    // Blocked and ignored signals are inherited across exec. Without this reset, a parent that
    // ignores SIGINT would make the break sent by run_program ineffective.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    signal(SIGINT, SIG_DFL);
    signal(SIGPIPE, SIG_DFL);
    if (request.frozen_time) ::setenv("TZ", "UTC", 1);
    // The pointers refer to the strings in `command`, which must stay unchanged until exec. The
    // null pointer ends the list, as execvp requires.
    std::vector<char*> argv;
    for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    // Reached only when execvp has failed, since it does not return on success.
    const char message[] = "exec failed\n";
    const ssize_t ignored = ::write(2, message, sizeof message - 1);
    (void)ignored;
    _exit(127);
}

// Moves what the child has written into `into`; closes the pipe at its end.
void drain(int& fd, std::string& into) {
    char chunk[4096];
    // Reads once per call, at most 4096 bytes, after poll has reported the pipe. Zero means the
    // end of the output; an interrupted read leaves the pipe open for the next round.
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n > 0)
        into.append(chunk, static_cast<std::size_t>(n));
    else if (!(n < 0 && errno == EINTR))
        close_fd(fd);
}

}  // namespace

program_result run_program(const program_request& request) {
    const std::vector<std::string> command = command_of(request);
    pipe_pair in = make_pipe(), out = make_pipe(), err = make_pipe();
    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) exec_child(request, command, in.read_end, out.write_end, err.write_end);
    // The parent must give up the child's ends. While it held a write end itself, the output pipes
    // would never report their end and the loop would not finish.
    close_fd(in.read_end);
    close_fd(out.write_end);
    close_fd(err.write_end);
    ::fcntl(in.write_end, F_SETFL, O_NONBLOCK);

    program_result result;
    std::size_t written = 0;
    bool break_sent = false;
    auto last_activity = std::chrono::steady_clock::now();
    while (out.read_end >= 0 || err.read_end >= 0) {
        // Closing the pipe is what tells the child that its input has ended. With break_after it
        // stays open, so the child is still waiting at its prompt when the signal arrives.
        if (in.write_end >= 0 && written == request.input.size() && !request.break_after) close_fd(in.write_end);
        pollfd fds[3] = {{out.read_end, POLLIN, 0}, {err.read_end, POLLIN, 0}, {-1, POLLOUT, 0}};
        if (written < request.input.size()) fds[2].fd = in.write_end;
        // The timeout of 100 ms wakes the loop even when nothing happens, so the silence limit is
        // still checked. Entries with descriptor -1 are ignored by poll.
        const int ready = ::poll(fds, 3, 100);
        if (ready < 0 && errno != EINTR) break;
        if (ready > 0) last_activity = std::chrono::steady_clock::now();
        // Tests for any event, since a hang-up may come without POLLIN and must still lead to the
        // read that finds the end.
        if (fds[0].revents != 0) drain(out.read_end, result.out);
        if (fds[1].revents != 0) drain(err.read_end, result.err);
        if (fds[2].revents & POLLOUT) {
            // The pipe is non-blocking, so a large input goes out in pieces and `written` marks
            // where to continue. On a lasting error the rest is given up by counting it as
            // written.
            const ssize_t n = ::write(in.write_end, request.input.data() + written, request.input.size() - written);
            if (n > 0) written += static_cast<std::size_t>(n);
            if (n < 0 && errno != EAGAIN && errno != EINTR) written = request.input.size();
        } else if (fds[2].revents != 0) {
            written = request.input.size();  // the child closed its input
        }
        // Searches all output so far, because the text may arrive split over several reads. The
        // flag limits the break to one signal.
        if (request.break_after && !break_sent && result.out.find(*request.break_after) != std::string::npos) {
            ::kill(pid, SIGINT);
            break_sent = true;
        }
        // The loop is not left here: it goes on until the pipes close, and the result then reports
        // the kill signal.
        if (std::chrono::steady_clock::now() - last_activity > kSilenceLimit) ::kill(pid, SIGKILL);
    }
    // Closed before waiting, so a child that still reads its input sees the end and can finish.
    close_fd(in.write_end);
    close_fd(out.read_end);
    close_fd(err.read_end);

    int wstatus = 0;
    while (::waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(wstatus)) result.status = WEXITSTATUS(wstatus);
    if (WIFSIGNALED(wstatus)) result.signal = WTERMSIG(wstatus);
    return result;
}

scratch_directory::scratch_directory() {
    // mkdtemp overwrites the X characters in place with a unique name, so it needs a writable
    // string, and path_ is set only afterwards.
    std::string pattern = (std::filesystem::temp_directory_path() / "gademo-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

scratch_directory::~scratch_directory() {
    // The overload with an error code is used because an exception must not leave a destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::vector<std::string> scratch_directory::entries() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path_)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// A file that cannot be opened reads as an empty string, without an error.
std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// "a\r\nb" gives "a" and "b". A final CR LF adds no empty line, so "a\r\n" gives just "a", and an
// empty text gives no lines.
std::vector<std::string> crlf_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}
