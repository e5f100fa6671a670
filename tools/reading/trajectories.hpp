#pragma once
// Trajectories files (the format is in records/trajectory_format.hpp): reading them line
// by line in pieces of constant size, finding them among the arguments, writing their
// lines, and making them from captured console logs.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "reading/results_file.hpp"
#include "reading/visible.hpp"
#include "records/trajectory_format.hpp"

namespace reading {

inline constexpr const char* kTrajectoriesName = "trajectories.tsv";

struct improvement {
    std::int64_t generation = 0;
    double percent = 0.0;  // as printed: a negative goal gives negative ones
};

struct trajectory {
    long long experiment = 0;
    std::string settings;
    bool achieved = false;
    std::int64_t generation = 0;  // the last one evaluated
    std::vector<improvement> improvements;
    std::vector<std::string> printed;  // the percentages' texts, as written (parallel to improvements)
    // Where it came from, in a file of version 2: the seed it started from, and the
    // program that ran it ("gademo VERSION"). None and empty in version 1 and from a log.
    std::optional<std::uint32_t> seed;
    std::string program;
};

// The fields of a trajectory's settings (a parameter text without its FOM); false when
// they do not parse or lack the capacity or the error level.
bool settings_fields(std::string_view settings, parameter_fields& fields);

// The two header lines of a version (1 or 2), each ending in LF. Version 1 holds no
// seeds: the form of trajectories made from a console log.
std::string trajectory_header(int version = 1);
// One line, ending in LF: the five columns of version 1, and the seed and the program
// after them when the trajectory has a seed.
std::string trajectory_line(const trajectory& t);
// Reads one line (without its LF) of a file of the version; returns the reason when it
// is not one.
std::string parse_trajectory_line(std::string_view line, trajectory& t, int version = 1);

// Splits bytes fed in pieces of any size into lines ending in LF, keeping at most the
// first `longest` bytes of a line (and saying whether it was longer).
class line_splitter {
public:
    explicit line_splitter(std::size_t longest) : longest_(longest) {}
    template <typename OnLine>  // on_line(std::string_view line, bool overlong)
    void feed(std::string_view bytes, OnLine on_line) {
        while (!bytes.empty()) {
            const std::size_t end = bytes.find('\n');
            const std::string_view piece = bytes.substr(0, end);
            const std::size_t room = longest_ - std::min(longest_, line_.size());
            line_.append(piece.substr(0, room));
            overlong_ = overlong_ || piece.size() > room;
            if (end == std::string_view::npos) return;
            bytes.remove_prefix(end + 1);
            on_line(std::string_view(line_), overlong_);
            line_.clear();
            overlong_ = false;
        }
    }
    // Whether a line without its LF is pending; clear() forgets it.
    bool pending() const { return !line_.empty() || overlong_; }
    std::string_view rest() const { return line_; }
    void clear() {
        line_.clear();
        overlong_ = false;
    }

private:
    std::size_t longest_;
    std::string line_;
    bool overlong_ = false;
};

// Reads a descriptor to its end in pieces of constant size, handing each to `feed`;
// false with errno set when a read fails.
bool read_pieces(int fd, const std::function<void(std::string_view)>& feed);

class trajectory_handler {
public:
    virtual ~trajectory_handler() = default;
    virtual void on_trajectory(const trajectory& t) = 0;
    virtual void on_problem(long long line, const std::string& message) = 0;
};

// Splits a file's bytes, fed in pieces of any size, into lines: the two header lines
// first, of version 1 or 2 (a file of another format or version gives one problem and
// nothing else), then one trajectory per line. A malformed line, one longer than
// kLongestLine, and a last line without its LF (a write cut short) are reported and
// skipped.
class trajectory_scanner {
public:
    static constexpr std::size_t kLongestLine = std::size_t{16} << 20;
    explicit trajectory_scanner(trajectory_handler& handler) : handler_(handler) {}
    void feed(std::string_view bytes);
    void finish();

private:
    void take_line(std::string_view line, bool overlong);
    trajectory_handler& handler_;
    line_splitter lines_{kLongestLine};
    bool rejected_ = false;
    int version_ = 0;       // of the file, once its first line is read
    long long number_ = 0;  // of the line being read, from 1
    trajectory current_;
};

// The trajectories files named by the arguments: a file as it is, a directory searched
// recursively for files named trajectories.tsv (symbolic links followed only when named),
// none taken twice. With no argument, the current directory's trajectories.tsv. A
// directory without any is reported.
std::vector<std::string> find_trajectory_files(const std::vector<std::string>& arguments,
                                               const trouble_reporter& report);

// Opens a trajectories file to read: a regular file (opened without blocking on a FIFO),
// under a shared lock waited for with a word to `waiting`; -1 after reporting why not.
int open_trajectories_file(const std::string& path, const trouble_reporter& report, std::ostream& waiting);
// Reads one file through the scanner (a regular file, under a shared lock); false after
// reporting why when it cannot be read.
bool read_trajectories_file(const std::string& path, trajectory_scanner& scanner, const trouble_reporter& report,
                            std::ostream& waiting);

// Makes the trajectories of a console log (gademo's output as captured, --keep-logs'
// console.log): an experiment is complete with its outcome record's echo; its number is
// its place in the log, from 1. Its improvements follow the same rule as gademo's.
class log_trajectories {
public:
    explicit log_trajectories(trajectory_handler& handler) : handler_(handler) {}
    void feed(std::string_view bytes);
    void finish();

private:
    void take_line(std::string_view line);
    trajectory_handler& handler_;
    line_splitter lines_{std::size_t{1} << 16};  // a longer line is read by its start
    long long line_number_ = 0, experiments_ = 0;
    trajectory current_;
    bool open_ = false;
    trajectory_best best_;
};

}  // namespace reading
