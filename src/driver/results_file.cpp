#include "driver/results_file.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "console/console.hpp"
#include "driver/experiment.hpp"
#include "driver/trajectory.hpp"
#include "numeric/number_text.hpp"
#include "numeric/runtime_error.hpp"
#include "records/lock.hpp"
#include "records/lookup.hpp"
#include "records/record.hpp"

namespace {

// Before a wait for the lock the console is flushed, so that what the run has shown so
// far is visible; a break during the wait ends the program, as nothing is written yet.
void while_waiting() {
    console::flush();
    console::poll_break();
}

file_layer system_layer() {
    return {
        [](const char* path, int flags, unsigned mode) { return ::open(path, flags | O_CLOEXEC, static_cast<mode_t>(mode)); },
        [](int fd, const char* name) { return wait_for_lock(fd, lock_kind::exclusive, "gademo", name, while_waiting); },
        [](int fd) -> long long {
            struct stat st {};
            return ::fstat(fd, &st) == 0 ? static_cast<long long>(st.st_size) : -1;
        },
        [](int fd, long long offset) -> long long { return ::lseek(fd, static_cast<off_t>(offset), SEEK_SET); },
        [](int fd, const void* data, unsigned long length) -> long { return ::write(fd, data, length); },
        [](int fd, long long length) { return ::ftruncate(fd, static_cast<off_t>(length)); },
        [](int fd) { return ::close(fd); },
        [](int fd, void* data, unsigned long length, long long offset) -> long {
            return ::pread(fd, data, length, static_cast<off_t>(offset));
        },
        [](int fd, const char* name) {
            struct stat locked {}, named {};
            if (::fstat(fd, &locked) != 0) return -1;
            if (::stat(name, &named) != 0) return errno == ENOENT ? 0 : -1;
            return locked.st_dev == named.st_dev && locked.st_ino == named.st_ino ? 1 : 0;
        },
    };
}

file_layer layer = system_layer();

// Appends the text of one step, keeping the record text within its 80 characters.
void append_capped(std::string& text, std::string_view piece) {
    text.append(piece);
    if (text.size() > STRING_CAPACITY) text.resize(STRING_CAPACITY);
}

// Holds back the signals that would end the program while the pair is written.
class held_signals {
public:
    held_signals() {
        sigset_t set;
        sigemptyset(&set);
        for (int sig : HELD_SIGNALS) sigaddset(&set, sig);
        sigprocmask(SIG_BLOCK, &set, &previous_);
    }
    ~held_signals() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }
    held_signals(const held_signals&) = delete;
    held_signals& operator=(const held_signals&) = delete;

private:
    sigset_t previous_{};
};

int fail_code(int fallback) { return errno != 0 ? errno : fallback; }

// Opens the results file, creating "GARESULT.DAT" only when the directory was listed
// and no name matched; never truncates. Gives the name it opened.
int open_results_file(std::string& name) {
    for (int attempt = 0; attempt < 8; ++attempt) {
        const results_lookup found = look_up_results_file();
        if (found.name) {
            name = *found.name;
            const int fd = layer.open(name.c_str(), O_RDWR, 0);
            if (fd >= 0 || errno != ENOENT) return fd;
            continue;  // vanished since the search: look again
        }
        if (!found.complete) return -1;  // another spelling may stand there unseen
        name = RESULTS_CREATED_NAME;
        const int fd = layer.open(name.c_str(), O_RDWR | O_CREAT | O_EXCL, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

using RECORD_PAIR_ = std::array<std::uint8_t, 2 * RECORD_SIZE>;

// A record as this program writes a parameter record: "K:" first, CR LF at its end.
bool is_parameter_record(const OUT_REC_& r) {
    return r[0] >= 2 && r[0] <= STRING_CAPACITY && r[1] == 'K' && r[2] == ':' && r[79] == '\r' && r[80] == '\n';
}

// Where the pair goes: after the last whole record, or over a torn pair (an odd number
// of whole records ending in a parameter record). -1 when the file cannot be read.
long long pair_position(int fd, long long size) {
    const long long record = static_cast<long long>(RECORD_SIZE);
    const long long whole = size / record;
    if (whole % 2 == 0) return whole * record;
    OUT_REC_ last;
    long n;
    do {
        errno = 0;
        n = layer.read_at(fd, last.data(), last.size(), (whole - 1) * record);
    } while (n < 0 && errno == EINTR);
    if (n != static_cast<long>(last.size())) return -1;
    return is_parameter_record(last) ? (whole - 1) * record : whole * record;
}

// Writes the pair after the last whole record and closes the file, with the signals
// held; returns 0 or the code to stop with. A failed or short write cuts the file back
// to where the pair began: the lock is held, so nobody else has written after it.
int write_pair_and_close(int fd, EXPERIMENT_STATE& s, OUT_REC_& parameters, OUT_REC_& outcome) {
    const held_signals held;
    const long long size = layer.size(fd);
    const long long start = size < 0 ? -1 : pair_position(fd, size);
    if (start < 0 || layer.seek(fd, start) < 0) {
        const int code = fail_code(103);
        layer.close(fd);
        return code;
    }
    s.FOM = static_cast<WORKING>(s.MAX_GENERATIONS) / static_cast<WORKING>(s.GENERATION_NUMBER);
    write_trajectory(s, start / static_cast<long long>(2 * RECORD_SIZE) + 1);
    parameters = make_record(parameter_text(s));
    outcome = make_record(outcome_text(s));
    RECORD_PAIR_ pair;
    std::memcpy(pair.data(), parameters.data(), RECORD_SIZE);
    std::memcpy(pair.data() + RECORD_SIZE, outcome.data(), RECORD_SIZE);

    long written;
    do {
        errno = 0;
        written = layer.write(fd, pair.data(), pair.size());
    } while (written < 0 && errno == EINTR);
    if (written != static_cast<long>(pair.size())) {
        const int code = written < 0 ? fail_code(101) : 101;
        withdraw_trajectory();
        layer.truncate(fd, start);
        layer.close(fd);
        return code;
    }
    errno = 0;
    if (layer.close(fd) != 0) return fail_code(101);
    release_trajectories();
    return 0;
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

constexpr int kReplacedAtMost = 8;

// Opens the results file and locks it; when the file was replaced (by a rename, say) or
// removed while the program waited for its lock, the name is looked up and opened again.
// Stops the program when that keeps failing.
int open_and_lock_results_file() {
    for (int attempt = 0; attempt < kReplacedAtMost; ++attempt) {
        std::string name;
        const int fd = open_results_file(name);
        if (fd < 0) RUNTIME_ERROR(103, error_site::results_file_not_opened);
        errno = 0;
        if (layer.lock(fd, name.c_str()) != 0) {
            const int code = fail_code(103);
            layer.close(fd);
            RUNTIME_ERROR(code, error_site::results_file_not_locked);
        }
        errno = 0;
        const int named = layer.still_named(fd, name.c_str());
        if (named == 1) return fd;
        const int code = fail_code(103);
        layer.close(fd);
        if (named < 0) RUNTIME_ERROR(code, error_site::results_file_not_identified);
    }
    RUNTIME_ERROR(103, error_site::results_file_kept_replaced);
}

}  // namespace

void append_result_records(EXPERIMENT_STATE& s) {
    const int fd = open_and_lock_results_file();
    lock_trajectories(fd);
    OUT_REC_ parameters, outcome;
    if (const int code = write_pair_and_close(fd, s, parameters, outcome); code != 0)
        RUNTIME_ERROR(code, error_site::results_pair_not_written);
    console::write_line(record_text(parameters));
    console::write_line(record_text(outcome));
}
