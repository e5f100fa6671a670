/*
 * Takes the captured console output of a run apart so that tests can check it. The strict path is
 * experiments_of: it checks the line ends, splits the text at CR LF and consumes the lines in
 * order, using parse_progress_line to find where the progress lines stop. It reports what is out
 * of shape as test failures, so it belongs inside a running test. experiment_slices works on the
 * raw text instead and checks nothing, which suits comparing experiments byte for byte.
 */
#include "e2e/run_output.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <sstream>


// The first pattern isolates the field and the second checks it as a number, Inf or NaN. "
// 5.00000" fills eight places and passes, "123.45678" passes as a wider number, but "  5.00000" is
// nine wide with padding and is refused. A generation too large for int makes std::stoi throw.
std::optional<progress_line> parse_progress_line(const std::string& line) {
    static const std::regex shape("Within (.{8,})% of goal condition in generation ([1-9][0-9]*)");
    static const std::regex field(" *(-?[0-9]+\\.[0-9]{5}|-?Inf|NaN)");
    std::smatch m;
    if (!std::regex_match(line, m, shape)) return std::nullopt;
    const std::string percentage = m[1];
    if (!std::regex_match(percentage, field)) return std::nullopt;
    if (percentage.size() > 8 && percentage.front() == ' ') return std::nullopt;  // padding only up to 8
    return progress_line{percentage, std::stoi(m[2])};
}

// Empty text passes. "a\r\r\n" fails, because the first CR is not followed by LF.
bool has_only_crlf_line_ends(const std::string& text) {
    if (!text.empty() && text.back() != '\n') return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')) return false;
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) return false;
    }
    return true;
}

std::vector<experiment_output> experiments_of(const std::string& out) {
    EXPECT_TRUE(has_only_crlf_line_ends(out));
    const std::vector<std::string> lines = crlf_lines(out);
    std::vector<experiment_output> experiments;
    std::size_t i = 0;
    while (i < lines.size()) {
        experiment_output e;
        if (lines[i].rfind("Maximum # of generations = ", 0) != 0) {
            ADD_FAILURE() << "line " << i << " should open an experiment: " << lines[i];
            break;
        }
        e.limit_line = lines[i++];
        while (i < lines.size()) {
            const std::optional<progress_line> p = parse_progress_line(lines[i]);
            if (!p) break;
            // Generations must run 1, 2, 3 without gaps; the count is taken before this line is
            // added. A mismatch is reported and reading goes on.
            EXPECT_EQ(p->generation, static_cast<int>(e.progress.size()) + 1) << "line " << i;
            e.progress.push_back(*p);
            ++i;
        }
        // Two lines must remain: with 10 lines, i = 8 passes and i = 9 fails. The incomplete
        // experiment is left out of the result.
        if (i + 2 > lines.size()) {
            ADD_FAILURE() << "experiment " << experiments.size() + 1 << " lacks its records";
            break;
        }
        e.parameter_text = lines[i++];
        e.outcome_text = lines[i++];
        // The first line that is not a progress line lands here, so a stray one shows up by
        // lacking "K:".
        EXPECT_EQ(e.parameter_text.rfind("K:", 0), 0u) << e.parameter_text;
        experiments.push_back(std::move(e));
    }
    return experiments;
}

bool is_runtime_error_report(const std::string& text, int code) {
    char head[32];
    std::snprintf(head, sizeof head, "Runtime error %03d at ", code);
    static const std::regex tail("[0-9A-F]{4}:[0-9A-F]{4}\\.\r\n");
    // The substr is reached only once the prefix has matched, so its start is within the text. The
    // full match lets nothing follow the line end.
    return text.rfind(head, 0) == 0 && std::regex_match(text.substr(std::string(head).size()), tail);
}

std::vector<std::string> words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> result;
    for (std::string w; in >> w;) result.push_back(w);
    return result;
}

// A line end closes a line and opens no new one: "a\r\n" gives one line, and empty text gives
// none.
std::vector<std::string> crlf_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

std::vector<std::string> experiment_slices(const std::string& out) {
    std::vector<std::string> slices;
    const std::string start = "Maximum # of generations";
    for (std::size_t at = out.find(start); at != std::string::npos;) {
        // Searching from at + 1 steps past the current heading, which would otherwise be found
        // again without end. The last slice runs to the end of the output.
        const std::size_t next = out.find(start, at + 1);
        slices.push_back(out.substr(at, next == std::string::npos ? std::string::npos : next - at));
        at = next;
    }
    return slices;
}
