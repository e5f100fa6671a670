/*
 * Gives tests a temporary directory that removes itself, hand-made 81-byte records, and a way to
 * run a program and collect its exit status and output. The output passes through files in the
 * working directory, which are read once the child has ended.
 */
#include "tools/tools_test_support.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace tools_test {

namespace {

// A file that cannot be opened yields an empty string, not an error.
std::string slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

scratch_dir::scratch_dir() {
    // mkdtemp replaces the X characters in place, so the string has to be writable and is kept
    // only afterwards.
    std::string pattern = (std::filesystem::temp_directory_path() / "gademo-tools-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

scratch_dir::~scratch_dir() {
    std::error_code ignored;
    // The error_code form keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(path_, ignored);
}

void scratch_dir::write(std::string_view name, std::string_view bytes) const {
    std::ofstream(path_ / name, std::ios::binary) << bytes;
}

std::string scratch_dir::read(std::string_view name) const { return slurp(path_ / name); }

// The length byte is taken as given, so it may disagree with the text. CR LF is written last and
// overwrites characters 79 and 80 of a full text.
std::string record_with_length(std::string_view text, unsigned char length) {
    std::string r(81, ' ');
    r[0] = static_cast<char>(length);
    r.replace(1, text.size(), text);
    r[79] = '\r';
    r[80] = '\n';
    return r;
}

std::string record(std::string_view text) { return record_with_length(text, static_cast<unsigned char>(text.size())); }

// dir should be absolute, since the child opens the output files after changing into it. Files
// rather than pipes mean a talkative child cannot block.
run_result run(const std::vector<std::string>& argv, const std::filesystem::path& dir,
               const std::vector<std::string>& env) {
    const std::filesystem::path out = dir / ".run-stdout", err = dir / ".run-stderr";
    const pid_t child = ::fork();
    if (child < 0) throw std::runtime_error("fork failed");
    if (child == 0) {
        if (::chdir(dir.c_str()) != 0) ::_exit(126);
        const int in_fd = ::open("/dev/null", O_RDONLY);
        const int out_fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err_fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(in_fd, 0);
        ::dup2(out_fd, 1);
        ::dup2(err_fd, 2);
        // putenv keeps the pointer, and env lives until exec.
        for (const std::string& e : env) ::putenv(const_cast<char*>(e.c_str()));
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    run_result r;
    // Death by signal 9 gives 137, as in a shell.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.out = slurp(out);
    r.err = slurp(err);
    std::filesystem::remove(out);
    std::filesystem::remove(err);
    return r;
}

bool on_path(const char* program) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "");
    // An empty PATH entry means the current directory.
    for (std::string d; std::getline(dirs, d, ':');)
        if (::access((std::filesystem::path(d.empty() ? "." : d) / program).c_str(), X_OK) == 0) return true;
    return false;
}

}  // namespace tools_test
