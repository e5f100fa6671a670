/*
 * Builds the comparison page as a single string: html_report streams the head, the input lists,
 * the summary table, the plots and the malformed records in page order. File names, messages and
 * cell values pass through html_escape on the way, while SVG images pass through base64 into data
 * URIs. The style sheet and the sorting script are constants tied to the markup written here: the
 * table id summary, the class n on number cells and the order of the cells in a row.
 */
#include "garesult/html_report.hpp"

#include <sstream>

#include "garesult/report.hpp"

namespace garesult {

namespace {

// Turns three bytes into four digits of six bits and pads the last group with '=', so the length
// of the result is a multiple of four. Empty input gives an empty string.
std::string base64(const std::string& bytes) {
    static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    // Testing i + 2 instead of size() - 2 keeps the bound right for inputs under two bytes, where
    // the unsigned subtraction would wrap.
    for (; i + 2 < bytes.size(); i += 3) {
        // The casts matter where char is signed: a byte above 127 would be extended with one bits,
        // and v >> 18 would then index past the 64 digits.
        const unsigned v = static_cast<unsigned char>(bytes[i]) << 16 | static_cast<unsigned char>(bytes[i + 1]) << 8 |
                           static_cast<unsigned char>(bytes[i + 2]);
        out += kDigits[v >> 18];
        out += kDigits[(v >> 12) & 63];
        out += kDigits[(v >> 6) & 63];
        out += kDigits[v & 63];
    }
    // One or two bytes are left. For "Ma" v is 0x4D6100, giving the digits 19, 22 and 4 and then
    // one '=', so TWE=. A single byte gives two digits and two '='.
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

// The raw string keeps the backslashes of \25B2 and \25BC, which the browser reads as CSS escapes.
// The aria-sort rules depend on the attribute the script sets on the clicked header.
constexpr const char* kStyle = R"(
body { font-family: sans-serif; margin: 1.5em; color: #222; }
table { border-collapse: collapse; font-size: 0.9em; }
th, td { border: 1px solid #bbb; padding: 0.2em 0.5em; }
th { background: #eee; cursor: pointer; user-select: none; }
th[aria-sort=ascending]::after { content: " \25B2"; }
th[aria-sort=descending]::after { content: " \25BC"; }
td.n { text-align: right; font-variant-numeric: tabular-nums; }
img { max-width: 100%; border: 1px solid #ddd; }
pre { background: #f6f6f6; padding: 0.5em; overflow-x: auto; }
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

// Runs visible_text before escaping, so a markup character in its result is escaped too. Both
// kinds of quote are replaced because the result also goes into the alt attribute of a plot.
std::string html_escape(const std::string& raw) {
    const std::string text = visible_text(raw);
    std::string out;
    // A single pass that writes to a second string: the '&' of an entity just written is not met
    // again and escaped twice.
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += c;
        }
    }
    return out;
}

std::string html_report(const report_input& input, const std::vector<report_plot>& plots, const std::string& version) {
    std::ostringstream page;
    // The policy blocks every load except data: images and admits inline style and script. A
    // picture, font or script added by address would not load without a change here.
    page << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
         << "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; img-src data:; "
            "style-src 'unsafe-inline'; script-src 'unsafe-inline'\">\n"
         << "<title>gademo results: comparison of settings</title>\n<style>" << kStyle << "</style>\n</head>\n<body>\n"
         << "<h1>Comparison of settings</h1>\n<p>Made by garesult " << html_escape(version) << " from "
         << input.files.size() << " results file" << (input.files.size() == 1 ? "" : "s") << ", "
         << input.summaries.size() << " setting" << (input.summaries.size() == 1 ? "" : "s") << ".</p>\n";

    page << "<h2>Inputs</h2>\n<ul id=\"inputs\">\n";
    for (const std::string& f : input.files) page << "<li>" << html_escape(f) << "</li>\n";
    page << "</ul>\n";
    if (!input.troubles.empty()) {
        page << "<p>Not read:</p>\n<ul id=\"unread\">\n";
        for (const located_problem& t : input.troubles)
            page << "<li>" << html_escape(t.path) << ": " << html_escape(t.where.message) << "</li>\n";
        page << "</ul>\n";
    }

    page << "<h2>Summary</h2>\n<p>Per setting: runs, successes, success rate with its Wilson 95% interval, "
            "ert (generations spent by all runs, a miss counting its whole limit, divided by the successes) with a "
            "95% bootstrap interval, quartiles of the generation of the successes, mean figure of merit. "
            "Click a column header to sort.</p>\n"
         << "<table id=\"summary\">\n<thead><tr>";
    // The order must match the cells written per row below, since the script sorts by the index of
    // the clicked header.
    static const char* const kHeaders[] = {"K", "goal", "E", "M", "CI", "T", "runs", "successes", "success rate",
                                           "rate low", "rate high", "ert", "ert low", "ert high", "q1",
                                           "median", "q3", "mean FOM", "source"};
    for (const char* h : kHeaders) page << "<th scope=\"col\">" << h << "</th>";
    page << "</tr></thead>\n<tbody>\n";
    for (const setting_summary& s : input.summaries) {
        // The class n makes the script compare the cells as numbers; without it 10 would sort
        // before 9.
        auto n = [&](const std::string& v) { page << "<td class=\"n\">" << html_escape(v) << "</td>"; };
        // An unset value becomes an empty cell, not 0, and the script places it after the figures
        // in ascending order.
        auto f = [&](const std::optional<double>& v, int decimals) { n(v ? fixed_text(*v, decimals) : ""); };
        page << "<tr>";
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
        // A setting found in one file shows its source, otherwise a count such as "3 files". The
        // cell lacks the class n, so it sorts as text.
        page << "<td>" << html_escape(s.files == 1 ? s.source : std::to_string(s.files) + " files") << "</td>";
        page << "</tr>\n";
    }
    page << "</tbody>\n</table>\n";

    page << "<h2>Plots</h2>\n";
    for (const report_plot& p : plots) {
        page << "<figure>\n";
        if (!p.svg.empty())
            page << "<img alt=\"" << html_escape(p.title) << "\" src=\"data:image/svg+xml;base64," << base64(p.svg)
                 << "\">\n";
        else
        {
            page << "<pre>";
            std::size_t from = 0;
            // Escapes the chart line by line and writes the newlines itself, so the layout inside
            // pre does not depend on what visible_text does to a newline.
            while (from < p.text.size()) {
                const std::size_t end = p.text.find('\n', from);
                page << html_escape(p.text.substr(from, end - from)) << '\n';
                // Without a further newline, substr has already taken the rest of the text. Going
                // on would set from to npos + 1, which wraps to 0 and repeats the chart forever.
                if (end == std::string::npos) break;
                from = end + 1;
            }
            page << "</pre>\n";
        }
        page << "<figcaption>" << html_escape(p.title) << "</figcaption>\n</figure>\n";
    }

    page << input.anytime_html;

    page << "<h2>Malformed records</h2>\n";
    if (input.problem_count == 0) {
        page << "<p id=\"malformed\">None.</p>\n";
    } else {
        page << "<p>" << input.problem_count << " found";
        // The count may exceed the list, which holds the first records only: 1200 found with 1000
        // kept adds that the first 1000 are listed.
        if (input.problem_count > input.problems.size()) page << "; the first " << input.problems.size() << " are listed";
        page << ".</p>\n<ul id=\"malformed\">\n";
        for (const located_problem& p : input.problems)
            page << "<li>" << html_escape(p.path) << ": byte " << p.where.offset << ": " << html_escape(p.where.message)
                 << "</li>\n";
        page << "</ul>\n";
    }
    // The script looks up the table as soon as it runs, so it has to come after the table in the
    // page.
    page << "<script>" << kScript << "</script>\n</body>\n</html>\n";
    return page.str();
}

}  // namespace garesult
