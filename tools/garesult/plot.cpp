/*
 * Cuts a captured console log into one curve per experiment and shows the curves as a text chart
 * or, through gnuplot, as a PNG image. extract_curves builds the curves, and both drawings then
 * pass each point through plotted_value, so they agree on which points a log scale can show. The
 * text chart computes one extent and hands it to the grid, the labels and the axis, which keeps
 * rows and columns consistent. The image is first written out as a complete script and then fed to
 * a child process whose output lands in a temporary file that is renamed over the target. Nothing
 * is kept between calls, but drawing an image briefly changes the umask and the SIGPIPE handling
 * of the whole process.
 */
#include "garesult/plot.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace garesult {

namespace {

constexpr std::string_view kLimitLine = "Maximum # of generations =";
constexpr std::string_view kWithin = "Within ";
constexpr std::string_view kOfGoal = "% of goal condition in generation ";
// Indexed by the curve's position from 0: the first experiment is drawn as 1, the ninth as 9 and
// the tenth as a. Neither the overlap mark nor the fallback of mark_of is in this list, so they
// cannot be confused with an experiment.
constexpr std::string_view kMarks = "123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr char kOverlapMark = '*';

// Only the space character is cut, not tabs. The result is a view into the caller's text and lives
// no longer than that text.
std::string_view trim_spaces(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

// The number must fill the whole text: from_chars stops at the first character it cannot use, and
// stopping before the end is a refusal. So "40" passes, while "40x", an empty text, a leading plus
// sign and a value too large for T all give nothing.
template <typename T>
std::optional<T> whole_number(std::string_view s) {
    T value{};
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return value;
}

// For "Within 12.5% of goal condition in generation 40" the text between the two phrases gives
// 12.5 and the text after the second gives 40. Anything else in either place, such as a word after
// the generation, makes the line no progress line at all.
std::optional<progress_point> parse_progress_line(std::string_view line) {
    const std::size_t within = line.find(kWithin);
    if (within == std::string_view::npos) return std::nullopt;
    // The search starts at the first phrase, so the second one lies behind it and the length
    // computed for substr cannot go below zero.
    const std::size_t of_goal = line.find(kOfGoal, within);
    if (of_goal == std::string_view::npos) return std::nullopt;
    const std::size_t number = within + kWithin.size();
    const auto percent = whole_number<double>(trim_spaces(line.substr(number, of_goal - number)));
    const auto generation = whole_number<long>(trim_spaces(line.substr(of_goal + kOfGoal.size())));
    if (!percent || !generation) return std::nullopt;
    return progress_point{*generation, *percent};
}

// From the 62nd curve on the marks have run out and the curves share one sign.
char mark_of(std::size_t curve) { return curve < kMarks.size() ? kMarks[curve] : '#'; }

// The format must take exactly one double. "%.17g" gives enough digits to read the same double
// back, which the gnuplot data uses; the default is for people.
std::string format_g(double v, const char* format = "%.6g") {
    char text[64];
    std::snprintf(text, sizeof text, format, v);
    return text;
}

// The ranges the chart has to cover. While `any` is false no point could be plotted and the other
// fields say nothing about the data.
struct extent {
    long first = 0, last = 0;
    double low = 0.0, high = 0.0;  // log10 of the smallest and largest values
    bool any = false;
};

extent extent_of(const std::vector<convergence_curve>& curves) {
    extent e;
    for (const convergence_curve& c : curves)
        for (const progress_point& p : c.points) {
            const std::optional<double> v = plotted_value(p);
            if (!v) continue;
            const double l = std::log10(*v);
            // The first usable point sets all the fields. Starting from the zeros instead would
            // stretch the range: a log with generations 40 to 90 would get an axis from 0.
            if (!e.any) e = {p.generation, p.generation, l, l, true};
            e.first = std::min(e.first, p.generation);
            e.last = std::max(e.last, p.generation);
            e.low = std::min(e.low, l);
            e.high = std::max(e.high, l);
        }
    // Both chart functions divide by high - low, so it must not be zero. A single value of 10% has
    // level 1 and gets the range 0.5 to 1.5, which puts it in the middle of the chart.
    if (e.high - e.low < 1e-9) {  // one level only: give it a decade of room
        e.low -= 0.5;
        e.high += 0.5;
    }
    return e;
}

// Labels the top and bottom rows, and the rows between where a power of ten falls.
std::vector<std::string> axis_labels(const extent& e, int height) {
    std::vector<std::string> labels(static_cast<std::size_t>(height));
    const double span = e.high - e.low;
    // Row 0 is the highest level. With levels from 2 down to -1 and 16 rows, level 1 (10%) falls
    // in row (2 - 1) / 3 * 15 = 5.
    auto row_of = [&](double level) { return std::lround((e.high - level) / span * (height - 1)); };
    auto label = [&](long row, double level) {
        labels[static_cast<std::size_t>(row)] = format_g(std::pow(10.0, level), "%.3g") + "%";
    };
    label(0, e.high);
    label(height - 1, e.low);
    // A power of ten is labelled only when at least one row separates it from the labels at the
    // top and bottom. If two powers round to the same row, the larger one is written last and
    // stays.
    for (double d = std::ceil(e.low); d <= e.high; d += 1.0)
        if (const long row = row_of(d); row >= 2 && row <= height - 3) label(row, d);
    return labels;
}

// Rows from the largest distance down; generations from the first to the last.
std::vector<std::string> plotted_grid(const std::vector<convergence_curve>& curves,
                                      const std::vector<std::size_t>& drawn_as, const extent& e, std::size_t width,
                                      std::size_t height) {
    // The extent must come from these same curves: that keeps both fractions below between 0 and
    // 1, and so every index inside the grid.
    std::vector<std::string> grid(height, std::string(width, ' '));
    const double span = e.high - e.low;
    const auto generations = static_cast<double>(e.last - e.first);
    for (std::size_t c = 0; c < curves.size(); ++c)
        for (const progress_point& p : curves[c].points) {
            const std::optional<double> v = plotted_value(p);
            if (!v) continue;
            // With a single generation there is no range to divide by, and the points go to the
            // first column. Otherwise generation 50 of 1 to 100 on 64 columns lands in column 49 /
            // 99 * 63, rounded to 31.
            const double x = generations == 0 ? 0.0 : static_cast<double>(p.generation - e.first) / generations;
            const double y = (e.high - std::log10(*v)) / span;
            char& cell = grid[static_cast<std::size_t>(std::lround(y * static_cast<double>(height - 1)))]
                             [static_cast<std::size_t>(std::lround(x * static_cast<double>(width - 1)))];
            const char mark = mark_of(drawn_as[c]);
            // Points of one curve, or of a repeat drawn with the same mark, may share a cell
            // without counting as an overlap. Once a cell holds the overlap mark no curve's own
            // mark can replace it.
            cell = (cell == ' ' || cell == mark) ? mark : kOverlapMark;
        }
    return grid;
}

// Needs at least one row, and a label for each row of the grid. The axis below is indented to
// match the width of the label column and its border.
void print_chart(std::ostream& out, const std::vector<std::string>& grid, const std::vector<std::string>& labels,
                 const extent& e) {
    constexpr std::size_t kLabelWidth = 11;
    const std::size_t width = grid.front().size();
    for (std::size_t r = 0; r < grid.size(); ++r)
        out << std::string(kLabelWidth - std::min(kLabelWidth, labels[r].size()), ' ') << labels[r] << " |" << grid[r]
            << '\n';
    out << std::string(kLabelWidth + 1, ' ') << '+' << std::string(width, '-') << '\n';
    const std::string first = std::to_string(e.first), last = std::to_string(e.last);
    std::string axis = first;
    // The gap puts the end of the last generation under the last column: on 64 columns, 1 and 100
    // take four characters and leave 60 spaces. The min keeps the unsigned subtraction from
    // wrapping when the two numbers are wider than the chart.
    if (e.last != e.first) axis += std::string(width - std::min(width, first.size() + last.size()), ' ') + last;
    out << std::string(kLabelWidth + 2, ' ') << axis << "  generation\n";
}

// Exact comparison of the doubles is intended to work here because both sides were parsed from
// text by the same function: equal text gives equal values.
bool same_points(const convergence_curve& a, const convergence_curve& b) {
    return std::equal(a.points.begin(), a.points.end(), b.points.begin(), b.points.end(),
                      [](const progress_point& p, const progress_point& q) {
                          return p.generation == q.generation && p.percent == q.percent;
                      });
}

// Experiments that start in the same hundredth of a second repeat each other: each
// curve is drawn as the first curve it repeats, so repeats do not hide as overlaps.
std::vector<std::size_t> first_of_each_repeat(const std::vector<convergence_curve>& curves) {
    std::vector<std::size_t> first(curves.size());
    for (std::size_t c = 0; c < curves.size(); ++c) {
        // A curve stands for itself until an earlier equal one is found. Curves A, B, A, A give 0,
        // 1, 0, 0: only first occurrences are compared with, so each entry points straight at an
        // original and never at another repeat. Curves without points are left as their own.
        first[c] = c;
        for (std::size_t j = 0; j < c; ++j)
            if (!curves[c].points.empty() && first[j] == j && same_points(curves[c], curves[j])) {
                first[c] = j;
                break;
            }
    }
    return first;
}

// Both indexes count from 0 and are printed from 1. The order of the tests matters: a repeat is
// described by its original alone, and front() and back() may be used only after the empty case
// has returned.
void describe_curve(std::ostream& out, std::size_t index, std::size_t repeated, const convergence_curve& c) {
    out << "  " << mark_of(repeated) << "  experiment " << index + 1 << ": ";
    if (repeated != index) {
        out << "the same as experiment " << repeated + 1 << '\n';
        return;
    }
    if (c.points.empty()) {
        out << "no progress line (it ended in its first generation)\n";
        return;
    }
    // The range is that of the first and last progress lines in log order, and the percentages
    // keep the sign and zero that the chart itself cannot show.
    out << c.points.size() << " progress line" << (c.points.size() == 1 ? "" : "s") << ", generations "
        << c.points.front().generation << ".." << c.points.back().generation << ", "
        << format_g(c.points.front().percent) << "% to " << format_g(c.points.back().percent) << "%\n";
}

// Walks PATH by hand instead of starting the program. The file must be a regular one, because
// directories usually carry the execute permission too.
bool executable_on_path(const char* name) {
    const char* path = std::getenv("PATH");
    if (path == nullptr) return false;
    std::string_view rest = path;
    while (true) {
        const std::size_t colon = rest.find(':');
        const std::string_view dir = rest.substr(0, colon);
        // An empty entry in PATH means the current directory, as it does for the shell:
        // "/usr/bin::/bin" has one in the middle.
        const std::string candidate = std::string(dir.empty() ? "." : dir) + "/" + name;
        struct stat st {};
        if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
            return true;
        // The last entry has no colon after it, so the end is checked only after that entry has
        // been tried. A trailing colon leaves one more, empty entry.
        if (colon == std::string_view::npos) return false;
        rest.remove_prefix(colon + 1);
    }
}

// Adds the text of errno when it is not zero. Callers therefore clear errno when no system call is
// to blame, and keep its value across any clean-up done before calling.
[[noreturn]] void fail(const std::string& what) {
    throw std::runtime_error(what + (errno ? std::string(": ") + std::strerror(errno) : std::string()));
}

// A pipe may accept only part of the data, so the rest is offered again until none is left. An
// interrupted call is repeated; a call that writes nothing counts as failure, which keeps the loop
// from running forever.
bool write_all(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Runs gnuplot with the script on its standard input and its standard output in `out_fd`.
bool run_gnuplot(const std::string& script, int out_fd) {
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0) return false;
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(pipe_fds[0]);
        ::close(pipe_fds[1]);
        return false;
    }
    // The child closes its copy of the pipe's write end too: as long as any copy is open, gnuplot
    // would never see the end of its script. If exec fails, _exit leaves without flushing output
    // buffers copied from the parent, and its status 127 makes the run count as failed.
    if (child == 0) {
        ::dup2(pipe_fds[0], STDIN_FILENO);
        ::dup2(out_fd, STDOUT_FILENO);
        ::close(pipe_fds[0]);
        ::close(pipe_fds[1]);
        ::close(out_fd);
        ::execlp("gnuplot", "gnuplot", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(pipe_fds[0]);
    // Ignoring the signal turns an early stop into a failed write instead of the death of this
    // process. It is done after the fork because an ignored signal stays ignored across exec, and
    // gnuplot would inherit that.
    void (*previous)(int) = std::signal(SIGPIPE, SIG_IGN);  // gnuplot may stop reading early
    const bool written = write_all(pipe_fds[1], script);
    ::close(pipe_fds[1]);
    std::signal(SIGPIPE, previous);
    // The write end has to be closed before this wait: gnuplot reads until the end of its input,
    // and the two processes would otherwise wait for each other.
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // A status of 0 is not enough by itself: if part of the script was never taken, the image may
    // lack curves.
    return written && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

// The log is consumed from the front one line at a time, and a last line without a newline is
// still read.
std::vector<convergence_curve> extract_curves(std::string_view log) {
    std::vector<convergence_curve> curves;
    while (!log.empty()) {
        const std::size_t end = log.find('\n');
        std::string_view line = log.substr(0, end);
        log.remove_prefix(end == std::string_view::npos ? log.size() : end + 1);
        // Logs with CRLF line ends would otherwise leave a carriage return behind the generation,
        // and whole_number would refuse it.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

        if (line.find(kLimitLine) != std::string_view::npos) {
            // The curve is added even if no progress line follows, so positions in the result
            // match the order of the experiments in the log and the numbers shown to the user.
            curves.emplace_back();
        } else if (const std::optional<progress_point> p = parse_progress_line(line)) {
            if (curves.empty()) curves.emplace_back();
            curves.back().points.push_back(*p);
        }
    }
    return curves;
}

// The sign is dropped, so -3.2 is plotted at 3.2. The comparison is written as a negation so that
// NaN is refused along with zero; callers take the logarithm without further checks.
std::optional<double> plotted_value(const progress_point& p) {
    const double v = std::fabs(p.percent);
    if (!(v > 0.0) || !std::isfinite(v)) return std::nullopt;
    return v;
}

// Width and height must be at least 1, since the grid code works with width - 1 and height - 1.
// The list of experiments is printed even when there is no chart above it.
void draw_text_chart(std::ostream& out, const std::vector<convergence_curve>& curves, int width, int height) {
    const extent e = extent_of(curves);
    const std::vector<std::size_t> drawn_as = first_of_each_repeat(curves);
    out << "Distance to the goal (% of the goal, log scale) per generation\n";
    if (e.any) {
        const auto w = static_cast<std::size_t>(width), h = static_cast<std::size_t>(height);
        print_chart(out, plotted_grid(curves, drawn_as, e, w, h), axis_labels(e, height), e);
    } else {
        out << "  (no progress line with a distance above 0)\n";
    }
    for (std::size_t c = 0; c < curves.size(); ++c) describe_curve(out, c, drawn_as[c], curves[c]);
    if (curves.size() > 1) out << "  " << kOverlapMark << "  more than one experiment\n";
}

// Data blocks go into the script as they are built, while the plot command is collected apart and
// added last, because gnuplot must have read a block before a command can use it. Repeated
// experiments are each drawn here under their own title.
std::string gnuplot_script(const std::vector<convergence_curve>& curves) {
    std::string script =
        "set terminal png size 960,600\n"
        "set title 'Distance to the goal per generation'\n"
        "set xlabel 'generation'\n"
        "set ylabel 'distance to the goal (% of the goal)'\n"
        "set logscale y\n"
        "set grid\n"
        "set key outside right\n";
    std::string plot;
    for (std::size_t c = 0; c < curves.size(); ++c) {
        std::string data;
        for (const progress_point& p : curves[c].points)
            if (const std::optional<double> v = plotted_value(p))
                data += std::to_string(p.generation) + " " + format_g(*v, "%.17g") + "\n";
        // An experiment without a usable point gets no block, but the others keep their numbers:
        // with the second of three empty, the command plots $experiment1 and $experiment3.
        if (data.empty()) continue;
        const std::string block = "$experiment" + std::to_string(c + 1);
        script += block + " << EOD\n" + data + "EOD\n";
        plot += (plot.empty() ? "plot " : ", ") + block + " with linespoints title 'experiment " +
                std::to_string(c + 1) + "'";
    }
    // A plot command without curves would be an error in gnuplot, so the caller gets an exception
    // first.
    if (plot.empty()) throw std::runtime_error("no progress line with a distance above 0 to plot");
    return script + plot + "\n";
}

bool gnuplot_available() { return executable_on_path("gnuplot"); }

void write_png(const std::vector<convergence_curve>& curves, const std::string& path) {
    // Built before the temporary file exists, so having nothing to plot throws without leaving a
    // file behind.
    const std::string script = gnuplot_script(curves);
    // gnuplot writes to a temporary file beside the target, so a failed run leaves the
    // target as it was and the file name never enters the script.
    std::string temporary = path + ".XXXXXX";
    errno = 0;
    // mkstemp replaces the six X characters in place, so from here on `temporary` holds the real
    // name. Being in the target's directory keeps the later rename within one file system.
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) fail("cannot create a file beside " + path);
    // mkstemp creates the file readable by its owner alone. The umask can be read only by setting
    // it, so it is set and put back, and the file gets the usual permissions: a umask of 022 gives
    // 0644. Another thread creating a file in between would see the umask of 0.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    const bool drawn = run_gnuplot(script, fd);
    // Some file systems report a failed write only at close, so its result counts as much as
    // gnuplot's own.
    const bool closed = ::close(fd) == 0;
    struct stat st {};
    // An empty file counts as failure even when gnuplot reports success.
    if (!drawn || !closed || ::stat(temporary.c_str(), &st) != 0 || st.st_size == 0) {
        ::unlink(temporary.c_str());
        // Cleared because whatever errno holds here need not be the reason that gnuplot failed.
        errno = 0;
        fail("gnuplot could not draw " + path);
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        // unlink may change errno, and the message has to give the reason for the failed rename.
        const int saved = errno;
        ::unlink(temporary.c_str());
        errno = saved;
        fail("cannot write " + path);
    }
}

}  // namespace garesult
