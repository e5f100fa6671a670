#pragma once
// The shape of a run's console output: per experiment the generation-limit line, the
// progress lines and the echo of the two result records.
#include <optional>
#include <string>
#include <vector>

struct progress_line {
    std::string percentage;  // the whole field, padding included
    int generation = 0;
};
// "Within %8.5f% of goal condition in generation N", or nothing when the line is not one.
std::optional<progress_line> parse_progress_line(const std::string& line);

struct experiment_output {
    std::string limit_line;
    std::vector<progress_line> progress;
    std::string parameter_text;
    std::string outcome_text;
};
// Splits the output of a run without traces into its experiments; anything out of shape
// (a bare CR or LF, a stray line, generations out of order) is a test failure.
std::vector<experiment_output> experiments_of(const std::string& out);

// The console output of each experiment of a run, byte for byte, from its generation-limit
// line to the next one.
std::vector<std::string> experiment_slices(const std::string& out);

// The text split at CR LF; a line end of any other kind stays inside its line.
std::vector<std::string> crlf_lines(const std::string& text);

// True when every line ends with CR LF and neither CR nor LF appears on its own.
bool has_only_crlf_line_ends(const std::string& text);

// "Runtime error NNN at XXXX:XXXX." and its line end, with the given code.
bool is_runtime_error_report(const std::string& text, int code);

// The seven answers or arguments of a run, split at spaces.
std::vector<std::string> words(const std::string& text);
