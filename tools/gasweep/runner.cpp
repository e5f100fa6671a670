#include "gasweep/runner.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>

#include "gasweep/folder.hpp"
#include "records/lookup.hpp"

extern char** environ;

namespace gasweep {

namespace {

[[noreturn]] void fail(const std::string& what) { throw std::system_error(errno, std::generic_category(), what); }

bool is_executable_file(const std::filesystem::path& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(p.c_str(), X_OK) == 0;
}

// The first line that `program --version` prints, empty when it cannot be run.
std::string version_line(const std::filesystem::path& program) {
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return "";
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 0);
        ::dup2(out[1], 1);
        ::dup2(null, 2);
        const char* argv[] = {program.c_str(), "--version", nullptr};
        ::execv(program.c_str(), const_cast<char* const*>(argv));
        ::_exit(127);
    }
    ::close(out[1]);
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(out[0], buffer, sizeof buffer);
        if (n > 0) text.append(buffer, static_cast<std::size_t>(n));
        else if (n == 0 || errno != EINTR) break;
    }
    ::close(out[0]);
    if (pid > 0) {
        int status;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    return text.substr(0, text.find('\n'));
}

// The jobs' lines for parallel: the job's name and its seven values, tab-separated, in
// an unnamed file so that parallel reads them as it needs them.
int job_list(const run_request& r) {
    int fd = ::open(r.folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) {
        std::string name = (r.folder / ".gasweep-jobs-XXXXXX").string();
        fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd < 0) fail("cannot create the job list in " + r.folder.string());
        ::unlink(name.c_str());
    }
    std::string text;
    for (const unsigned long long job : r.jobs) {
        text += job_name(job, r.settings.size());
        for (const std::string& v : r.settings[job - 1]) text += "\t" + v;
        text += "\n";
    }
    std::string_view rest = text;
    while (!rest.empty()) {
        const ssize_t n = ::write(fd, rest.data(), rest.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            fail("cannot write the job list in " + r.folder.string());
        }
        rest.remove_prefix(static_cast<std::size_t>(n));
    }
    ::lseek(fd, 0, SEEK_SET);
    return fd;
}

std::vector<std::string> environment_with(const std::vector<std::pair<std::string, std::string>>& set) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        bool replaced = false;
        for (const auto& [name, value] : set) replaced = replaced || entry.rfind(name + "=", 0) == 0;
        if (!replaced) env.push_back(entry);
    }
    for (const auto& [name, value] : set) env.push_back(name + "=" + value);
    return env;
}

std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> p;
    for (std::string& t : texts) p.push_back(t.data());
    p.push_back(nullptr);
    return p;
}

// The job log's lines: Seq Host Starttime JobRuntime Send Receive Exitval Signal Command.
void read_job_log(const std::filesystem::path& path, std::vector<job_end>& ends) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);  // the header
    while (std::getline(in, line)) {
        std::vector<std::string> fields;
        std::istringstream split(line);
        std::string field;
        while (fields.size() < 8 && std::getline(split, field, '\t')) fields.push_back(field);
        if (fields.size() < 8) continue;
        const unsigned long seq = std::strtoul(fields[0].c_str(), nullptr, 10);
        if (seq < 1 || seq > ends.size()) continue;
        job_end& e = ends[seq - 1];
        e.started = true;
        e.exit_status = std::atoi(fields[6].c_str());
        e.signal = std::atoi(fields[7].c_str());
    }
}

}  // namespace

std::optional<std::filesystem::path> find_program(const std::string& name) {
    if (name.find('/') != std::string::npos) {
        if (is_executable_file(name)) return std::filesystem::path(name);
        return std::nullopt;
    }
    const char* path = std::getenv("PATH");
    std::string_view dirs = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
    while (true) {
        const std::size_t colon = std::min(dirs.find(':'), dirs.size());
        const std::string dir(dirs.substr(0, colon));
        const std::filesystem::path candidate = std::filesystem::path(dir.empty() ? "." : dir) / name;
        if (is_executable_file(candidate)) return candidate;
        if (colon == dirs.size()) return std::nullopt;
        dirs.remove_prefix(colon + 1);
    }
}

std::filesystem::path local_gademo() {
    if (const char* chosen = std::getenv("GASWEEP_GADEMO"); chosen != nullptr && *chosen != '\0') {
        const std::optional<std::filesystem::path> p = find_program(chosen);
        if (!p) throw usage_error("GASWEEP_GADEMO names " + printable(chosen) + ", which is not an executable");
        return std::filesystem::absolute(*p);
    }
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error && is_executable_file(self.parent_path() / "gademo")) return self.parent_path() / "gademo";
    if (const std::optional<std::filesystem::path> p = find_program("gademo")) return std::filesystem::absolute(*p);
    throw usage_error("gademo is neither beside gasweep nor on PATH (set GASWEEP_GADEMO to choose one)");
}

std::filesystem::path gnu_parallel() {
    const std::optional<std::filesystem::path> p = find_program("parallel");
    if (!p) throw usage_error("GNU parallel is not installed: install the Debian package parallel");
    return *p;
}

bool is_gnu_parallel(const std::filesystem::path& parallel) {
    return version_line(parallel).rfind("GNU parallel", 0) == 0;
}

