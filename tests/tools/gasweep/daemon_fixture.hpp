#pragma once
// A daemon started by one of the fixture scripts beside this file for the life of the
// object (start SCRATCH ARGS... / stop SCRATCH), and helpers the remote tests share.
#include <cstdlib>
#include <string>
#include <vector>

#include "sweep/runner.hpp"
#include "support/child_process.hpp"

namespace tools_test {

// The programs that are not on PATH, looked for in /usr/sbin too.
inline std::vector<std::string> missing_programs(const std::vector<std::string>& names) {
    std::vector<std::string> missing;
    for (const std::string& n : names)
        if (!sweep::find_program(n) && !sweep::find_program("/usr/sbin/" + n)) missing.push_back(n);
    return missing;
}

inline std::string joined(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& n : names) text += (text.empty() ? "" : " ") + n;
    return text;
}

// PATH with the system folders of daemons added.
inline std::string path_with_sbin() {
    const char* path = std::getenv("PATH");
    return std::string("PATH=") + (path ? path : "/usr/bin:/bin") + ":/usr/sbin:/sbin";
}

class daemon_fixture {
public:
    daemon_fixture(std::string script, std::string scratch, std::vector<std::string> arguments)
        : script_(std::move(script)), scratch_(std::move(scratch)) {
        std::vector<std::string> start = {script_, "start", scratch_};
        start.insert(start.end(), arguments.begin(), arguments.end());
        child_options o = program_in(scratch_, start, "bash");
        o.environment = {path_with_sbin()};
        result_ = run_child(o);
    }
    ~daemon_fixture() {
        child_options o = program_in(scratch_, {script_, "stop", scratch_}, "bash");
        o.environment = {path_with_sbin()};
        run_child(o);
    }
    daemon_fixture(const daemon_fixture&) = delete;
    daemon_fixture& operator=(const daemon_fixture&) = delete;

    bool started() const { return result_.exit_code() == 0; }
    const child_result& start_result() const { return result_; }

private:
    std::string script_, scratch_;
    child_result result_;
};

}  // namespace tools_test
