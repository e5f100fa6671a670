#include "sweep/slurm_round.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <system_error>

#include "sweep/grid.hpp"
#include "sweep/runner.hpp"

namespace sweep {

namespace {

// The first line of a command's output, made printable, for a message.
std::string first_line(const std::string& text) {
    const std::string line = text.substr(0, text.find('\n'));
    return printable(line.substr(0, 400));
}

void pause_briefly() {
    const timespec step{0, 100'000'000};
    ::nanosleep(&step, nullptr);
}

}  // namespace

// Closes every descriptor from `first` on (in a child about to exec).
static void close_descriptors_from(int first) {
    if (::close_range(static_cast<unsigned>(first), ~0U, 0) == 0) return;
    const long most = ::sysconf(_SC_OPEN_MAX);
    for (long fd = first; fd < (most > 0 && most < 65536 ? most : 65536); ++fd) ::close(static_cast<int>(fd));
}

command_output capture_output(const std::filesystem::path& program, const std::vector<std::string>& arguments) {
    int pipe_ends[2];
    if (::pipe2(pipe_ends, O_CLOEXEC) != 0)
        throw std::system_error(errno, std::generic_category(), "cannot start " + program.string());
    std::vector<std::string> texts = {program.string()};
    texts.insert(texts.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& t : texts) argv.push_back(t.data());
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(pipe_ends[0]);
        ::close(pipe_ends[1]);
        throw std::system_error(errno, std::generic_category(), "cannot start " + program.string());
    }
    if (pid == 0) {
        // The stop signals gasweep holds are its own: the command gets them unblocked.
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        const int null = ::open("/dev/null", O_RDONLY);
        if (null < 0 || ::dup2(null, 0) < 0 || ::dup2(pipe_ends[1], 1) < 0 || ::dup2(pipe_ends[1], 2) < 0) ::_exit(127);
        // Slurm's commands are not the sweep's jobs: they must not hold the sweep folder's
        // lock, or a driver killed while squeue runs would leave its folder locked after it.
        close_descriptors_from(3);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(pipe_ends[1]);
    command_output out;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(pipe_ends[0], buffer, sizeof buffer);
        if (n > 0 && out.text.size() < (1u << 20)) out.text.append(buffer, static_cast<std::size_t>(n));
        else if (n == 0 || (n < 0 && errno != EINTR)) break;
    }
    ::close(pipe_ends[0]);
    while (::waitpid(pid, &out.wait_status, 0) < 0 && errno == EINTR) {
    }
    return out;
}

std::string submit_array(const std::filesystem::path& sbatch, const std::filesystem::path& folder,
                         const std::string& script, const std::string& name) {
    const std::string dir = std::filesystem::absolute(folder).string();
    const command_output r =
        capture_output(sbatch, {"--parsable", "--job-name=" + name, "--chdir=" + dir, dir + "/" + script});
    // --parsable prints "ID" or "ID;CLUSTER".
    const std::string id = r.text.substr(0, r.text.find_first_of(";\n"));
    const bool digits = !id.empty() && id.find_first_not_of("0123456789") == std::string::npos;
    if (!WIFEXITED(r.wait_status) || WEXITSTATUS(r.wait_status) != 0 || !digits)
        throw usage_error("sbatch did not take the round's array job: " +
                          (r.text.empty() ? std::string("it said nothing") : first_line(r.text)));
    return id;
}

std::optional<bool> array_queued(const std::filesystem::path& squeue, const std::string& id) {
    const command_output r = capture_output(squeue, {"-h", "-j", id, "-o", "%i"});
    if (WIFEXITED(r.wait_status) && WEXITSTATUS(r.wait_status) == 0) return r.text.find_first_not_of(" \n") != std::string::npos;
    // A job that ended long ago is no longer known to the controller.
    if (r.text.find("Invalid job id") != std::string::npos) return false;
    return std::nullopt;
}

int wait_for_array(const std::filesystem::path& squeue, const std::filesystem::path& scancel, const std::string& id,
                   const std::function<void()>& on_tick) {
    auto answered = std::chrono::steady_clock::now();
    for (;;) {
        const std::optional<bool> queued = array_queued(squeue, id);
        const auto now = std::chrono::steady_clock::now();
        if (queued && !*queued) return 0;
        if (queued) answered = now;
        else if (now - answered > std::chrono::minutes(10))
            throw usage_error("squeue has not answered about job " + id + " for ten minutes");
        for (int step = 0; step < 10; ++step) {
            if (on_tick) on_tick();
            if (const int s = stop_requested()) {
                capture_output(scancel, {id});
                // Its tasks are told to stop; the round ends when squeue no longer lists them.
                for (int tries = 0; tries < 600; ++tries) {
                    const std::optional<bool> still = array_queued(squeue, id);
                    if (still && !*still) break;
                    pause_briefly();
                }
                return s;
            }
            pause_briefly();
        }
    }
}

}  // namespace sweep
