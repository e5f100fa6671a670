/*
 * Reads and writes trajectories files, and rebuilds the same trajectories from console logs. Bytes
 * come in pieces through feed(), are joined into lines, and each line goes to a take_line that
 * hands a finished trajectory or a problem to the handler; finish() must follow the last piece,
 * because it settles a line still waiting for its end. trajectory_scanner checks the two header
 * lines and parses the records by the version they name, while log_trajectories follows the order
 * of an experiment's printed lines. The remaining functions find the files, open them under a
 * shared lock and read them piece by piece.
 */
#include "reading/trajectories.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <set>

#include "records/lock.hpp"

namespace reading {

namespace {

constexpr std::string_view kLimitLine = "Maximum # of generations =";
constexpr std::string_view kWithin = "Within ";
constexpr std::string_view kOfGoal = "% of goal condition in generation ";
constexpr std::size_t kReadPiece = 1 << 16;

template <typename T>
bool whole(std::string_view s, T& value) {
    // The whole text must be the number. On false, value may still have changed, as "12x" stores
    // 12 before the leftover is noticed. Signed types accept a minus sign, so callers check the
    // range themselves.
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    return !s.empty() && ec == std::errc() && end == s.data() + s.size();
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// Splits off the text up to the next tab; false when there is none.
bool next_field(std::string_view& rest, std::string_view& field) {
    // Without a tab both arguments stay as they were, so the last field of a line is what remains
    // in `rest` after the calls.
    const std::size_t tab = rest.find('\t');
    if (tab == std::string_view::npos) return false;
    field = rest.substr(0, tab);
    rest.remove_prefix(tab + 1);
    return true;
}

// The settings a trajectory names: a parameter text without its figure of merit, with
// the capacity and the error level that the views need.
bool usable_settings(std::string_view text) {
    parameter_fields fields;
    return settings_fields(text, fields);
}

std::string parse_improvements(std::string_view text, trajectory& t) {
    t.improvements.clear();
    // Starting from 0 makes 1 the lowest generation an improvement can have.
    std::int64_t previous = 0;
    while (!text.empty()) {
        const std::size_t space = text.find(' ');
        const std::string_view item = text.substr(0, space);
        // A single space at the end is taken with the item before it, but two spaces in a row
        // leave an empty item, which has no colon and fails.
        text.remove_prefix(space == std::string_view::npos ? text.size() : space + 1);
        const std::size_t colon = item.find(':');
        improvement i;
        if (colon == std::string_view::npos || !whole(item.substr(0, colon), i.generation) ||
            !whole(item.substr(colon + 1), i.percent))
            return "improvement \"" + visible_text(item) + "\" is not GENERATION:PERCENT";
        // t.generation must already be set from the same line. With a last generation of 12, "3:40
        // 9:12.5" passes; "9:12.5 3:40" fails because 3 is not above 9, and "12:5" fails because
        // 12 is not before the last.
        if (i.generation <= previous || i.generation >= t.generation)
            return "improvement \"" + visible_text(item) + "\" is out of order or not before the last generation";
        previous = i.generation;
        t.improvements.push_back(i);
    }
    return {};
}

}  // namespace

bool settings_fields(std::string_view settings, parameter_fields& fields) {
    return parse_settings_text(settings, fields) && !fields.capacity.empty() && !fields.error_level.empty();
}

std::string trajectory_header(int version) {
    // Any version other than 1 gives the newer header.
    if (version == 1) return std::string(TRAJECTORY_FIRST_LINE_1) + "\n" + std::string(TRAJECTORY_COLUMNS_1) + "\n";
    return std::string(TRAJECTORY_FIRST_LINE) + "\n" + std::string(TRAJECTORY_COLUMNS) + "\n";
}

std::string trajectory_line(const trajectory& t) {
    // t.printed must hold one text per improvement, or at() throws. parse_trajectory_line does not
    // fill it; log_trajectories::take_line does, and so a percentage is written with the digits
    // the log showed and not as a reformatted number.
    std::string line = std::to_string(t.experiment) + "\t" + t.settings + "\t" +
                       std::string(t.achieved ? TRAJECTORY_ACHIEVED : TRAJECTORY_MISSED) + "\t" +
                       std::to_string(t.generation) + "\t";
    for (std::size_t i = 0; i < t.improvements.size(); ++i) {
        if (i > 0) line += ' ';
        line += std::to_string(t.improvements[i].generation) + ":" + t.printed.at(i);
    }
    // The seed decides the form of the line: with it there are seven columns, without it the five
    // of version 1. The header written above the lines has to be of the same version.
    if (t.seed) line += "\t" + std::to_string(*t.seed) + "\t" + t.program;
    return line + "\n";
}

namespace {

// A seed as gademo writes it: decimal digits only, 0..4294967295.
bool seed_field(std::string_view text, std::uint32_t& seed) {
    // The limit of ten digits comes before the sum, which therefore fits in 64 bits. The seed is
    // stored on success alone.
    if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string_view::npos) return false;
    std::uint64_t value = 0;
    for (const char c : text) value = value * 10 + static_cast<unsigned>(c - '0');
    if (value > 0xFFFFFFFFu) return false;
    seed = static_cast<std::uint32_t>(value);
    return true;
}

// The two columns of version 2 after the improvements: the seed, then the program.
std::string parse_origin(std::string_view seed, std::string_view program, trajectory& t) {
    std::uint32_t value = 0;
    if (!seed_field(seed, value)) return "seed \"" + visible_text(seed) + "\" is not a whole number 0..4294967295";
    if (program.empty()) return "program is empty";
    // Both columns are checked before either is stored, so a trajectory that gets a seed here also
    // has a program that is not empty.
    t.seed = value;
    t.program.assign(program);
    return {};
}

}  // namespace

std::string parse_trajectory_line(std::string_view line, trajectory& t, int version) {
    std::string_view rest = line, experiment, settings, outcome, generation, improvements, seed;
    // Version 1 needs exactly four tabs and version 2 exactly six: each next_field uses up one,
    // and the final find refuses any more. What is left in `rest` is the last column, the
    // improvements in version 1 and the program in version 2.
    const bool fields = next_field(rest, experiment) && next_field(rest, settings) && next_field(rest, outcome) &&
                        next_field(rest, generation) &&
                        (version == 1 ? rest.find('\t') == std::string_view::npos
                                      : next_field(rest, improvements) && next_field(rest, seed) &&
                                            rest.find('\t') == std::string_view::npos);
    if (!fields) return version == 1 ? "not five tab-separated fields" : "not seven tab-separated fields";
    const std::string_view program = version == 1 ? std::string_view() : rest;
    if (version == 1) improvements = rest;
    // The scanner passes the same trajectory for line after line, so a seed from an earlier line
    // must not survive. After a failure t holds a mix of old and new fields and must not be used.
    t.seed.reset();
    t.program.clear();
    if (!whole(experiment, t.experiment) || t.experiment < 1)
        return "experiment \"" + visible_text(experiment) + "\" is not a number from 1";
    if (!usable_settings(settings)) return "settings \"" + visible_text(settings) + "\" do not parse";
    t.settings.assign(settings);
    if (outcome != TRAJECTORY_ACHIEVED && outcome != TRAJECTORY_MISSED)
        return "outcome \"" + visible_text(outcome) + "\" is neither achieved nor missed";
    t.achieved = outcome == TRAJECTORY_ACHIEVED;
    if (!whole(generation, t.generation) || t.generation < 1)
        return "generation \"" + visible_text(generation) + "\" is not a number from 1";
    // This comes after the generation has been parsed, since the improvements are checked against
    // it.
    if (std::string why = parse_improvements(improvements, t); !why.empty()) return why;
    return version == 1 ? std::string() : parse_origin(seed, program, t);
}

void trajectory_scanner::take_line(std::string_view line, bool overlong) {
    // Lines are counted even when they are skipped or the file is rejected, so that reported
    // numbers match the file.
    ++number_;
    if (rejected_) return;
    if (overlong) {
        handler_.on_problem(number_, "line longer than " + std::to_string(kLongestLine) + " bytes; skipped");
        return;
    }
    if (number_ == 1 || number_ == 2) {
        if (number_ == 1) version_ = line == TRAJECTORY_FIRST_LINE_1 ? 1 : 2;
        const std::string_view expected = number_ == 1 ? (version_ == 1 ? TRAJECTORY_FIRST_LINE_1 : TRAJECTORY_FIRST_LINE)
                                                       : (version_ == 1 ? TRAJECTORY_COLUMNS_1 : TRAJECTORY_COLUMNS);
        if (line != expected) {
            const std::string versions = number_ == 1 ? "\" or \"" + std::string(TRAJECTORY_FIRST_LINE_1) : "";
            handler_.on_problem(number_, "not a trajectories file of a version this program reads (expected \"" +
                                             visible_text(expected) + versions + "\", found \"" +
                                             visible_text(line.substr(0, 80)) + "\"); skipped");
            rejected_ = true;
        }
        return;
    }
    // A bad line costs only itself; the lines after it are still read. current_ is overwritten by
    // the next line, so a handler has to copy what it wants to keep.
    if (const std::string why = parse_trajectory_line(line, current_, version_); !why.empty())
        handler_.on_problem(number_, why + "; line skipped");
    else
        handler_.on_trajectory(current_);
}

void trajectory_scanner::feed(std::string_view bytes) {
    lines_.feed(bytes, [this](std::string_view line, bool overlong) { take_line(line, overlong); });
}

void trajectory_scanner::finish() {
    if (lines_.pending()) {
        // The cut line is not parsed even if it looks complete, because a program name that lost
        // its end would still pass.
        ++number_;
        if (!rejected_) handler_.on_problem(number_, "last line has no line end (a write cut short); skipped");
    } else if (number_ < 2 && !rejected_) {
        handler_.on_problem(number_ + 1, "no header: not a trajectories file");
    }
    lines_.clear();
}

std::vector<std::string> find_trajectory_files(const std::vector<std::string>& arguments,
                                               const trouble_reporter& report) {
    namespace fs = std::filesystem;
    std::vector<std::string> found;
    std::set<std::pair<dev_t, ino_t>> seen;
    auto add = [&](const std::string& path) {
        struct stat st {};
        // Device and inode identify a file, so one reached through two arguments, a symbolic link
        // or a hard link is listed once, under the path that came first. A path that stat cannot
        // reach is still added, and opening it reports the reason.
        if (::stat(path.c_str(), &st) == 0 && !seen.insert({st.st_dev, st.st_ino}).second) return;
        found.push_back(path);
    };
    // Without arguments the current directory alone is looked at, not what lies below it.
    if (arguments.empty()) {
        struct stat st {};
        if (::stat(kTrajectoriesName, &st) == 0) found.push_back(kTrajectoriesName);
        else report(".", std::string("no ") + kTrajectoriesName + " here");
        return found;
    }
    for (const std::string& root : arguments) {
        std::error_code error;
        if (!fs::is_directory(root, error)) {
            add(root);  // the reading reports what it is
            continue;
        }
        std::vector<std::string> below;
        // Links to directories are not followed by default, so a link back to a parent cannot make
        // the search go round in circles.
        fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, error), end;
        if (error) report(root, "cannot search: " + error.message());
        for (; it != end; it.increment(error)) {
            if (error) {
                report(root, "cannot search everything: " + error.message());
                break;
            }
            if (it->path().filename() == kTrajectoriesName && !it->is_directory(error)) below.push_back(it->path().string());
        }
        if (below.empty()) report(root, std::string("no ") + kTrajectoriesName + " in it or below it");
        // The order in which a directory is walked is unspecified; sorting makes the result
        // repeatable within each argument, while the arguments keep their own order.
        std::sort(below.begin(), below.end());
        for (const std::string& p : below) add(p);
    }
    return found;
}

