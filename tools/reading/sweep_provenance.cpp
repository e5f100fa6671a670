/*
 * Gathers what a sweep folder says about its own making, and formats the lines of commands.tsv.
 * sweep_folder_of finds the folder from the path of a file in one of its jobs, and
 * read_sweep_provenance then fills one record from the folder's tables and from the first
 * trajectory of some jobs. The tables go through read_start and tab_lines, which drop a line
 * without its end, and lines with an unexpected number of fields are passed over, so damage leaves
 * gaps in the record and does not stop the reading.
 */
#include "reading/sweep_provenance.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <ctime>
#include <set>
#include <string_view>

#include "reading/job_results.hpp"
#include "reading/trajectories.hpp"

namespace reading {

namespace {

constexpr std::string_view kCommandsHeader = "date\tgasweep\tgademo\tcommand";
// settings.tsv holds one line per job, hence a far higher bound than for the other tables.
constexpr std::size_t kMostSettingsBytes = std::size_t{64} << 20;
constexpr std::size_t kMostSmallFileBytes = std::size_t{1} << 20;

// The first `most` bytes of a regular file (opened without blocking); none when it is
// missing or not one.
std::optional<std::string> read_start(const std::string& path, std::size_t most) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    // A longer file is cut at `most`, perhaps inside a line; tab_lines and first_program take
    // nothing that lacks its LF, so the cut piece is not mistaken for a whole line.
    std::string text(std::min<std::size_t>(most, static_cast<std::size_t>(st.st_size)), '\0');
    std::size_t got = 0;
    while (got < text.size()) {
        const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    text.resize(got);
    return text;
}

// The whole lines of a text (the last one without its LF left out), split at tabs.
std::vector<std::vector<std::string_view>> tab_lines(std::string_view text) {
    // The fields are views into the caller's text, which must outlive them. An empty line gives
    // one empty field, and two tabs in a row give an empty field between them, so the size of a
    // line is its number of tabs plus one.
    std::vector<std::vector<std::string_view>> lines;
    while (true) {
        const std::size_t end = text.find('\n');
        if (end == std::string_view::npos) break;
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end + 1);
        std::vector<std::string_view> fields;
        while (true) {
            const std::size_t tab = line.find('\t');
            fields.push_back(line.substr(0, tab));
            if (tab == std::string_view::npos) break;
            line.remove_prefix(tab + 1);
        }
        lines.push_back(std::move(fields));
    }
    return lines;
}

template <typename Number>
std::optional<Number> whole_number(std::string_view text) {
    Number n = 0;
    // from_chars takes no leading space or plus sign and reports overflow as an error; the check
    // of `end` rejects trailing text such as "12x".
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return n;
}

std::string one_field(std::string_view text) {
    std::string field(text);
    for (char& c : field)
        if (c == '\t' || c == '\n' || c == '\r') c = ' ';
    return field;
}

void add_once(std::vector<std::string>& list, const std::string& value) {
    if (!value.empty() && std::find(list.begin(), list.end(), value) == list.end()) list.push_back(value);
}

bool is_job_name(std::string_view name) {
    return name.size() >= 4 && std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The program named by the first line of a trajectories file of version 2.
std::string first_program(const std::string& path) {
    const std::optional<std::string> text = read_start(path, kMostSmallFileBytes);
    if (!text) return {};
    const std::string header = trajectory_header(2);
    // compare gives a nonzero result for a text shorter than the header, so a short file ends here
    // as well.
    if (text->compare(0, header.size(), header) != 0) return {};
    const std::string_view rest = std::string_view(*text).substr(header.size());
    const std::size_t end = rest.find('\n');
    if (end == std::string_view::npos) return {};
    trajectory t;
    // The parser returns the reason of a failure, so an empty string means that the line was good.
    if (!parse_trajectory_line(rest.substr(0, end), t, 2).empty()) return {};
    return t.program;
}

}  // namespace

std::string commands_header() { return std::string(kCommandsHeader) + "\n"; }

std::string commands_line(const recorded_command& c) {
    return one_field(c.date) + "\t" + one_field(c.gasweep) + "\t" + one_field(c.gademo) + "\t" + one_field(c.command) +
           "\n";
}

std::string sweep_folder_of(const std::string& path) {
    // FOLDER/jobs/NNNN/FILE, or jobs/NNNN/FILE in the folder itself.
    std::vector<std::string_view> parts;
    std::string_view rest = path;
    while (true) {
        const std::size_t slash = rest.find('/');
        parts.push_back(rest.substr(0, slash));
        if (slash == std::string_view::npos) break;
        rest.remove_prefix(slash + 1);
    }
    const std::size_t n = parts.size();
    if (n < 3 || parts[n - 3] != kJobsFolder || !is_job_name(parts[n - 2])) return {};
    // The parts are views into path, so the distance between the pointers is the offset of the
    // jobs part, and one less drops the slash before it. For a/sw/jobs/0003/r.txt the offset is 5
    // and the folder is the first 4 characters, a/sw. For /jobs/0003/r.txt nothing is left, and
    // the next line makes that the root.
    std::string folder = n == 3 ? "." : path.substr(0, static_cast<std::size_t>(parts[n - 3].data() - path.data()) - 1);
    if (folder.empty()) folder = "/";
    struct stat st {};
    const std::string settings = (folder == "/" ? folder : folder + "/") + "settings.tsv";
    if (::stat(settings.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
    return folder;
}

sweep_provenance read_sweep_provenance(const std::string& folder) {
    sweep_provenance p;
    p.folder = folder;
    const std::string at = folder == "/" ? folder : folder + "/";
    if (const std::optional<std::string> text = read_start(at + "sweep.tsv", kMostSmallFileBytes))
        for (const std::vector<std::string_view>& line : tab_lines(*text)) {
            if (line.size() != 2) continue;
            // A key that stands twice takes its last line, even when that value does not parse and
            // leaves the number unknown.
            if (line[0] == "seed") p.seed = whole_number<std::uint32_t>(line[1]);
            if (line[0] == "experiments") p.experiments = whole_number<std::uint64_t>(line[1]);
        }
    std::vector<std::string> job_names;
    if (const std::optional<std::string> text = read_start(at + "settings.tsv", kMostSettingsBytes)) {
        const std::vector<std::vector<std::string_view>> lines = tab_lines(*text);
        // These sets hold views into *text and so must stay within this block; what goes into p
        // and job_names is copied.
        std::array<std::set<std::string_view>, 7> seen;
        for (std::size_t i = 1; i < lines.size(); ++i) {
            // A job's line is its name followed by the seven grid values, so value v stands in
            // field v + 1.
            if (lines[i].size() != 8) continue;
            ++p.jobs;
            if (job_names.size() < kJobsLookedIn) job_names.emplace_back(lines[i][0]);
            for (std::size_t v = 0; v < 7; ++v)
                if (seen[v].insert(lines[i][v + 1]).second) p.grid[v].emplace_back(lines[i][v + 1]);
        }
    }
    if (const std::optional<std::string> text = read_start(at + kCommandsName, kMostSmallFileBytes)) {
        const std::vector<std::vector<std::string_view>> lines = tab_lines(*text);
        for (std::size_t i = 1; i < lines.size(); ++i) {
            if (lines[i].size() != 4) continue;
            p.commands.push_back({std::string(lines[i][0]), std::string(lines[i][1]), std::string(lines[i][2]),
                                  std::string(lines[i][3])});
        }
    }
    // A job without a usable version 2 trajectory gives an empty name, which add_once leaves out.
    for (const std::string& job : job_names)
        add_once(p.gademo, first_program(at + kJobsFolder + "/" + job + "/" + kTrajectoriesName));
    return p;
}

std::vector<std::size_t> files_per_input(const std::vector<std::string>& arguments,
                                         const std::vector<std::string>& files) {
    std::vector<std::size_t> counts(arguments.size(), 0);
    for (const std::string& file : files)
        for (std::size_t a = 0; a < arguments.size(); ++a) {
            const std::string& root = arguments[a];
            // The character after the root must be a slash, unless the root ends in one: for the
            // root out, out/a lies below it and outer/a does not.
            const bool below = file.size() > root.size() && file.compare(0, root.size(), root) == 0 &&
                               (root.back() == '/' || file[root.size()] == '/');
            if (file == root || below) {
                ++counts[a];
                // Stopping at the first match keeps a file from being counted twice when the
                // arguments overlap.
                break;
            }
        }
    return counts;
}

std::string date_now() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    ::gmtime_r(&now, &utc);
    // The text takes 20 characters and its final NUL for a year of four digits.
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

}  // namespace reading
