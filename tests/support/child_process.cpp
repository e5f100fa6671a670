/*
 * Forks a child, replaces it with the wanted program and gathers what it leaves behind. The
 * constructor makes the input pipe and forks; the child's side goes through exec_child and never
 * returns, while the parent hands any input to a writer thread. running() polls without blocking
 * and does the reaping, so wait() and the destructor both depend on it for the final status. Once
 * the child is reaped, wait() joins the writer and then reads the capture files.
 */
#include "support/child_process.hpp"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

child_options program_in(const std::filesystem::path& directory, std::vector<std::string> arguments,
                         std::string binary) {
    child_options o;
    o.binary = std::move(binary);
    o.directory = directory;
    o.arguments = std::move(arguments);
    return o;
}

bool child_result::exited() const { return WIFEXITED(status); }
int child_result::exit_code() const { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }
int child_result::signal() const { return WIFSIGNALED(status) ? WTERMSIG(status) : 0; }

namespace {

std::vector<std::string> command_of(const child_options& options) {
    std::vector<std::string> command;
    if (options.frozen_time) {
        // The last digit keeps the hundredths from being rounded down by the clock's resolution.
        command = {"faketime", "-f", "2026-12-20 " + *options.frozen_time + "5"};
    }
    command.push_back(options.binary);
    command.insert(command.end(), options.arguments.begin(), options.arguments.end());
    return command;
}

void move_to(int from, int to) {
    if (from == to) return;
    ::dup2(from, to);
}

// Whatever the test process has done to its own signals must not reach the child.
void reset_signals() {
    // Ignored signals stay ignored across exec, and the constructor ignores SIGPIPE before it
    // forks, so without this the program would inherit that. The blocked set survives exec too.
    for (int sig = 1; sig < NSIG; ++sig) ::signal(sig, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
}

int open_capture(int given, const std::string& path) {
    return given >= 0 ? given : ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
}

[[noreturn]] void exec_child(const child_options& options, const std::vector<std::string>& command, int in,
                             const std::string& capture_folder, const std::string& out_path,
                             const std::string& err_path) {
    reset_signals();
    if (in < 0) in = ::open("/dev/null", O_RDONLY);
    const int out = open_capture(options.stdout_fd, out_path);
    const int err = open_capture(options.stderr_fd, err_path);
    move_to(in, 0);
    move_to(out, 1);
    move_to(err, 2);
    // Closed after the moves, so that descriptor 1 is really absent in the program.
    if (options.close_stdout) ::close(1);
    ::close_range(3, ~0U, 0);  // the test's own descriptors (and its locks) stay with the test
    if (::chdir(options.directory.c_str()) != 0) ::_exit(126);
    // A record of clock readings of its own, so that runs of other tests never make this
    // one wait for a fresh reading; a test that shares one names it in its environment.
    ::setenv("XDG_RUNTIME_DIR", capture_folder.c_str(), 1);
    // An entry here may replace the XDG_RUNTIME_DIR set above, but with a frozen clock TZ is set
    // afterwards and wins. putenv keeps the pointer itself, so the strings must last until the
    // exec.
    for (const std::string& entry : options.environment) ::putenv(const_cast<char*>(entry.c_str()));
    if (options.frozen_time) ::setenv("TZ", "UTC", 1);
    if (options.before_exec) options.before_exec();
    std::vector<char*> argv;
    for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
}

void write_all(int fd, const std::string& text) {
    const char* p = text.data();
    std::size_t left = text.size();
    // A pipe accepts what it has room for, so a long text can take several writes. Once the child
    // has gone, write fails, as SIGPIPE is ignored, and the rest is dropped.
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n <= 0) break;
        p += n;
        left -= static_cast<std::size_t>(n);
    }
}

}  // namespace

child_process::child_process(const child_options& options) : break_after_(options.break_after) {
    ::signal(SIGPIPE, SIG_IGN);  // a child that stops reading must not end the test
    const std::vector<std::string> command = command_of(options);
    int in_pipe[2] = {-1, -1};
    // break_after alone also needs the pipe: its open write end keeps the child from seeing end of
    // file.
    const bool feeds = !options.stdin_text.empty() || options.stdin_writer || options.break_after;
    if (feeds && ::pipe2(in_pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");

    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0)
        exec_child(options, command, feeds ? in_pipe[0] : options.stdin_fd, capture_.path().string(),
                   capture_.file("stdout"), capture_.file("stderr"));
    if (!feeds) return;
    ::close(in_pipe[0]);
    const int fd = in_pipe[1];
    const bool hold = options.break_after.has_value();
    if (hold) held_input_ = fd;
    // A thread of its own keeps a full pipe from blocking the test. The lambda copies the writer
    // and the text, since options may be gone before it ends.
    writer_ = std::thread([fd, hold, writer = options.stdin_writer, text = options.stdin_text] {
        if (writer)
            writer(fd);
        else
            write_all(fd, text);
        if (!hold) ::close(fd);
    });
}

child_process::~child_process() {
    if (!reaped_) {
        ::kill(pid_, SIGKILL);
        wait(std::chrono::seconds(10));
    }
    finish_input();
}

void child_process::finish_input() {
    // Join before closing, as the thread may still be writing to this descriptor. A repeated call
    // does nothing, so wait() and the destructor can both make it.
    if (writer_.joinable()) writer_.join();
    if (held_input_ >= 0) ::close(held_input_);
    held_input_ = -1;
}

bool child_process::running() {
    if (reaped_) return false;
    int status = 0;
    struct rusage usage {};
    // Gives 0 while the child lives and its pid once it has ended. That releases the pid for
    // reuse, so reaped_ keeps later calls from asking again.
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

child_result child_process::wait(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (running()) {
        // The text is looked for in the capture file, so stdout_fd must be left at -1. The reset
        // makes the signal go out once.
        if (break_after_ && out_so_far().find(*break_after_) != std::string::npos) {
            send(SIGINT);
            break_after_.reset();
        }
        // The kill does not leave the loop: polling goes on until the child is reaped and result_
        // has a real status.
        if (std::chrono::steady_clock::now() > deadline) {
            result_.timed_out = true;
            ::kill(pid_, SIGKILL);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    finish_input();
    result_.out = read_file(capture_.file("stdout"));
    result_.err = read_file(capture_.file("stderr"));
    return result_;
}

child_result run_child(const child_options& options) {
    child_process child(options);
    return child.wait();
}