int open_trajectories_file(const std::string& path, const trouble_reporter& report, std::ostream& waiting) {
    struct stat st {};
    // Opening without blocking returns at once even for a FIFO, and the check on the descriptor
    // then refuses it before any lock is asked for.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        report(path, std::string("cannot open: ") + std::strerror(errno));
        return -1;
    }
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        report(path, "is not a regular file; skipped");
        ::close(fd);
        return -1;
    }
    // The lock is taken before the first byte is read. The callback flushes `waiting`, so that
    // output already written to it need not stay in its buffer during a wait.
    if (wait_for_lock(fd, lock_kind::shared, "garesult", visible_text(path).c_str(), [&] { waiting.flush(); }) != 0) {
        report(path, std::string("cannot lock: ") + std::strerror(errno));
        ::close(fd);
        return -1;
    }
    // The caller owns the descriptor from here on and has to close it; every failure above has
    // closed it already.
    return fd;
}

bool read_trajectories_file(const std::string& path, trajectory_scanner& scanner, const trouble_reporter& report,
                            std::ostream& waiting) {
    const int fd = open_trajectories_file(path, report, waiting);
    if (fd < 0) return false;
    const bool read = read_pieces(fd, [&](std::string_view piece) { scanner.feed(piece); });
    // The report comes before close, which could change errno.
    if (!read) report(path, std::string("cannot read: ") + std::strerror(errno));
    ::close(fd);
    // This runs after a failed read too. By then the handler may have received trajectories from
    // the part that was read, so a caller that wants all or nothing must discard them on false, as
    // recorded_seeds does.
    scanner.finish();
    return read;
}

