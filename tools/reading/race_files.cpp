/*
 * Writes and reads back the two tab-separated text files of a race, its rules and its table of
 * rounds. The writers build text and the parsers take it apart with the same header constants and
 * state names, so a change of form has to be made on both sides. Parsing is strict: lines_of and
 * fields_of split the text into views, whole_number and its neighbours check the fields, and the
 * first fault ends the parse with a reason in `why`. read_race_file fetches the bytes from the
 * folder and leaves their meaning to the parsers.
 */
#include "reading/race_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>

namespace reading {

namespace {

const std::string kRulesHeader = "name\tvalue";
const std::string kTableHeader = "round\tsetting\truns\tstate";

// A whole number as gasweep writes it: decimal digits, no sign, no leading zero.
std::optional<std::uint64_t> whole_number(std::string_view text) {
    // 18 digits stay below 10^18, so the sum cannot overflow 64 bits. "0" passes, "007" does not,
    // which leaves one spelling for each number.
    if (text.empty() || text.size() > 18 || (text.size() > 1 && text[0] == '0')) return std::nullopt;
    std::uint64_t v = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return v;
}

// The lines of a text whose every line ends in LF; none when the last one does not.
std::optional<std::vector<std::string_view>> lines_of(std::string_view text) {
    // The views point into the caller's text and must not outlive it. An empty text gives an empty
    // list, not a failure, so callers test for the header themselves.
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        // Text after the last LF is a line cut short, as an unfinished write leaves it, and spoils
        // the whole text.
        if (end == std::string_view::npos) return std::nullopt;
        lines.push_back(text.substr(0, end));
        text.remove_prefix(end + 1);
    }
    return lines;
}

// The tab-separated fields of a line.
std::vector<std::string_view> fields_of(std::string_view line) {
    std::vector<std::string_view> fields;
    for (;;) {
        const std::size_t tab = line.find('\t');
        // Without a tab, npos takes the rest of the line, so there is at least one field; "a<TAB>"
        // gives "a" and an empty one.
        fields.push_back(line.substr(0, tab));
        if (tab == std::string_view::npos) return fields;
        line.remove_prefix(tab + 1);
    }
}

bool printable_text(std::string_view text) {
    if (text.empty()) return false;
    for (const char c : text)
        if (c < 0x20 || c > 0x7e) return false;
    return true;
}

std::optional<race_state> state_named(std::string_view name) {
    // Goes through race_state_name, so the names are spelled in one place; a new state must be
    // added to this list as well to be read back.
    for (const race_state s : {race_state::racing, race_state::out, race_state::left})
        if (race_state_name(s) == name) return s;
    return std::nullopt;
}

}  // namespace

std::string_view race_state_name(race_state s) {
    switch (s) {
        case race_state::racing: return "racing";
        case race_state::out: return "out";
        case race_state::left: return "left";
    }
    // Reached only by a value outside the enumeration.
    return "racing";
}

std::optional<double> parse_within(std::string_view text) {
    if (text.empty() || text.size() > 40) return std::nullopt;
    // The characters are checked first because from_chars would also take a minus sign, "inf" or
    // "nan". "1.05" passes this check; "1e3", "+2" and "." do not.
    std::size_t points = 0, digits = 0;
    for (const char c : text) {
        if (c == '.') ++points;
        else if (c >= '0' && c <= '9') ++digits;
        else return std::nullopt;
    }
    if (points > 1 || digits == 0) return std::nullopt;
    double v = 0.0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v, std::chars_format::fixed);
    // The whole text must have been used, and exactly 1 is refused: "1.0" gives none, "1.01" gives
    // 1.01.
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(v) || !(v > 1.0)) return std::nullopt;
    return v;
}

std::string race_rules_text(const race_rules& r) {
    // The order of the lines is fixed, since parse_race_rules expects each name at its place; it
    // also refuses a number of 0, so the four must be set before writing.
    std::string text = kRulesHeader + "\nmax-runs\t" + std::to_string(r.max_runs) + "\nround-runs\t" +
                       std::to_string(r.round_runs) + "\nleast-runs\t" + std::to_string(r.least_runs) +
                       "\njob-runs\t" + std::to_string(r.job_runs) + "\n";
    // Written as typed, not as a converted number, so reading the file back gives the same
    // characters.
    if (r.within) text += "within\t" + *r.within + "\n";
    return text;
}

