#include "driver/results_file.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "console/console.hpp"
#include "driver/experiment.hpp"
#include "numeric/number_text.hpp"
#include "numeric/runtime_error.hpp"
#include "records/lookup.hpp"
#include "records/record.hpp"

namespace {

file_layer system_layer() {
    return {
        [](const char* path, int flags, unsigned mode) { return ::open(path, flags | O_CLOEXEC, static_cast<mode_t>(mode)); },
        [](int fd) { return ::flock(fd, LOCK_EX); },
        [](int fd) -> long long {
            struct stat st {};
            return ::fstat(fd, &st) == 0 ? static_cast<long long>(st.st_size) : -1;
        },
        [](int fd, long long offset) -> long long { return ::lseek(fd, static_cast<off_t>(offset), SEEK_SET); },
        [](int fd, const void* data, unsigned long length) -> long { return ::write(fd, data, length); },
        [](int fd) { return ::close(fd); },
    };
}

file_layer layer = system_layer();

// Appends the text of one step, keeping the record text within its 80 characters.
void append_capped(std::string& text, std::string_view piece) {
    text.append(piece);
    if (text.size() > STRING_CAPACITY) text.resize(STRING_CAPACITY);
}

// Holds back the signals that would end the program between the two records.
class held_signals {
public:
    held_signals() {
        sigset_t set;
        sigemptyset(&set);
        for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGXFSZ}) sigaddset(&set, sig);
        sigprocmask(SIG_BLOCK, &set, &previous_);
    }
    ~held_signals() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }
    held_signals(const held_signals&) = delete;
    held_signals& operator=(const held_signals&) = delete;

private:
    sigset_t previous_{};
};

int fail_code(int fallback) { return errno != 0 ? errno : fallback; }

// Opens the results file, creating "GARESULT.DAT" only when no name matches; never truncates.
int open_results_file() {
    for (int attempt = 0; attempt < 8; ++attempt) {
        if (const std::optional<std::string> name = find_results_file()) {
            const int fd = layer.open(name->c_str(), O_RDWR, 0);
            if (fd >= 0 || errno != ENOENT) return fd;
            continue;  // vanished since the search: look again
        }
        const int fd = layer.open(RESULTS_CREATED_NAME, O_RDWR | O_CREAT | O_EXCL, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// Waits for the exclusive lock; a break while waiting ends the program as usual,
// since nothing has been written yet.
int lock_results_file(int fd) {
    for (;;) {
        const int r = layer.lock(fd);
        if (r == 0 || errno != EINTR) return r;
        console::poll_break();
    }
}

// Each record goes out in one write, so a failure is reported at the record it hit.
void append_record(int fd, const OUT_REC_& record) {
    errno = 0;
    const long n = layer.write(fd, record.data(), record.size());
    if (n < 0) RUNTIME_ERROR(fail_code(101));
    if (static_cast<std::size_t>(n) < record.size()) RUNTIME_ERROR(101);
    console::write_line(record_text(record));
}

}  // namespace

file_layer system_file_layer() { return system_layer(); }
void set_file_layer(const file_layer& l) { layer = l; }

std::string parameter_text(const EXPERIMENT_STATE& s) {
    std::string text;
    append_capped(text, "K:");
    append_capped(text, integer_string(s.K + 1));
    append_capped(text, " G:");
    append_capped(text, real_string(s.GOAL, 12, 8));
    append_capped(text, " E:");
    append_capped(text, integer_string(s.ERROR_LEVEL));
    append_capped(text, " M:");
    append_capped(text, real_string(s.MUTATION_THRESHOLD, 5, 3));
    append_capped(text, " CI:");
    append_capped(text, real_string(s.CROSS2INVERS, 5, 3));
    append_capped(text, " T:");
    append_capped(text, real_string(s.TRANSCRIBE, 5, 3));
    append_capped(text, " FOM:");
    append_capped(text, real_string(s.FOM, 8, 3));
    return text;
}

std::string outcome_text(const EXPERIMENT_STATE& s) {
    std::string text;
    if (s.SUCCESS) {
        append_capped(text, "Achieved goal in generation ");
        append_capped(text, integer_string(s.GENERATION_NUMBER, 6));
    } else {
        append_capped(text, "No better than ave. random search ");
        append_capped(text, real_string(s.MAX_GENERATIONS, 16, 0));
    }
    return text;
}

namespace {

// From the lock to the close, signals and console failures wait, so that nothing ends
// the program between the two records; they take effect once the file is closed.
void append_locked(int fd, EXPERIMENT_STATE& s) {
    const held_signals held;
    console::begin_unsplit_step();
    const long long size = layer.size(fd);
    if (size < 0) RUNTIME_ERROR(fail_code(103));
    const long long records = size / static_cast<long long>(RECORD_SIZE);
    if (layer.seek(fd, records * static_cast<long long>(RECORD_SIZE)) < 0) RUNTIME_ERROR(fail_code(103));

    s.FOM = static_cast<WORKING>(s.MAX_GENERATIONS) / static_cast<WORKING>(s.GENERATION_NUMBER);
    append_record(fd, make_record(parameter_text(s)));
    append_record(fd, make_record(outcome_text(s)));
    if (layer.close(fd) != 0) RUNTIME_ERROR(fail_code(101));
}

}  // namespace

void append_result_records(EXPERIMENT_STATE& s) {
    const int fd = open_results_file();
    if (fd < 0) RUNTIME_ERROR(103);
    if (lock_results_file(fd) != 0) RUNTIME_ERROR(fail_code(103));
    append_locked(fd, s);
    console::end_unsplit_step();
}
