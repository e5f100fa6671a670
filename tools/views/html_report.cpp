#include "views/html_report.hpp"

#include <sstream>

#include "views/figure.hpp"
#include "views/text.hpp"

namespace views {

namespace {

std::string base64(const std::string& bytes) {
    static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const unsigned v = static_cast<unsigned char>(bytes[i]) << 16 | static_cast<unsigned char>(bytes[i + 1]) << 8 |
                           static_cast<unsigned char>(bytes[i + 2]);
        out += kDigits[v >> 18];
        out += kDigits[(v >> 12) & 63];
        out += kDigits[(v >> 6) & 63];
        out += kDigits[v & 63];
    }
    if (i < bytes.size()) {
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        out += kDigits[v >> 18];
        out += kDigits[(v >> 12) & 63];
        out += i + 1 < bytes.size() ? kDigits[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

constexpr const char* kStyle = R"(
body { font-family: sans-serif; margin: 1.5em; color: #222; max-width: 100%; }
h1, h2, p, li, figcaption { overflow-wrap: anywhere; }
.box, .scroll { max-width: 100%; overflow-x: auto; }
table { border-collapse: collapse; font-size: 0.9em; }
th, td { border: 1px solid #bbb; padding: 0.2em 0.5em; }
th { background: #eee; cursor: pointer; user-select: none; }
th[aria-sort=ascending]::after { content: " \25B2"; }
th[aria-sort=descending]::after { content: " \25BC"; }
td.n { text-align: right; font-variant-numeric: tabular-nums; white-space: nowrap; }
td.source { min-width: 12em; overflow-wrap: anywhere; }
tr.best { background: #d9f2d9; }
tr.may-be-best { background: #eef8ee; }
td.mark { text-align: center; font-weight: bold; }
figure { margin: 1em 0; }
img.chart { width: 100%; max-width: 1200px; height: auto; border: 1px solid #ddd; }
pre { background: #f6f6f6; padding: 0.5em; overflow-x: auto; max-width: 100%; }
.warnings { border-left: 4px solid #c8102e; background: #fdf0f0; padding: 0.3em 1em; }
)";

// Sorting by a click on a header: numbers by value (inf above every figure, unknown last),
// texts by code order; a second click reverses.
constexpr const char* kScript = R"(
(function () {
  var table = document.getElementById('summary');
  if (!table) return;
  var headers = table.tHead.rows[0].cells;
  function key(cell) {
    var t = cell.textContent;
    if (!cell.classList.contains('n')) return t;
    if (t === '') return Infinity;
    if (t === 'inf') return Number.MAX_VALUE;
    var v = parseFloat(t);
    return isNaN(v) ? Infinity : v;
  }
  Array.prototype.forEach.call(headers, function (th, column) {
    th.addEventListener('click', function () {
      var ascending = th.getAttribute('aria-sort') !== 'ascending';
      Array.prototype.forEach.call(headers, function (h) { h.removeAttribute('aria-sort'); });
      th.setAttribute('aria-sort', ascending ? 'ascending' : 'descending');
      var body = table.tBodies[0];
      var rows = Array.prototype.slice.call(body.rows);
      rows.sort(function (a, b) {
        var x = key(a.cells[column]), y = key(b.cells[column]);
        var order = x < y ? -1 : x > y ? 1 : 0;
        return ascending ? order : -order;
      });
      rows.forEach(function (r) { body.appendChild(r); });
    });
  });
})();
)";

}  // namespace

namespace {

std::string plural(std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// Where the page points to its warnings, at its top, so none goes unseen.
void print_warning_note(std::ostringstream& page, const report_input& input) {
    if (input.warning_count == 0) return;
    page << "<p class=\"warnings\" id=\"warning-note\"><a href=\"#warnings\">"
         << plural(input.warning_count, "warning", "warnings") << "</a>";
    std::vector<std::string> kinds;
    if (!input.troubles.empty()) kinds.push_back(plural(input.troubles.size(), "input not read", "inputs not read"));
    if (input.problem_count > 0)
        kinds.push_back(plural(input.problem_count, "malformed record", "malformed records"));
    if (!input.notices.empty())
        kinds.push_back(plural(input.notices.size(), "notice on the inputs", "notices on the inputs"));
    for (std::size_t i = 0; i < kinds.size(); ++i) page << (i == 0 ? ": " : ", ") << kinds[i];
    page << ".</p>\n";
}

void print_inputs(std::ostringstream& page, const report_input& input) {
    page << "<h2>Inputs</h2>\n<details id=\"inputs\"><summary>"
         << plural(input.files.size(), "results file", "results files") << " read</summary>\n<ul>\n";
    for (const std::string& f : input.files) page << "<li>" << html_escape(f) << "</li>\n";
    page << "</ul>\n</details>\n";
    auto list = [&](const char* title, const char* id, const std::vector<located_problem>& items) {
        if (items.empty()) return;
        page << "<p>" << title << "</p>\n<ul id=\"" << id << "\">\n";
        for (const located_problem& t : items)
            page << "<li>" << html_escape(t.path) << ": " << html_escape(t.where.message) << "</li>\n";
        page << "</ul>\n";
    };
    list("Not read:", "unread", input.troubles);
    list("Read, with a notice:", "notices", input.notices);
}

// A setting's mark in the summary table, and the class of its row.
struct mark {
    const char* text;
    const char* row_class;
};
mark mark_of(standing s) {
    switch (s) {
        case standing::best: return {"best", "best"};
        case standing::may_be_best: return {"may be best", "may-be-best"};
        default: return {"", ""};
    }
}

void print_summary_table(std::ostringstream& page, const report_input& input) {
    const std::string unit(input.summaries.empty() ? "evaluations"
                                                   : analysis::unit_name(input.summaries.front().unit));
    const bool marks = input.standings.size() == input.summaries.size() && !input.summaries.empty();
    page << "<h2>Summary</h2>\n<p>Per setting: runs, successes, success rate with its Wilson 95% interval, "
            "ert (the cost of all runs in "
         << unit
         << ", a miss counting what it ran, divided by the successes) with its 95% interval, quartiles of the "
            "cost of the successes, mean figure of merit. Click a column header to sort.";
    if (marks)
        page << " <strong>best</strong>: the setting of least ert among those of its goal and error level; "
                "<strong>may be best</strong>: not told apart from it by the ratio of their erts; these and the "
                "best form the set that may be the best (see the comparison).";
    page << "</p>\n<div class=\"box\">\n<table id=\"summary\">\n<thead><tr>";
    const std::vector<std::string> headers = {"K", "goal", "E", "M", "CI", "T", "runs", "successes", "success rate",
                                              "rate low", "rate high", "ert (" + unit + ")", "ert low", "ert high",
                                              "q1", "median", "q3", "mean FOM", "source"};
    if (marks) page << "<th scope=\"col\">mark</th>";
    for (const std::string& h : headers) page << "<th scope=\"col\">" << h << "</th>";
    page << "</tr></thead>\n<tbody>\n";
    for (std::size_t i = 0; i < input.summaries.size(); ++i) {
        const analysis::setting_summary& s = input.summaries[i];
        auto n = [&](const std::string& v) { page << "<td class=\"n\">" << html_escape(v) << "</td>"; };
        auto f = [&](const std::optional<double>& v, int decimals) { n(v ? fixed_text(*v, decimals) : ""); };
        const mark m = marks ? mark_of(input.standings[i]) : mark{"", ""};
        page << (*m.row_class ? std::string("<tr class=\"") + m.row_class + "\">" : std::string("<tr>"));
        if (marks) page << "<td class=\"mark\">" << m.text << "</td>";
        for (const std::string* v : {&s.values.capacity, &s.values.goal, &s.values.error_level, &s.values.mutation,
                                     &s.values.crossover, &s.values.transcription})
            n(*v);
        n(std::to_string(s.runs));
        n(std::to_string(s.successes));
        f(s.success_rate, 3);
        f(s.success_interval.low, 4);
        f(s.success_interval.high, 4);
        f(s.ert, 2);
        f(s.ert_interval.low, 2);
        f(s.ert_interval.high, 2);
        f(s.cost_q1, 2);
        f(s.cost_median, 1);
        f(s.cost_q3, 2);
        f(s.mean_fom, 3);
        page << "<td class=\"source\">" << html_escape(s.files == 1 ? s.source : std::to_string(s.files) + " files")
             << "</td></tr>\n";
    }
    page << "</tbody>\n</table>\n</div>\n";
}

void print_plots(std::ostringstream& page, const std::vector<report_plot>& plots) {
    page << "<h2>Plots</h2>\n";
    for (const report_plot& p : plots) {
        page << "<figure>\n";
        if (!p.svg.empty()) {
            page << "<img class=\"chart\" alt=\"" << html_escape(p.title) << "\" src=\"data:image/svg+xml;base64,"
                 << base64(p.svg) << "\">\n";
        } else {
            page << "<pre>";
            std::size_t from = 0;
            while (from < p.text.size()) {
                const std::size_t end = p.text.find('\n', from);
                page << html_escape(p.text.substr(from, end - from)) << '\n';
                if (end == std::string::npos) break;
                from = end + 1;
            }
            page << "</pre>\n";
        }
        page << "<figcaption>" << html_escape(p.title) << "</figcaption>\n</figure>\n";
    }
}

// Every message of the run (inputs not read, malformed records, other spellings and copies
// of results files, a missing gnuplot), in the order given.
void print_warnings(std::ostringstream& page, const report_input& input) {
    page << "<h2 id=\"warnings\">Warnings</h2>\n";
    if (input.warning_count == 0) {
        page << "<p id=\"warning-list\">None.</p>\n";
        return;
    }
    page << "<p>" << plural(input.warning_count, "message", "messages") << " on standard error";
    if (input.warning_count > input.warnings.size()) page << "; the first " << input.warnings.size() << " are listed";
    page << ".</p>\n<ul id=\"warning-list\" class=\"warnings\">\n";
    constexpr std::string_view kPrefix = "garesult: ";
    for (const std::string& w : input.warnings)
        page << "<li>" << html_escape(w.rfind(kPrefix, 0) == 0 ? w.substr(kPrefix.size()) : w) << "</li>\n";
    page << "</ul>\n";
}

}  // namespace

std::string html_report(const report_input& input, const std::vector<report_plot>& plots, const std::string& version) {
    std::ostringstream page;
    page << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
         << "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
         << "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; img-src data:; "
            "style-src 'unsafe-inline'; script-src 'unsafe-inline'\">\n"
         << "<title>gademo results: comparison of settings</title>\n<style>" << kStyle << "</style>\n</head>\n<body>\n"
         << "<h1>Comparison of settings</h1>\n<p>Made by garesult " << html_escape(version) << " from "
         << plural(input.files.size(), "results file", "results files") << ", "
         << plural(input.summaries.size(), "setting", "settings") << ".</p>\n";
    print_warning_note(page, input);
    print_inputs(page, input);
    print_summary_table(page, input);
    for (const std::string& section : input.sections) page << section;
    print_plots(page, plots);
    print_warnings(page, input);
    page << "<script>" << kScript << "</script>\n</body>\n</html>\n";
    return page.str();
}

}  // namespace views