// The view passed to feed points into a buffer that the next read overwrites, so it holds only
// during the call. True means that the end of the file was reached.
bool read_pieces(int fd, const std::function<void(std::string_view)>& feed) {
    std::vector<char> buffer(kReadPiece);
    for (;;) {
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n == 0) return true;
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            return false;
        }
        feed(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
    }
}

void log_trajectories::take_line(std::string_view line) {
    ++line_number_;
    line = trimmed(line);
    if (line.find(kLimitLine) != std::string_view::npos) {  // prompts may stand before it
        // A new limit line starts afresh and drops an experiment whose outcome was not seen.
        current_ = trajectory{};
        best_.reset();
        open_ = true;
        return;
    }
    if (!open_) return;
    if (const std::size_t within = line.find(kWithin); within != std::string_view::npos) {
        // The search begins at "Within ", so the percentage is the text between the two phrases:
        // "Within 12.5% of goal condition in generation 7" gives the number 12.5 and the
        // generation 7.
        const std::size_t of_goal = line.find(kOfGoal, within);
        if (of_goal == std::string_view::npos) return;
        const std::size_t from = within + kWithin.size();
        const std::string_view number = trimmed(line.substr(from, of_goal - from));
        std::int64_t generation = 0;
        double percent = 0.0;
        if (!whole(trimmed(line.substr(of_goal + kOfGoal.size())), generation) || !whole(number, percent)) return;
        if (generation <= current_.generation) return;  // progress lines count up
        // The generation advances even when the percentage is no improvement, because a miss takes
        // its last generation from here.
        current_.generation = generation;
        if (best_.improves(percent)) {
            // The two lists grow together; trajectory_line relies on their having the same length.
            current_.improvements.push_back({generation, percent});
            current_.printed.emplace_back(number);
        }
        return;
    }
    if (line.substr(0, 2) == "K:") {
        // The console shows the whole text, which the record cuts at 80 characters.
        current_.settings.assign(line.substr(0, line.rfind(" FOM:")));
        return;
    }
    outcome_fields outcome;
    // An outcome counts only after the settings line of its experiment.
    if (current_.settings.empty() || !parse_outcome_text(line, outcome)) return;
    current_.achieved = outcome.achieved;
    std::int64_t reached = 0;
    if (outcome.achieved && whole(outcome.generation_or_limit, reached)) current_.generation = reached;
    else current_.generation += 1;  // the last generation of a miss prints no progress line
    // The number goes up even for an experiment that is left out below, so those after it keep
    // their place in the log.
    current_.experiment = ++experiments_;
    // These are the rules parse_trajectory_line applies, so what is handed on can be written and
    // read back. Progress lines come in rising order, so checking the last improvement covers the
    // earlier ones.
    if (usable_settings(current_.settings) && current_.generation >= 1 &&
        (current_.improvements.empty() || current_.improvements.back().generation < current_.generation))
        handler_.on_trajectory(current_);
    else
        handler_.on_problem(line_number_, "experiment " + std::to_string(experiments_) + " does not fit its records; left out");
    // Everything up to the next limit line is now ignored.
    open_ = false;
}

void log_trajectories::feed(std::string_view bytes) {
    lines_.feed(bytes, [this](std::string_view line, bool) { take_line(line); });
}

void log_trajectories::finish() {
    // Unlike the scanner, a log's last line counts without a line end, so an outcome at the very
    // end still completes its experiment.
    if (lines_.pending()) take_line(lines_.rest());
    lines_.clear();
}

}  // namespace reading
