#pragma once
// The comparison report: one self-contained HTML page (no network, no external script,
// style or font) with the number of inputs read (their list folded away), the summary
// table (sorted by a click on a column header, scrolled inside its box when wider than the
// window, the best setting of each task and those not distinguishable from it marked),
// the ECDF and a response plot for every parameter that varies, inline as SVG images that
// scale with the window, and every warning of the run.
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

#include "garesult/results_reader.hpp"
#include "garesult/summary.hpp"

namespace garesult {

struct located_problem {
    std::string path;
    problem where;
};

// Where a setting stands against the best of its task (from the comparison of settings).
enum class standing { unknown, best, tied, worse };  // tied: not distinguishable from the best

struct report_input {
    std::vector<std::string> files;                 // read
    std::vector<located_problem> troubles;          // inputs that could not be read (offset unused)
    std::vector<located_problem> notices;           // inputs read, with something to tell (copies, spellings)
    std::vector<located_problem> problems;          // malformed records (the first ones)
    std::size_t problem_count = 0;                  // all of them
    std::vector<setting_summary> summaries;
    std::vector<standing> standings;                // one per summary, or none without a comparison
    std::vector<std::string> warnings;              // every message of the run, as on standard error
    std::size_t warning_count = 0;                  // also those beyond the ones kept
    std::vector<std::string> sections;              // whole HTML sections added by other views
};

// Copies every line written to a stream (standard error) into a list, while it still goes
// where it went: the report shows each message the run gave. Keeps the first `kept` lines
// and counts the others.
class message_capture : private std::streambuf {
public:
    explicit message_capture(std::ostream& stream, std::size_t kept = 1000);
    ~message_capture() override;
    message_capture(const message_capture&) = delete;
    message_capture& operator=(const message_capture&) = delete;
    const std::vector<std::string>& lines() const { return lines_; }
    std::size_t count() const { return count_; }

private:
    int overflow(int c) override;
    std::streamsize xsputn(const char* s, std::streamsize n) override;
    int sync() override;
    void take(const char* s, std::size_t n);
    std::ostream& stream_;
    std::streambuf* original_;
    std::size_t kept_, count_ = 0;
    std::string line_;
    std::vector<std::string> lines_;
};

// A plot for the page: the SVG image through gnuplot, or the text chart when gnuplot is
// not there (`svg` empty).
struct report_plot {
    std::string title, svg, text;
};

std::string html_escape(const std::string& text);
std::string html_report(const report_input& input, const std::vector<report_plot>& plots, const std::string& version);

}  // namespace garesult