std::string job_command(bool distributed, bool keep_logs, bool trajectories) {
    const std::string arguments = " {2} {3} {4} {5} {6} {7} {8}";
    const std::string output = keep_logs ? std::string(" >") + kConsoleLog + " 2>&1" : " >/dev/null";
    const std::string here = "exec \"$GASWEEP_GADEMO\"" + arguments + output;
    // Set in the command, so that it reaches the jobs on other machines too.
    const std::string keep = trajectories ? std::string("GADEMO_TRAJECTORIES=") + kTrajectoriesFile + "; export GADEMO_TRAJECTORIES; " : "";
    if (!distributed) return keep + "cd jobs/{1} && " + here;
    // On other machines the job runs in a folder of its own under parallel's working
    // folder, which --return copies back and --cleanup removes. A job on this machine
    // (':') runs in its folder here, and removes the empty working folder that parallel
    // made for it, as exec leaves parallel no chance to.
    return keep + "if [ \"$PARALLEL_SSHLOGIN\" = : ]; then cd \"$GASWEEP_FOLDER\"/jobs/{1} && rmdir -- \"$OLDPWD\" && " + here +
           "; else mkdir -p jobs/{1} && cd jobs/{1} && exec gademo" + arguments + output + "; fi";
}

std::vector<std::string> parallel_arguments(const run_request& r) {
    // Job starts at least a hundredth of a second apart. parallel starts the next job
    // as soon as 8 ms less than the delay have passed (as measured: --delay 0.01 gives
    // gaps of 4 to 7 ms), so the delay asked for is 10 + 8 ms.
    std::vector<std::string> a = {"--colsep", "\\t", "--joblog", kJobLog, "--delay", "0.018"};
    if (r.slots) a.insert(a.end(), {"--jobs", std::to_string(*r.slots)});
    if (r.progress_bar) a.push_back("--bar");
    const bool distributed = r.sshloginfile.has_value();
    if (distributed) {
        a.insert(a.end(), {"--sshloginfile", std::filesystem::absolute(*r.sshloginfile).string(), "--workdir", "...",
                           "--return", std::string("jobs/{1}/") + RESULTS_CREATED_NAME, "--cleanup"});
        if (r.keep_logs) a.insert(a.end(), {"--return", std::string("jobs/{1}/") + kConsoleLog});
        if (r.trajectories) a.insert(a.end(), {"--return", std::string("jobs/{1}/") + kTrajectoriesFile});
    }
    a.push_back(job_command(distributed, r.keep_logs, r.trajectories));
    return a;
}

run_outcome run_jobs(const run_request& r) {
    run_outcome outcome;
    outcome.ends.resize(r.jobs.size());
    const int input = job_list(r);

    std::vector<std::string> arguments = parallel_arguments(r);
    arguments.insert(arguments.begin(), "parallel");
    std::vector<std::pair<std::string, std::string>> settings = {
        {"GASWEEP_GADEMO", r.gademo.string()}, {"GASWEEP_FOLDER", std::filesystem::absolute(r.folder).string()}};
    // The job commands are plain POSIX shell; a small shell starts them fastest.
    if (std::getenv("PARALLEL_SHELL") == nullptr && is_executable_file("/bin/sh"))
        settings.emplace_back("PARALLEL_SHELL", "/bin/sh");
    std::vector<std::string> env = environment_with(settings);
    std::vector<char*> argv = pointers(arguments);
    std::vector<char*> envp = pointers(env);

    // The signals that ask to stop are taken synchronously while parallel runs; one that
    // was ignored when gasweep started stays ignored.
    sigset_t stops, previous;
    sigemptyset(&stops);
    for (const int s : {SIGINT, SIGTERM, SIGHUP, SIGCHLD}) sigaddset(&stops, s);
    std::vector<int> ignored;
    for (const int s : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction current {};
        ::sigaction(s, nullptr, &current);
        if (current.sa_handler == SIG_IGN) ignored.push_back(s);
    }
    ::sigprocmask(SIG_BLOCK, &stops, &previous);

    const pid_t pid = ::fork();
    if (pid < 0) {
        ::sigprocmask(SIG_SETMASK, &previous, nullptr);
        ::close(input);
        fail("cannot start GNU parallel");
    }
    if (pid == 0) {
        ::sigprocmask(SIG_SETMASK, &previous, nullptr);
        if (::chdir(r.folder.c_str()) != 0 || ::dup2(input, 0) < 0) ::_exit(127);
        ::execve(r.parallel.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(input);

    int status = 0;
    for (;;) {
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        siginfo_t info{};
        const timespec tick{1, 0};
        const int s = ::sigtimedwait(&stops, &info, &tick);
        if (s <= 0 || s == SIGCHLD) continue;
        if (std::find(ignored.begin(), ignored.end(), s) != ignored.end()) continue;
        outcome.interrupted_by = s;
        // A break typed at the terminal reaches parallel by itself; any other is passed on.
        if (!(s == SIGINT && info.si_code == SI_KERNEL)) ::kill(pid, s);
    }
    ::sigprocmask(SIG_SETMASK, &previous, nullptr);
    outcome.parallel_status = status;
    read_job_log(r.folder / kJobLog, outcome.ends);
    return outcome;
}

}  // namespace gasweep
