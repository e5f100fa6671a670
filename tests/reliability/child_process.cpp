/*
 * Runs a program as a child process and collects its exit status, peak memory and output for a
 * test. The constructor forks, connects the standard streams and starts a thread that feeds the
 * input; running polls and reaps the child, and wait repeats that until the child ends or is
 * killed at the deadline. Output goes to files in a scratch directory, so it can be read while the
 * child still runs. The reaped_ flag records that the process id has been given up, and the
 * destructor uses it to leave no child behind.
 */
#include "reliability/child_process.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace reliability {

scratch_directory::scratch_directory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "gademo-rel-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so pattern holds the real name only after this
    // call.
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

scratch_directory::~scratch_directory() {
    // Passing an error_code keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

child_options program_in(const std::string& directory, std::vector<std::string> arguments) {
    child_options o;
    o.directory = directory;
    o.arguments = std::move(arguments);
    return o;
}

bool child_result::exited() const { return WIFEXITED(status); }
// An exit code is never negative, so -1 marks a child that did not exit by itself.
int child_result::exit_code() const { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }
int child_result::signal() const { return WIFSIGNALED(status) ? WTERMSIG(status) : 0; }

namespace {

void move_to(int from, int to) {
    if (from == to) return;
    ::dup2(from, to);
}

// Whatever the test process has done to its own signals must not reach the child.
void reset_signals() {
    // Ignored signals stay ignored across execv, and so does the blocked mask. Without this the
    // child would inherit the ignored SIGPIPE set in the constructor.
    for (int sig = 1; sig < NSIG; ++sig) ::signal(sig, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
}

}  // namespace

child_process::child_process(const child_options& options) {
    ::signal(SIGPIPE, SIG_IGN);  // a child that stops reading must not end the test
    int in_pipe[2] = {-1, -1};
    // Text or a writer takes precedence over stdin_fd, and a writer over the text.
    const bool feeds = !options.stdin_text.empty() || options.stdin_writer;
    if (feeds && ::pipe2(in_pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    const std::string out_path = capture_.file("stdout");
    const std::string err_path = capture_.file("stderr");

    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        reset_signals();
        int in = options.stdin_fd;
        if (feeds) in = in_pipe[0];
        // With no input given, the child sees end of file at once and does not read the terminal
        // of the test.
        if (in < 0) in = ::open("/dev/null", O_RDONLY);
        const int out = options.stdout_fd >= 0 ? options.stdout_fd : ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = options.stderr_fd >= 0 ? options.stderr_fd : ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        move_to(in, 0);
        move_to(out, 1);
        move_to(err, 2);
        if (options.close_stdout) ::close(1);
        ::close_range(3, ~0U, 0);  // the test's own descriptors (and its locks) stay with the test
        // Comes before execv, so a relative binary path is resolved from this directory. _exit
        // skips the exit handlers and buffered output copied from the test process.
        if (::chdir(options.directory.c_str()) != 0) ::_exit(126);
        if (options.before_exec) options.before_exec();
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(options.binary.c_str()));
        for (const std::string& a : options.arguments) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(options.binary.c_str(), argv.data());
        ::_exit(127);
    }
    if (feeds) {
        ::close(in_pipe[0]);
        const int fd = in_pipe[1];
        std::function<void(int)> writer = options.stdin_writer;
        const std::string text = options.stdin_text;
        // Writing from a thread keeps the constructor from blocking once the pipe is full. The
        // lambda holds copies because options may be gone before it finishes.
        writer_ = std::thread([fd, writer, text] {
            if (writer) {
                writer(fd);
            } else {
                const char* p = text.data();
                std::size_t left = text.size();
                while (left > 0) {
                    const ssize_t n = ::write(fd, p, left);
                    // A write may take just part of the text, hence the loop. Once the child has
                    // closed its end, write fails and the loop stops; this relies on the parent
                    // having closed its own read end.
                    if (n <= 0) break;
                    p += n;
                    left -= static_cast<std::size_t>(n);
                }
            }
            ::close(fd);
        });
    }
}

child_process::~child_process() {
    if (!reaped_) {
        ::kill(pid_, SIGKILL);
        wait(std::chrono::seconds(10));
    }
    // A thread that is still joinable when destroyed would end the test program. This covers a
    // child that running reaped without a later call to wait.
    if (writer_.joinable()) writer_.join();
}

bool child_process::running() {
    // After reaping, the system may give the same process id to another process, so it must not be
    // waited for again.
    if (reaped_) return false;
    int status = 0;
    struct rusage usage {};
    const pid_t r = ::wait4(pid_, &status, WNOHANG, &usage);
    if (r == pid_) {
        reaped_ = true;
        result_.status = status;
        result_.max_rss_kb = usage.ru_maxrss;
        return false;
    }
    return true;
}

void child_process::send(int signal) const { ::kill(pid_, signal); }

std::string child_process::out_so_far() const { return read_file(capture_.file("stdout")); }

bool waits_for_a_lock(pid_t pid) {
    // A waiter's line: "N: -> FLOCK  ADVISORY  WRITE PID MAJOR:MINOR:INODE 0 EOF".
    std::istringstream locks(read_file("/proc/locks"));
    std::string line;
    while (std::getline(locks, line)) {
        std::istringstream fields(line);
        std::string number, arrow, kind, mode, access, owner;
        fields >> number >> arrow >> kind >> mode >> access >> owner;
        // Lines of lock holders have no arrow, so their fields shift by one and fail the first
        // comparison.
        if (arrow == "->" && kind == "FLOCK" && owner == std::to_string(pid)) return true;
    }
    return false;
}

// A timeout does not return early: the child is killed and the loop goes on until it is reaped, so
// the status then reports SIGKILL.
child_result child_process::wait(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (running()) {
        if (std::chrono::steady_clock::now() > deadline) {
            result_.timed_out = true;
            ::kill(pid_, SIGKILL);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // The files are read after the child has ended, so they hold all it wrote. A stream sent to a
    // caller's descriptor has no capture file and comes back empty.
    if (writer_.joinable()) writer_.join();
    result_.out = read_file(capture_.file("stdout"));
    result_.err = read_file(capture_.file("stderr"));
    return result_;
}

child_result run_child(const child_options& options) {
    child_process child(options);
    return child.wait();
}

// The condition is tested before the clock, so it runs at least once even with a timeout of zero.
bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (condition()) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

}  // namespace reliability