std::optional<race_rules> parse_race_rules(std::string_view text, std::string& why) {
    const std::optional<std::vector<std::string_view>> lines = lines_of(text);
    if (!lines) {
        why = "its last line does not end";
        return std::nullopt;
    }
    // The header and four numbers make 5 lines; the sixth, within, is optional.
    if (lines->size() < 5 || lines->size() > 6 || (*lines)[0] != kRulesHeader) {
        why = "it is not a header line and the lines max-runs, round-runs, least-runs, job-runs and within";
        return std::nullopt;
    }
    race_rules r;
    // Pairs each name with the member it fills, in the order of the lines in the file.
    const std::pair<const char*, std::uint64_t*> numbers[] = {
        {"max-runs", &r.max_runs}, {"round-runs", &r.round_runs}, {"least-runs", &r.least_runs}, {"job-runs", &r.job_runs}};
    for (std::size_t i = 0; i < 4; ++i) {
        const std::vector<std::string_view> f = fields_of((*lines)[i + 1]);
        // A wrong name, a wrong number of fields and a malformed number all end as an empty value,
        // so one message serves them. Entry i stands on line i + 2, after the header.
        const std::optional<std::uint64_t> v = f.size() == 2 && f[0] == numbers[i].first ? whole_number(f[1]) : std::nullopt;
        if (!v || *v == 0) {
            why = "line " + std::to_string(i + 2) + " is not " + numbers[i].first + " and a whole number above 0";
            return std::nullopt;
        }
        *numbers[i].second = *v;
    }
    if (lines->size() == 6) {
        const std::vector<std::string_view> f = fields_of((*lines)[5]);
        if (f.size() != 2 || f[0] != "within" || !parse_within(f[1])) {
            why = "line 6 is not within and a ratio above 1";
            return std::nullopt;
        }
        // Copied, because the view would dangle once the caller's text is gone.
        r.within = std::string(f[1]);
    }
    return r;
}

std::string race_table_header() { return kTableHeader + "\n"; }

std::string race_row_line(const race_row& row) {
    // The setting goes in unescaped, so it must be printable ASCII without tabs for
    // parse_race_table to take the row.
    return std::to_string(row.round) + "\t" + row.setting + "\t" + std::to_string(row.runs) + "\t" +
           std::string(race_state_name(row.state)) + "\n";
}

std::optional<std::vector<race_row>> parse_race_table(std::string_view text, std::string& why) {
    const std::optional<std::vector<std::string_view>> lines = lines_of(text);
    if (!lines) {
        why = "its last line does not end";
        return std::nullopt;
    }
    // An empty text has no lines, so this test must come before the look at the first one.
    if (lines->empty() || (*lines)[0] != kTableHeader) {
        why = "line 1 is not the header round, setting, runs, state";
        return std::nullopt;
    }
    std::vector<race_row> rows;
    for (std::size_t i = 1; i < lines->size(); ++i) {
        const std::string where = "line " + std::to_string(i + 1);
        const std::vector<std::string_view> f = fields_of((*lines)[i]);
        if (f.size() != 4) {
            why = where + " does not hold four fields";
            return std::nullopt;
        }
        race_row row;
        const std::optional<std::uint64_t> round = whole_number(f[0]), runs = whole_number(f[2]);
        const std::optional<race_state> state = state_named(f[3]);
        // Runs may be 0 here, a round may not.
        if (!round || *round == 0 || !printable_text(f[1]) || !runs || !state) {
            why = where + " is not a round, a setting, its runs and its state (racing, out or left)";
            return std::nullopt;
        }
        // 0 stands for "no row yet", which makes 1 the only round the first row can have. Rounds
        // 1, 1, 2 pass; 1 followed by 3 is refused, and so is a return from 2 to 1.
        const std::uint64_t last = rows.empty() ? 0 : rows.back().round;
        if (*round != last && *round != last + 1) {
            why = where + " is of round " + std::to_string(*round) +
                  (last == 0 ? std::string(", not the first") : " after round " + std::to_string(last));
            return std::nullopt;
        }
        row.round = *round;
        row.setting = std::string(f[1]);
        row.runs = *runs;
        row.state = *state;
        rows.push_back(std::move(row));
    }
    // A header alone gives an empty list, which is a valid table of a race without a finished
    // round.
    return rows;
}

std::optional<std::string> read_race_file(const std::string& folder, const char* name, std::string& why,
                                          std::size_t most) {
    // A symbolic link to the folder itself is followed; the refusal of links applies to the file's
    // name in it.
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) {
        why = std::string("cannot open the folder: ") + std::strerror(errno);
        return std::nullopt;
    }
    const int fd = ::openat(dir, name, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    // Saved at once, since the close that follows may change errno.
    const int error = errno;
    ::close(dir);
    if (fd < 0) {
        // A missing file leaves `why` as it was, so the caller must pass it in empty to tell
        // missing from refused.
        if (error != ENOENT) why = error == ELOOP ? "is a symbolic link" : std::string("cannot open: ") + std::strerror(error);
        return std::nullopt;
    }
    struct stat st {};
    std::optional<std::string> bytes;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        why = "is not a regular file";
    } else if (static_cast<std::uint64_t>(st.st_size) > most) {
        why = "is larger than a race writes";
    } else {
        // The size from fstat bounds the read: bytes added later are not read, and a file that has
        // shrunk ends the loop early.
        std::string text(static_cast<std::size_t>(st.st_size), '\0');
        std::size_t got = 0;
        int failed = 0;
        while (got < text.size()) {
            const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) failed = errno;
            // Stops at the end of the file or on an error; `failed` tells the two apart
            // afterwards.
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
        // An error drops what was already read, so a part of the file is not passed off as the
        // whole.
        if (failed != 0) why = std::string("cannot be read: ") + std::strerror(failed);
        else bytes = text.substr(0, got);
    }
    ::close(fd);
    return bytes;
}

}  // namespace reading
