#include "sweep/runner.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>

#include "sweep/folder.hpp"
#include "records/lookup.hpp"

extern char** environ;

namespace sweep {

namespace {

[[noreturn]] void fail(const std::string& what) { throw std::system_error(errno, std::generic_category(), what); }

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

struct held_signals {
    bool held = false;
    sigset_t stops;              // the stop signals and SIGCHLD, blocked while held
    sigset_t before;             // the mask gasweep started with
    std::vector<int> ignored;    // stop signals ignored when gasweep started
    struct sigaction file_size {};  // as it was, for parallel
};
held_signals held;

bool was_ignored(int s) { return std::find(held.ignored.begin(), held.ignored.end(), s) != held.ignored.end(); }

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
        if (held.held) ::sigprocmask(SIG_SETMASK, &held.before, nullptr);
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

// The jobs' lines for parallel: the job's name, its seven values (I the experiments to
// run) and its seeds, tab-separated, in an unnamed file so that parallel reads them as it
// needs them.
int job_list(const run_request& r) {
    int fd = ::open(r.folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) {
        std::string name = (r.folder / ".gasweep-jobs-XXXXXX").string();
        fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd < 0) fail("cannot create the job list in " + r.folder.string());
        ::unlink(name.c_str());
    }
    std::string text;
    for (std::size_t i = 0; i < r.jobs.size(); ++i) {
        const unsigned long long job = r.jobs[i];
        text += job_name(job, r.settings.size());
        for (std::size_t p = 0; p < 7; ++p)
            text += "\t" + (p == kExperimentsIndex && i < r.remaining.size() ? std::to_string(r.remaining[i])
                                                                            : r.settings[job - 1][p]);
        if (i < r.seeds.size() && !r.seeds[i].empty()) text += "\t" + r.seeds[i];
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

// Takes a pending stop signal (waiting at most `wait`), 0 when none; SIGCHLD only wakes.
int take_signal(const timespec& wait, siginfo_t& info, const sigset_t& from = held.stops) {
    for (;;) {
        const int s = ::sigtimedwait(&from, &info, &wait);
        if (s <= 0 || s == SIGCHLD) return 0;
        if (!was_ignored(s)) return s;
    }
}

// The processes whose parent is gasweep, found in /proc.
std::vector<pid_t> children() {
    std::vector<pid_t> found;
    DIR* proc = ::opendir("/proc");
    if (proc == nullptr) return found;
    const pid_t self = ::getpid();
    while (const dirent* e = ::readdir(proc)) {
        if (e->d_name[0] < '1' || e->d_name[0] > '9') continue;
        std::ifstream in(std::string("/proc/") + e->d_name + "/stat");
        std::string stat;
        std::getline(in, stat);
        // pid (comm) state ppid ...: the command may hold spaces and parentheses.
        const std::size_t close = stat.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(stat.substr(close + 1));
        std::string state;
        long parent = 0;
        rest >> state >> parent;
        if (parent == self && state != "Z") found.push_back(static_cast<pid_t>(std::atol(e->d_name)));
    }
    ::closedir(proc);
    return found;
}

// Stops a process left behind, with its process group when it leads one.
void stop_process(pid_t pid, int signal) {
    if (::getpgid(pid) == pid) ::kill(-pid, signal);
    ::kill(pid, signal);
}

// Reaps every child that has ended; parallel's status is kept when it is one of them.
void reap(pid_t parallel, bool& parallel_ended, int& status) {
    for (;;) {
        int s = 0;
        const pid_t done = ::waitpid(-1, &s, WNOHANG);
        if (done <= 0) return;
        if (done == parallel) {
            parallel_ended = true;
            status = s;
        }
    }
}

bool has_children() {
    siginfo_t info{};
    return ::waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) == 0;
}

// The descriptors that gasweep may still open. parallel needs about 18 for itself and
// its first job, 3 more per job (it runs fewer jobs when it has fewer), and below that
// fails in ways that say nothing of the cause.
constexpr long kDescriptorsNeeded = 20;
long free_descriptors() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return kDescriptorsNeeded;
    long open = 0;
    if (DIR* fds = ::opendir("/proc/self/fd")) {
        while (const dirent* e = ::readdir(fds)) open += e->d_name[0] != '.';
        ::closedir(fds);
        --open;  // the one opendir holds
    }
    return static_cast<long>(limit.rlim_cur) - open;
}

}  // namespace

