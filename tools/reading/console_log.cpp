/*
 * Turns a console log, given in pieces of any size, into one convergence curve per limit line.
 * feed joins the pieces into lines, take_line opens a curve or adds a point to the open one, and
 * close_curve replaces a curve equal to an earlier one by a reference to it. finish has to come
 * last: it takes in an unfinished line and closes the last curve before handing the curves over.
 */
#include "reading/console_log.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>

namespace reading {

namespace {

constexpr std::string_view kLimitLine = "Maximum # of generations =";
constexpr std::string_view kWithin = "Within ";
constexpr std::string_view kOfGoal = "% of goal condition in generation ";
constexpr std::size_t kLongestLine = 1 << 16;

std::string_view trim_spaces(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

template <typename T>
std::optional<T> whole_number(std::string_view s) {
    T value{};
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    // The number has to fill the whole text: "12" passes, "12x" and an empty text do not.
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return value;
}

std::optional<progress_point> parse_progress_line(std::string_view line) {
    const std::size_t within = line.find(kWithin);
    if (within == std::string_view::npos) return std::nullopt;
    const std::size_t of_goal = line.find(kOfGoal, within);
    if (of_goal == std::string_view::npos) return std::nullopt;
    const std::size_t number = within + kWithin.size();
    const auto percent = whole_number<double>(trim_spaces(line.substr(number, of_goal - number)));
    const auto generation = whole_number<std::int64_t>(trim_spaces(line.substr(of_goal + kOfGoal.size())));
    // from_chars also reads "nan" as a double, hence the extra test. "Within 5% of goal condition
    // in generation 120" gives generation 120, percent 5.
    if (!percent || !generation || std::isnan(*percent)) return std::nullopt;
    return progress_point{*generation, *percent};
}

bool same_points(const convergence_curve& a, const convergence_curve& b) {
    return std::equal(a.points.begin(), a.points.end(), b.points.begin(), b.points.end(),
                      [](const progress_point& p, const progress_point& q) {
                          // Compares bits, as hash_points does: 0.0 and -0.0 count as different in
                          // both.
                          return p.generation == q.generation &&
                                 std::memcmp(&p.percent, &q.percent, sizeof(double)) == 0;
                      });
}

std::uint64_t hash_points(const std::vector<progress_point>& points) {
    std::uint64_t h = 0xcbf29ce484222325ULL;
    auto mix = [&](std::uint64_t v) {
        for (int i = 0; i < 8; ++i) {
            h ^= (v >> (8 * i)) & 0xFF;
            h *= 0x100000001b3ULL;
        }
    };
    for (const progress_point& p : points) {
        std::uint64_t bits = 0;
        std::memcpy(&bits, &p.percent, sizeof bits);
        mix(static_cast<std::uint64_t>(p.generation));
        mix(bits);
    }
    return h;
}

}  // namespace

void log_reader::close_curve() {
    if (!open_) return;
    open_ = false;
    const std::size_t index = curves_.size() - 1;
    convergence_curve& c = curves_.back();
    if (c.points.empty()) return;
    // The hash only narrows the search; same_points decides. A duplicate is never added as a
    // candidate, so same_as points to a curve that still has its points: of three equal curves 0,
    // 1 and 2, both 1 and 2 refer to 0.
    std::vector<std::size_t>& candidates = by_hash_[hash_points(c.points)];
    for (const std::size_t j : candidates)
        if (same_points(curves_[j], c)) {
            c.same_as = j;
            c.points.clear();
            c.points.shrink_to_fit();
            return;
        }
    candidates.push_back(index);
}

void log_reader::take_line(std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.find(kLimitLine) != std::string_view::npos) {
        // Has to come before the new curve is added, as close_curve works on the last one.
        close_curve();
        curves_.emplace_back();
        open_ = true;
    } else if (const std::optional<progress_point> p = parse_progress_line(line)) {
        if (curves_.empty()) {
            curves_.emplace_back();
            open_ = true;
        }
        if (!open_) {  // progress after a closed curve cannot happen without a limit line
            curves_.emplace_back();
            open_ = true;
        }
        curves_.back().points.push_back(*p);
    }
}

void log_reader::feed(std::string_view bytes) {
    while (!bytes.empty()) {
        const std::size_t end = bytes.find('\n');
        const std::string_view piece = bytes.substr(0, end);
        if (!line_overlong_) {
            // line_ never grows past kLongestLine, so this cannot wrap below zero. With 65,530
            // bytes held, 6 more fit; the rest of the line is dropped and its beginning is still
            // parsed.
            const std::size_t room = kLongestLine - line_.size();
            line_.append(piece.substr(0, room));
            if (piece.size() > room) line_overlong_ = true;
        }
        // Without a newline the piece stays in line_, and the next call goes on with the same
        // line.
        if (end == std::string_view::npos) return;
        take_line(line_);
        line_.clear();
        line_overlong_ = false;
        bytes.remove_prefix(end + 1);
    }
}

std::vector<convergence_curve> log_reader::finish() {
    if (!line_.empty()) take_line(line_);
    line_.clear();
    close_curve();
    by_hash_.clear();
    return std::move(curves_);
}

std::vector<convergence_curve> extract_curves(std::string_view log) {
    log_reader reader;
    reader.feed(log);
    return reader.finish();
}

}  // namespace reading
