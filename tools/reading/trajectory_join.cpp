/*
 * Walks the trajectories file in step with the experiments handed to line_of, both in rising order
 * of number. Opening the file reads it once to check that order; its lines are then queued a piece
 * at a time, or all at once and sorted. Each call settles the lines whose numbers have gone by,
 * then takes the one for its experiment. The calls run start_file, line_of for the experiments in
 * turn, then finish_file for the lines left over.
 */
#include "reading/trajectory_join.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

namespace reading {

namespace {

constexpr std::size_t kPiece = std::size_t{1} << 16;

// Compares device and inode, so two spellings of a path or a link still match; a path that cannot
// be examined matches nothing.
bool same_file(const std::string& a, const std::string& b) {
    struct stat x {}, y {};
    return ::stat(a.c_str(), &x) == 0 && ::stat(b.c_str(), &y) == 0 && x.st_dev == y.st_dev && x.st_ino == y.st_ino;
}

// The first pass: whether every line's number is at least the one before it.
struct order_check : trajectory_handler {
    long long last = 0;
    bool in_order = true;
    void on_trajectory(const trajectory& t) override {
        // Equal numbers count as in order: 1, 2, 2, 5 passes and 1, 3, 2 does not.
        if (t.experiment < last) in_order = false;
        last = t.experiment;
    }
    void on_problem(long long, const std::string&) override {}  // the second pass reports them
};

}  // namespace

// The lines of the file as they are read, queued in the join, and its malformed lines told.
struct trajectory_join::queue : trajectory_handler {
    explicit queue(trajectory_join& j) : join(j), scanner(*this) {}
    void on_trajectory(const trajectory& t) override { join.lines_.push_back(t); }
    void on_problem(long long line, const std::string& message) override {
        join.notice_(join.path_, "line " + std::to_string(line) + ": " + message);
    }
    // Reads the next piece of the file into the queue; false at its end or after a
    // failed read (reported).
    bool read_piece(int fd) {
        for (;;) {
            const ssize_t n = ::read(fd, buffer.data(), buffer.size());
            if (n > 0) {
                scanner.feed(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
                // True means bytes were read, not that a line was queued: a piece may end inside a
                // long line, which is why front() loops.
                return true;
            }
            if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            if (n < 0) join.trouble_(join.path_, std::string("cannot read: ") + std::strerror(errno));
            // Ends the scan after a failed read too, so that a last line without its LF is
            // reported.
            scanner.finish();
            return false;
        }
    }
    trajectory_join& join;
    trajectory_scanner scanner;
    std::vector<char> buffer = std::vector<char>(kPiece);
};

trajectory_join::trajectory_join(trouble_reporter trouble, trouble_reporter notice, std::ostream& waiting)
    : trouble_(std::move(trouble)), notice_(std::move(notice)), waiting_(waiting) {}

trajectory_join::~trajectory_join() { close(); }

// Dropping the queue also drops its scanner and any partial line, so nothing carries over to the
// next file. A second call finds fd_ at -1 and closes nothing twice.
void trajectory_join::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    held_ = false;
    queue_.reset();
    lines_.clear();
}

void trajectory_join::start_file(const std::string& results_path) {
    close();
    results_path_ = results_path;
    path_.clear();
    started_ = true;
    opened_ = ended_ = false;
}

bool trajectory_join::open() {
    // Set before the early returns, so that a file that could not be joined is not tried again for
    // each experiment.
    opened_ = true;
    const std::size_t slash = results_path_.find_last_of('/');
    path_ = (slash == std::string::npos ? std::string() : results_path_.substr(0, slash + 1)) + kTrajectoriesName;
    struct stat st {};
    // A results file without trajectories is ordinary, so this returns without a report.
    if (::stat(path_.c_str(), &st) != 0) return false;
    // Only the trajectories of the results file its folder holds by the program's rule.
    if (const std::string beside = results_beside(path_); beside.empty() || !same_file(beside, results_path_))
        return false;
    fd_ = open_trajectories_file(path_, trouble_, waiting_);
    if (fd_ < 0) return false;
    order_check order;
    trajectory_scanner first(order);
    // The same descriptor is rewound for the second pass, so both passes read the same file under
    // the one lock.
    if (!read_pieces(fd_, [&](std::string_view piece) { first.feed(piece); }) || ::lseek(fd_, 0, SEEK_SET) != 0) {
        trouble_(path_, std::string("cannot read: ") + std::strerror(errno));
        close();
        return false;
    }
    first.finish();
    queue_ = std::make_unique<queue>(*this);
    if (order.in_order) return true;
    // Out of order: read whole and put in the order of the numbers (lines of one number
    // keep theirs).
    while (queue_->read_piece(fd_)) {
    }
    // Sorting also brings lines of one number together, as the checks for repeats look only at
    // neighbours.
    std::stable_sort(lines_.begin(), lines_.end(),
                     [](const trajectory& a, const trajectory& b) { return a.experiment < b.experiment; });
    ::close(fd_);
    fd_ = -1;
    // held_ keeps joined() true without a descriptor, and ended_ keeps front() from reading the
    // closed one.
    held_ = ended_ = true;
    return true;
}

const trajectory* trajectory_join::front() {
    while (lines_.empty() && !ended_)
        if (!queue_->read_piece(fd_)) ended_ = true;
    return lines_.empty() ? nullptr : &lines_.front();
}

void trajectory_join::say(pairing p, const trajectory& t) { notice_(path_, pairing_message(p, t, results_path_)); }

// Takes every line of the front's number, whose experiment has gone by without them.
void trajectory_join::settle_front_number() {
    // Moved out before the pop, which destroys the queued line, because the messages below still
    // need it.
    const trajectory first = std::move(lines_.front());
    lines_.pop_front();
    // May read another piece, so a repeat is found even when it lies across the boundary of two
    // pieces.
    const trajectory* next = front();
    if (next == nullptr || next->experiment != first.experiment) {
        say(pairing::no_pair, first);
        return;
    }
    say(pairing::repeated, first);
    for (; next != nullptr && next->experiment == first.experiment; next = front()) {
        say(pairing::repeated, *next);
        lines_.pop_front();
    }
}

const trajectory* trajectory_join::line_of(const experiment& e) {
    if (!started_) return nullptr;
    if (!opened_) open();
    if (!joined()) return nullptr;
    const std::optional<long long> n = experiment_number(e);
    // An experiment without a number takes no line and leaves the queue alone; a later call or
    // finish_file settles what was passed by.
    if (!n) return nullptr;
    for (const trajectory* t = front(); t != nullptr && t->experiment < *n; t = front()) settle_front_number();
    const trajectory* t = front();
    if (t == nullptr || t->experiment != *n) return nullptr;
    // Held in a member because the caller gets a pointer to it after the queue has let the line
    // go.
    taken_ = std::move(lines_.front());
    lines_.pop_front();
    // One line of lookahead tells whether the number is unique; if not, the line already taken is
    // reported along with the others.
    if (const trajectory* next = front(); next != nullptr && next->experiment == *n) {
        say(pairing::repeated, taken_);
        for (; next != nullptr && next->experiment == *n; next = front()) {
            say(pairing::repeated, *next);
            lines_.pop_front();
        }
        return nullptr;
    }
    if (const pairing p = judge_line_of(taken_, e); p != pairing::counted) {
        say(p, taken_);
        return nullptr;
    }
    return &taken_;
}

void trajectory_join::finish_file() {
    if (!started_) return;
    // When no experiment was asked for, the file is first opened here, so that its lines are still
    // reported.
    if (!opened_) open();
    if (joined())
        while (front() != nullptr) settle_front_number();
    close();
    started_ = false;
}

}  // namespace reading