void hold_stop_signals() {
    if (held.held) return;
    held.held = true;
    sigemptyset(&held.stops);
    for (const int s : kStopSignals) {
        struct sigaction current {};
        ::sigaction(s, nullptr, &current);
        if (current.sa_handler == SIG_IGN) held.ignored.push_back(s);
        sigaddset(&held.stops, s);
    }
    sigaddset(&held.stops, SIGCHLD);
    ::sigprocmask(SIG_BLOCK, &held.stops, &held.before);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGXFSZ, &ignore, &held.file_size);
}

int stop_requested() {
    if (!held.held) return 0;
    siginfo_t info{};
    return take_signal(timespec{0, 0}, info);
}

void check_value_lengths(const std::vector<setting>& settings) {
    for (const setting& s : settings)
        for (std::size_t p = 0; p < s.size(); ++p)
            // parallel quotes a ' in five bytes, any other byte in one.
            if (s[p].size() + 4 * static_cast<std::size_t>(std::count(s[p].begin(), s[p].end(), '\'')) > kLongestValue)
                throw usage_error(std::string(1, kParameterNames[p]) + " value of " + std::to_string(s[p].size()) +
                                  " bytes is longer than a job's command line can pass (at most " +
                                  std::to_string(kLongestValue) + " bytes, a ' counting as 5)");
}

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

std::string job_command(bool distributed, bool keep_logs, bool seeded, bool trajectories) {
    const std::string arguments = " {2} {3} {4} {5} {6} {7} {8}";
    // A resumed job adds to the log of its earlier experiments.
    const std::string output = keep_logs ? std::string(" >>") + kConsoleLog + " 2>&1" : " >/dev/null";
    // The seeds travel in the command itself (parallel passes no environment to other
    // machines); they are digits and commas, quoted by parallel all the same.
    const std::string seeds = seeded ? "GADEMO_SEEDS={9} " : "";
    const std::string here = seeds + "exec \"$GASWEEP_GADEMO\"" + arguments + output;
    // Set in the command, so that it reaches the jobs on other machines too.
    const std::string keep =
        trajectories ? std::string("GADEMO_TRAJECTORIES=") + kTrajectoriesFile + "; export GADEMO_TRAJECTORIES; " : "";
    if (!distributed) return keep + "cd jobs/{1} && " + here;
    // On other machines the job runs in a folder of its own under parallel's working
    // folder, which --return copies back and --cleanup removes. A job on this machine
    // (':') runs in its folder here, and removes the empty working folder that parallel
    // made for it, as exec leaves parallel no chance to.
    return keep +
           "if [ \"$PARALLEL_SSHLOGIN\" = : ]; then cd \"$GASWEEP_FOLDER\"/jobs/{1} && rmdir -- \"$OLDPWD\" && " +
           here + "; else mkdir -p jobs/{1} && cd jobs/{1} && " + seeds + "exec gademo" + arguments + output + "; fi";
}

std::vector<std::string> parallel_arguments(const run_request& r) {
    // Every experiment has its own seed, so the jobs start without a pause between them.
    // A job's output goes to its log or nowhere by its own redirection, so parallel has
    // nothing to group: ungrouped, it keeps no spool file per job and starts the next
    // one sooner (about 2 ms a job).
    std::vector<std::string> a = {"--ungroup", "--colsep", "\\t", "--joblog", kJobLog};
    if (r.slots) a.insert(a.end(), {"--jobs", std::to_string(*r.slots)});
    const bool distributed = r.sshloginfile.has_value();
    if (distributed) {
        a.insert(a.end(), {"--sshloginfile", std::filesystem::absolute(*r.sshloginfile).string(), "--workdir", "...",
                           "--return", std::string("jobs/{1}/") + RESULTS_CREATED_NAME, "--cleanup"});
        if (r.keep_logs) a.insert(a.end(), {"--return", std::string("jobs/{1}/") + kConsoleLog});
        if (r.trajectories) a.insert(a.end(), {"--return", std::string("jobs/{1}/") + kTrajectoriesFile});
    }
    const bool seeded = std::any_of(r.seeds.begin(), r.seeds.end(), [](const std::string& s) { return !s.empty(); });
    a.push_back(job_command(distributed, r.keep_logs, seeded, r.trajectories));
    return a;
}

