/*
 * Builds the comparison report as one HTML string, with its style and script inline. html_report
 * writes the head and the opening paragraph, then puts the parts in page order on one shared
 * stream: warning note, provenance, inputs, summary table, sections, charts and warnings. Paths,
 * sources, messages and parameter values pass through html_escape here, while the provenance, the
 * sections and the figures go in as they are, so they must already be HTML. The warning note at
 * the top links by id to the list at the end.
 */
#include "views/html_report.hpp"

#include <sstream>

#include "analysis/settings.hpp"
#include "views/figure.hpp"
#include "views/provenance.hpp"
#include "views/report_script.hpp"
#include "views/text.hpp"

namespace views {

namespace {

// Zero takes the plural: "0 warnings", "1 warning", "2 warnings".
std::string plural(std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// Where the page points to its warnings, at its top, so none goes unseen.
void print_warning_note(std::ostringstream& page, const report_input& input) {
    if (input.warning_count == 0) return;
    page << "<p class=\"warnings\" id=\"warning-note\"><a href=\"#warnings\">"
         << plural(input.warning_count, "warning", "warnings") << "</a>";
    // The total comes from warning_count, the kinds from their own counts, and a kind with none is
    // left out. A total of 3 with one trouble and two malformed records reads "3 warnings: 1 input
    // not read, 2 malformed records."; with no kind at all it is just "3 warnings."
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
    // An empty list leaves out its title and its id as well, so the page has "unread" or "notices"
    // only when there is something under it.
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
    // An HTML character reference, so it must reach the page unescaped: html_escape would turn its
    // '&' into visible text.
    const char* text;
    const char* row_class;
};
// A standing other than these two gives empty strings; the empty class then makes the table write
// a plain row tag.
mark mark_of(standing s) {
    switch (s) {
        case standing::best: return {"&#9733;", "best"};
        case standing::may_be_best: return {"&#8776;", "may-be-best"};
        default: return {"", ""};
    }
}

// The parameters every setting shares: "G = 3.14159000, E = 100, ..." (empty when none is
// shared, or there is no setting).
std::string shared_parameters(const std::vector<analysis::setting_summary>& summaries) {
    std::string text;
    if (summaries.empty()) return text;
    for (std::size_t p = 0; p < analysis::kParameters; ++p) {
        if (analysis::parameter_varies(summaries, p)) continue;
        // The value is the same in each summary, so the first one can speak for all. An empty
        // value is shown as "?".
        const std::string& v = analysis::parameter_value(summaries.front(), p);
        text += (text.empty() ? "" : ", ") + std::string(analysis::parameter_letter(p)) + " = " + (v.empty() ? "?" : v);
    }
    return text;
}

// What the sources of the rows share at their start and end, up to a '/': the table shows
// what lies between (a sweep's job folder), its header the rest.
std::pair<std::size_t, std::size_t> shared_source_ends(const std::vector<analysis::setting_summary>& summaries) {
    // Gives the number of characters to cut at the start and at the end of each source. For
    // "runs/a1/out.log" and "runs/a2/out.log" the common start is "runs/a" (6) and the common end
    // "/out.log" (8); cut back to a '/', they become 5 and 8, which leaves "a1" and "a2" to show.
    const std::string* first = nullptr;
    std::size_t start = 0, end = 0;
    for (const analysis::setting_summary& s : summaries) {
        // A setting made from several files has no single source to compare, so one such row turns
        // the cutting off for the whole table.
        if (s.files != 1) return {0, 0};
        if (first == nullptr) {
            first = &s.source;
            start = end = s.source.size();
            continue;
        }
        // Both lengths start at the full size of the first source and can only shrink; the checks
        // against s.source.size() keep a shorter source from being read past its ends.
        std::size_t i = 0;
        while (i < start && i < s.source.size() && s.source[i] == (*first)[i]) ++i;
        start = i;
        std::size_t j = 0;
        while (j < end && j < s.source.size() && s.source[s.source.size() - 1 - j] == (*first)[first->size() - 1 - j])
            ++j;
        end = j;
    }
    if (first == nullptr || summaries.size() < 2) return {0, 0};
    // The start is cut back to just after the last '/' inside the common part, the end forward to
    // the first '/' inside it, so no folder name is split: "1a/out.log" and "2a/out.log" share
    // "a/out.log", but only "/out.log" is cut.
    const std::size_t slash = first->rfind('/', start == 0 ? std::string::npos : start - 1);
    start = slash == std::string::npos || start == 0 ? 0 : slash + 1;
    const std::size_t tail = end == 0 ? std::string::npos : first->find('/', first->size() - end);
    end = tail == std::string::npos ? 0 : first->size() - tail;
    // The two parts can overlap. Rows that all have the source "runs/a/out.log" (14 characters)
    // get 7 and 10, which would leave nothing to show, so nothing is cut.
    if (start + end >= first->size()) return {0, 0};
    return {start, end};
}

// The most characters a parameter value may have in a plain number cell: "3.14159000" has 10 and
// fits, while 1e20 written out has 21 and gets the "long" cell.
constexpr std::size_t kLongValue = 12;

void print_summary_table(std::ostringstream& page, const report_input& input) {
    const std::vector<analysis::setting_summary>& summaries = input.summaries;
    // The heading names one unit for the whole table, taken from the first summary; the fallback
    // word serves a report without settings.
    const std::string unit(summaries.empty() ? "evaluations" : analysis::unit_name(summaries.front().unit));
    // The standings are read by row number, so the marks appear only when there is one for each
    // row; otherwise the column, its legend and the row classes are all left out.
    const bool marks = input.standings.size() == summaries.size() && !summaries.empty();
    page << "<h2 id=\"summary-heading\">Summary</h2>\n<p>Per setting: runs, successes, success rate with its Wilson "
            "95% interval, ert (the cost of all runs in "
         << unit
         << ", a miss counting what it ran, divided by the successes) with its 95% interval, quartiles of the "
            "cost of the successes, mean figure of merit. Click a column header to sort.";
    if (marks)
        page << " &#9733;: the best, the setting of least ert among those of its goal and error level; &#8776;: "
                "it may be the best, not told apart from the best by the ratio of their erts; these and the best "
                "form the set that may be the best (see the comparison).";
    page << "</p>\n<div class=\"box\">\n<table id=\"summary\" class=\"sortable fit\">\n<thead><tr>";
    // Only the parameters that differ get a column; the others stand once in the paragraph that
    // shared_parameters fills.
    std::vector<std::size_t> shown_parameters;
    for (std::size_t p = 0; p < analysis::kParameters; ++p)
        if (analysis::parameter_varies(summaries, p)) shown_parameters.push_back(p);
    const auto [cut_start, cut_end] = shared_source_ends(summaries);
    std::string source_title = "source";
    // The header keeps what the rows lose: with cuts of 5 and 8 for "runs/a1/out.log" the title
    // becomes "source (runs/…/out.log)".
    if (cut_start + cut_end > 0) {
        const std::string& s = summaries.front().source;
        source_title += " (" + s.substr(0, cut_start) + "\u2026" + s.substr(s.size() - cut_end) + ")";
    }
    // Title, and the order in which the page leaves the column out when the window is narrow (0: never).
    std::vector<std::pair<std::string, int>> headers;
    // The order here must match the order in which the cells of a row are written below: mark,
    // parameters, then the eleven fixed columns. A column added in one place only would shift the
    // figures under wrong titles.
    if (marks) headers.emplace_back("", 0);
    for (const std::size_t p : shown_parameters) headers.emplace_back(analysis::parameter_letter(p), 0);
    for (const auto& h : std::vector<std::pair<std::string, int>>{
             {"runs", 0}, {"successes", 4}, {"rate", 0}, {"rate 95%", 5}, {"ert", 0},
             {"ert 95%", 0}, {"q1", 3}, {"median", 0}, {"q3", 3}, {"mean FOM", 2}, {source_title, 1}})
        headers.push_back(h);
    for (const auto& [title, drop] : headers) {
        page << "<th scope=\"col\"";
        if (drop > 0) page << " data-drop=\"" << drop << "\"";
        // This title can carry the shared path ends and so change from report to report; the
        // attribute gives the column a constant name.
        if (title.rfind("source", 0) == 0) page << " data-name=\"source\"";
        page << ">" << html_escape(title) << "</th>";
    }
    page << "</tr></thead>\n<tbody>\n";
    for (std::size_t i = 0; i < summaries.size(); ++i) {
        const analysis::setting_summary& s = summaries[i];
        auto n = [&](const std::string& v) { page << "<td class=\"n\">" << html_escape(v) << "</td>"; };
        // A figure that is absent leaves its cell empty, but the cell is still written, so the
        // later columns stay in place.
        auto f = [&](const std::optional<double>& v, int decimals) { n(v ? fixed_text(*v, decimals) : ""); };
        // An interval always prints both ends; an unbounded one shows its infinity through
        // fixed_text, as in "12.50..inf".
        auto range = [&](double low, double high, int decimals) {
            n(fixed_text(low, decimals) + ".." + fixed_text(high, decimals));
        };
        const mark m = marks ? mark_of(input.standings[i]) : mark{"", ""};
        page << (*m.row_class ? std::string("<tr class=\"") + m.row_class + "\">" : std::string("<tr>"));
        if (marks) page << "<td class=\"mark\">" << m.text << "</td>";
        // A value longer than a number usually is (a goal of 1e20 in fixed notation) may wrap.
        for (const std::size_t p : shown_parameters) {
            const std::string& v = analysis::parameter_value(s, p);
            if (v.size() <= kLongValue) n(v);
            else page << "<td class=\"n long\">" << html_escape(v) << "</td>";
        }
        n(std::to_string(s.runs));
        n(std::to_string(s.successes));
        f(s.success_rate, 3);
        range(s.success_interval.low, s.success_interval.high, 4);
        f(s.ert, 2);
        range(s.ert_interval.low, s.ert_interval.high, 2);
        f(s.cost_q1, 2);
        f(s.cost_median, 1);
        f(s.cost_q3, 2);
        f(s.mean_fom, 3);
        const std::string source = s.files == 1 ? s.source : std::to_string(s.files) + " files";
        // A row shorter than the first can be too short for both cuts: "x/ab/y" and "x/y" give 2
        // and 2, more than the 3 characters of "x/y", so that source is shown whole. The title
        // attribute keeps the full text in either case.
        const std::string shown_source = s.files == 1 && cut_start + cut_end > 0 && source.size() > cut_start + cut_end
                                             ? source.substr(cut_start, source.size() - cut_start - cut_end)
                                             : source;
        page << "<td class=\"source\" title=\"" << html_escape(source) << "\">" << html_escape(shown_source)
             << "</td></tr>\n";
    }
    page << "</tbody>\n</table>\n</div>\n";
}

void print_figures(std::ostringstream& page, const std::vector<std::string>& figures) {
    // Without figures the heading and its hint are left out too.
    if (figures.empty()) return;
    page << "<h2 id=\"charts\">Charts</h2>\n<p>Click a key below a chart to hide or show its curve; point at a "
            "curve to read its figures.</p>\n";
    for (const std::string& f : figures) page << f;
}

// Every message of the run (inputs not read, malformed records, other spellings and copies
// of results files), in the order given.
void print_warnings(std::ostringstream& page, const report_input& input) {
    page << "<h2 id=\"warnings\">Warnings</h2>\n";
    // The heading and an element with the id "warning-list" are written even when there are no
    // warnings, so both ids exist on each page.
    if (input.warning_count == 0) {
        page << "<p id=\"warning-list\">None.</p>\n";
        return;
    }
    page << "<p>" << plural(input.warning_count, "message", "messages") << " on standard error";
    // The list may hold fewer messages than were counted: with 120 counted and 100 kept, the line
    // reads "120 messages on standard error; the first 100 are listed."
    if (input.warning_count > input.warnings.size()) page << "; the first " << input.warnings.size() << " are listed";
    page << ".</p>\n<ul id=\"warning-list\" class=\"warnings\">\n";
    // Removed only at the very start of a message, since rfind from position 0 can match nowhere
    // else.
    constexpr std::string_view kPrefix = "garesult: ";
    for (const std::string& w : input.warnings)
        page << "<li>" << html_escape(w.rfind(kPrefix, 0) == 0 ? w.substr(kPrefix.size()) : w) << "</li>\n";
    page << "</ul>\n";
}

}  // namespace

std::string html_report(const report_input& input, const std::string& version) {
    std::ostringstream page;
    // The policy lets the page use inline style and script and data: images, and nothing loaded
    // from elsewhere; a section or figure that refers to an outside file would not get it.
    page << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
         << "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
         << "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; img-src data:; "
            "style-src 'unsafe-inline'; script-src 'unsafe-inline'\">\n"
         << "<title>gademo results: comparison of settings</title>\n<style>" << report_style()
         << "</style>\n</head>\n<body>\n"
         << "<h1>Comparison of settings</h1>\n<p>Made by garesult " << html_escape(version);
    if (!input.date.empty()) page << " on " << date_html(input.date);
    page << " from " << plural(input.files.size(), "results file", "results files") << ", "
         << plural(input.summaries.size(), "setting", "settings") << ".</p>\n";
    if (const std::string shared = shared_parameters(input.summaries); !shared.empty())
        page << "<p class=\"common\" id=\"common\">"
             << (input.summaries.size() == 1 ? "The setting: " : "Every setting has ") << html_escape(shared)
             << (input.summaries.size() == 1 ? "." : "; the tables and charts leave them out.") << "</p>\n";
    print_warning_note(page, input);
    page << input.provenance;
    print_inputs(page, input);
    print_summary_table(page, input);
    for (const std::string& section : input.sections) page << section;
    print_figures(page, input.figures);
    print_warnings(page, input);
    // The script stands after all the content, so the tables and charts already exist when it
    // runs.
    page << "<script>" << report_script() << "</script>\n</body>\n</html>\n";
    return page.str();
}

}  // namespace views