program_end run_here(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                     const std::filesystem::path& folder,
                     const std::vector<std::pair<std::string, std::string>>& set) {
    std::vector<std::string> argv_texts = {program.string()};
    argv_texts.insert(argv_texts.end(), arguments.begin(), arguments.end());
    std::vector<std::string> env = environment_with(set);
    std::vector<char*> argv = pointers(argv_texts);
    std::vector<char*> envp = pointers(env);
    hold_stop_signals();
    const pid_t gasweep = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) fail("cannot start " + program.string());
    if (pid == 0) {
        // Told to stop, as by a stop signal, when gasweep is killed outright.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != gasweep) ::_exit(127);
        ::sigaction(SIGXFSZ, &held.file_size, nullptr);
        ::sigprocmask(SIG_SETMASK, &held.before, nullptr);
        const int null = ::open("/dev/null", O_RDWR);
        if (null < 0 || ::chdir(folder.c_str()) != 0 || ::dup2(null, 0) < 0 || ::dup2(null, 1) < 0) ::_exit(127);
        ::execve(program.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }
    program_end end;
    for (;;) {
        int status = 0;
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            end.wait_status = status;
            return end;
        }
        siginfo_t info{};
        const int s = take_signal(timespec{0, 50'000'000}, info);
        if (s != 0 && end.stopped_by == 0) {
            end.stopped_by = s;
            ::kill(pid, SIGTERM);
        }
    }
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

    hold_stop_signals();
    if (const long free = free_descriptors(); free < kDescriptorsNeeded) {
        ::close(input);
        throw usage_error("too few file descriptors are free (" + std::to_string(std::max(free, 0L)) +
                          "; GNU parallel needs at least " + std::to_string(kDescriptorsNeeded) +
                          "): raise the limit (ulimit -n) and run again");
    }
    // Processes that parallel leaves behind become gasweep's children, not init's.
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    // A suspend from the terminal (Ctrl-Z) reaches gasweep alone too: taken while the
    // jobs run, and passed on, unless it was ignored.
    struct sigaction suspend_action {};
    ::sigaction(SIGTSTP, nullptr, &suspend_action);
    sigset_t taken = held.stops, suspend;
    sigemptyset(&suspend);
    sigaddset(&suspend, SIGTSTP);
    if (suspend_action.sa_handler != SIG_IGN) {
        sigaddset(&taken, SIGTSTP);
        ::sigprocmask(SIG_BLOCK, &suspend, nullptr);
    }

    const pid_t gasweep = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(input);
        fail("cannot start GNU parallel");
    }
    if (pid == 0) {
        // A gasweep killed outright (SIGKILL) cannot pass anything on: parallel is then
        // told as by a stop, and stops its jobs, instead of running on without it.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != gasweep) ::_exit(127);
        // Out of gasweep's process group, so that a break or a hangup from the terminal,
        // or a signal to gasweep's group, reaches gasweep alone, which passes on only the
        // signals that were not ignored. A terminal that stops background writers would
        // stop parallel at its first message there: SIGTTOU is ignored.
        ::setpgid(0, 0);
        ::signal(SIGTTOU, SIG_IGN);
        ::sigaction(SIGXFSZ, &held.file_size, nullptr);
        ::sigprocmask(SIG_SETMASK, &held.before, nullptr);
        if (::chdir(r.folder.c_str()) != 0 || ::dup2(input, 0) < 0) ::_exit(127);
        ::execve(r.parallel.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }
    ::setpgid(pid, pid);
    ::close(input);

    int status = 0;
    bool parallel_ended = false;
    std::optional<std::chrono::steady_clock::time_point> stopping;  // since the jobs left behind were told
    for (;;) {
        reap(pid, parallel_ended, status);
        if (parallel_ended && !has_children()) break;
        if (parallel_ended) {
            // Jobs that parallel left: told to stop, killed when they take too long.
            const auto now = std::chrono::steady_clock::now();
            if (!stopping) {
                stopping = now;
                for (const pid_t child : children()) stop_process(child, SIGTERM);
            } else if (now - *stopping > std::chrono::seconds(5)) {
                for (const pid_t child : children()) stop_process(child, SIGKILL);
            }
        }
        siginfo_t info{};
        if (r.on_tick) r.on_tick();
        const int s = take_signal(timespec{0, 100'000'000}, info, taken);
        if (s == 0) continue;
        if (s == SIGTSTP) {
            // parallel suspends its jobs and itself; gasweep stops until continued, then
            // continues parallel, which continues the jobs.
            if (!parallel_ended) ::kill(pid, SIGTSTP);
            ::kill(::getpid(), SIGSTOP);
            if (!parallel_ended) ::kill(pid, SIGCONT);
            continue;
        }
        outcome.interrupted_by = s;
        // parallel has no handler of SIGQUIT, which would end it without stopping its jobs.
        if (!parallel_ended) ::kill(pid, s == SIGQUIT ? SIGTERM : s);
    }
    if (!sigismember(&held.before, SIGTSTP)) ::sigprocmask(SIG_UNBLOCK, &suspend, nullptr);
    outcome.parallel_status = status;
    read_job_log(r.folder / kJobLog, outcome.ends);
    return outcome;
}

}  // namespace sweep
