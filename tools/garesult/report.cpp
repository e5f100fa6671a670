/*
 * Writes experiments and summaries as aligned tables, CSV or JSON lines. Values travel as cells
 * that pair a text with a type, and the type decides alignment and JSON form. experiment_writer
 * takes one experiment at a time: CSV and JSON lines go out at once, while a table holds back its
 * first rows to measure the columns, so finish() must follow the last add(). print_summaries has
 * all its rows at hand and can fit its table to a terminal. Keys, titles and values are matched by
 * position alone, so a new column has to be added at the same place in each list.
 */
#include "garesult/report.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>

#include "garesult/results_reader.hpp"

namespace garesult {

namespace {

// How many experiments a table collects before it fixes its column widths; it bounds the memory
// used for a long listing.
constexpr std::size_t kTableSample = 1000;

// Declared ahead because print_json_line needs it before its definition further down.
bool json_number_syntax(std::string_view s);

std::string shown(const cell& c) { return c.value.empty() ? "?" : visible_text(c.value); }

// The columns a text takes on a terminal: one per character (UTF-8 continuation bytes
// take none).
std::size_t columns_of(std::string_view text) {
    std::size_t n = 0;
    for (const char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    return n;
}

// Numbers right-aligned, texts left-aligned; the last column is not padded.
void print_aligned(std::ostream& out, const std::vector<std::string>& values, const std::vector<std::size_t>& width,
                   const std::vector<bool>& right) {
    for (std::size_t i = 0; i < values.size(); ++i) {
        const bool last = i + 1 == values.size();
        const std::size_t columns = columns_of(values[i]);
        // A value wider than its column gets no padding; without the test the unsigned subtraction
        // would wrap. This happens to experiments listed after the widths were fixed.
        const std::string pad(width[i] > columns ? width[i] - columns : 0, ' ');
        out << (i ? "  " : "");
        if (right[i]) out << pad << values[i];
        else out << values[i] << (last ? "" : pad);
    }
    out << '\n';
}

// The end of a text in at most `columns` columns, its start replaced by "...".
std::string tail_of(const std::string& text, std::size_t columns) {
    if (columns_of(text) <= columns) return text;
    // Counts characters backwards by their first bytes, so the cut never falls inside a UTF-8
    // character. "results/a/b.txt" in 10 columns keeps its last 7 and becomes "...a/b.txt".
    std::size_t keep = columns > 3 ? columns - 3 : 0, from = text.size();
    while (from > 0 && keep > 0) {
        --from;
        if ((static_cast<unsigned char>(text[from]) & 0xC0) != 0x80) --keep;
    }
    while (from < text.size() && (static_cast<unsigned char>(text[from]) & 0xC0) == 0x80) ++from;
    return "..." + text.substr(from);
}

constexpr std::size_t kShortestText = 16;  // a shortened text column keeps at least this much

}  // namespace

cell text_cell(std::string_view s) { return {cell::text, std::string(s)}; }
cell number_cell(std::string_view s) { return {cell::number, std::string(s)}; }
cell boolean_cell(bool b) { return {cell::boolean, b ? "true" : "false"}; }
cell count_cell(std::uint64_t n) { return number_cell(std::to_string(n)); }

// An unknown figure becomes an empty text and an infinite one "inf" or "-inf". print_json_line
// tells the cases apart by exactly these texts.
cell figure_cell(const std::optional<double>& v) {
    if (!v || std::isnan(*v)) return {cell::figure, ""};
    if (std::isinf(*v)) return {cell::figure, *v > 0 ? "inf" : "-inf"};
    return {cell::figure, round_trip_text(*v)};
}

void print_csv_line(std::ostream& out, const row& r) {
    for (std::size_t i = 0; i < r.size(); ++i) out << (i ? "," : "") << csv_field(r[i].value);
    out << "\r\n";
}

// Keys are written without quoting, so they must not contain a comma, a quote or a line break.
void print_csv_header(std::ostream& out, const std::vector<std::string>& keys) {
    for (std::size_t i = 0; i < keys.size(); ++i) out << (i ? "," : "") << keys[i];
    out << "\r\n";
}

// Needs a key for each value of the row. Number cells whose text is not valid JSON, such as an
// empty one, come out as null through json_number.
void print_json_line(std::ostream& out, const std::vector<std::string>& keys, const row& r) {
    out << '{';
    for (std::size_t i = 0; i < r.size(); ++i) {
        out << (i ? "," : "") << '"' << keys[i] << "\":";
        // JSON has no infinity, so a figure without a JSON number gives null and a second entry
        // that says why: an infinite ert becomes "ert":null,"ert_note":"infinite".
        if (r[i].type == cell::text) out << json_string(r[i].value);
        else if (r[i].type == cell::boolean) out << r[i].value;
        else if (r[i].type == cell::figure && !json_number_syntax(r[i].value))
            out << "null,\"" << keys[i] << "_note\":\""
                << (r[i].value.empty() ? "unknown" : r[i].value == "inf" ? "infinite" : "minus infinite") << '"';
        else out << json_number(r[i].value);
    }
    out << "}\n";
}

// Works in three passes: turn the cells into texts and measure them, make the columns fit, then
// print what is left. No row may have more cells than there are titles.
void print_table(std::ostream& out, const std::vector<std::string>& titles, const std::vector<row>& rows,
                 const table_fit& fit) {
    std::vector<std::size_t> width(titles.size());
    std::vector<bool> right(titles.size(), false);
    for (std::size_t i = 0; i < titles.size(); ++i) width[i] = columns_of(titles[i]);
    std::vector<std::vector<std::string>> lines;
    for (const row& r : rows) {
        std::vector<std::string>& line = lines.emplace_back();
        for (std::size_t i = 0; i < r.size(); ++i) {
            line.push_back(shown(r[i]));
            width[i] = std::max(width[i], columns_of(line.back()));
            // Alignment follows the cell type, so a column should have one type throughout; the
            // last row decides. Without rows the titles stay left-aligned.
            right[i] = r[i].type != cell::text;
        }
    }
    // Narrower than the table: the text columns of fit.shorten lose their starts, then the
    // columns of fit.drop go, in that order, until the lines fit.
    std::vector<bool> kept(titles.size(), true);
    std::vector<std::string> dropped;
    // Adds the two spaces print_aligned puts between columns: widths 5, 8 and 4 make 17 + 2 * 2 =
    // 21. Dropped columns count for nothing.
    auto total = [&] {
        std::size_t sum = 0, shown_columns = 0;
        for (std::size_t i = 0; i < width.size(); ++i)
            if (kept[i]) sum += width[i], ++shown_columns;
        return sum + (shown_columns > 0 ? 2 * (shown_columns - 1) : 0);
    };
    // A width of 0 means no limit.
    if (fit.width > 0) {
        for (const std::size_t i : fit.shorten) {
            if (i >= width.size() || total() <= fit.width) continue;
            const std::size_t excess = total() - fit.width;
            // Takes away just the excess, but stops at the title's width and at kShortestText.
            // With 100 columns for a limit of 80, a 40-wide column shrinks to 20, while a 25-wide
            // one stops at 16 and leaves the rest to the next steps.
            const std::size_t target = std::max({kShortestText, columns_of(titles[i]),
                                                 width[i] > excess ? width[i] - excess : 0});
            if (target >= width[i]) continue;
            for (auto& line : lines) line[i] = tail_of(line[i], target);
            width[i] = target;
        }
        // Columns go one by one and only while the table is still too wide. When the list is used
        // up the table is printed even if it does not fit.
        for (const std::size_t i : fit.drop) {
            if (i >= width.size() || total() <= fit.width) continue;
            kept[i] = false;
            dropped.push_back(titles[i]);
        }
    }
    auto keep = [&](const std::vector<std::string>& v) {
        std::vector<std::string> out_values;
        for (std::size_t i = 0; i < v.size(); ++i)
            if (kept[i]) out_values.push_back(v[i]);
        return out_values;
    };
    std::vector<std::size_t> kept_width;
    std::vector<bool> kept_right;
    for (std::size_t i = 0; i < width.size(); ++i)
        if (kept[i]) kept_width.push_back(width[i]), kept_right.push_back(right[i]);
    print_aligned(out, keep(titles), kept_width, kept_right);
    for (const auto& line : lines) print_aligned(out, keep(line), kept_width, kept_right);
    // Names the columns left out, so a narrow table is not taken for the complete one.
    if (!dropped.empty()) {
        out << "(not shown:";
        for (std::size_t i = 0; i < dropped.size(); ++i) out << (i ? ", " : " ") << dropped[i];
        out << "; --wide shows all)\n";
    }
}

namespace {

// These keys, the titles, the alignments, experiment_row and write_line all follow the same column
// order.
const std::vector<std::string> kExperimentKeys = {
    "capacity", "goal", "error_level", "mutation", "crossover", "transcription", "fom",
    "achieved", "generation_or_limit", "parameter_record", "outcome_record", "job", "experiment", "seed", "source"};
const std::vector<std::string> kExperimentTitles = {
    "K", "goal", "E", "M", "CI", "T", "FOM", "achieved", "gen/limit", "parameter record", "outcome record",
    "job", "experiment", "seed", "source"};
// Set by hand and not taken from the cell types: the job is a text cell, yet right-aligned.
const std::vector<bool> kExperimentRight = {true, true, true, true, true, true, true,
                                            true, true, false, false, true, true, true, false};

// A missing seed gives an empty text, which is shown as "?" in a table, as nothing in CSV and as
// null in JSON.
std::string seed_text(const sweep_place& place) { return place.seed ? std::to_string(*place.seed) : ""; }

// Numbers are passed on as the text found in the record, so nothing is rounded or reformatted on
// the way.
row experiment_row(const experiment& e, std::string_view source, const sweep_place& place) {
    const parameter_fields& p = e.parameters;
    return {number_cell(p.capacity), number_cell(p.goal), number_cell(p.error_level), number_cell(p.mutation),
            number_cell(p.crossover), number_cell(p.transcription), number_cell(p.fom), boolean_cell(e.outcome.achieved),
            number_cell(e.outcome.generation_or_limit), text_cell(e.parameter_text), text_cell(e.outcome_text),
            text_cell(place.job), count_cell(place.experiment), number_cell(seed_text(place)), text_cell(source)};
}

// Follows the JSON grammar for numbers, which is stricter than most number readers: "-0.5e+3"
// passes, while ".5", "5.", "+1", "inf" and an empty text do not.
bool json_number_syntax(std::string_view s) {
    std::size_t i = 0;
    auto digits = [&] {
        const std::size_t from = i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
        return i - from;
    };
    if (i < s.size() && s[i] == '-') ++i;
    // After a leading zero no further digit is taken, so "07" stops at the 7 and fails the test
    // for the end of the text.
    if (i < s.size() && s[i] == '0') ++i;
    else if (digits() == 0) return false;
    if (i < s.size() && s[i] == '.') {
        ++i;
        if (digits() == 0) return false;
    }
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        if (digits() == 0) return false;
    }
    return i == s.size();
}

}  // namespace

// Bytes a CSV field takes as they are: printable ASCII but the backslash, comma and quote.
constexpr std::array<bool, 256> kCsvPlain = [] {
    std::array<bool, 256> t{};
    for (int c = 0x20; c < 0x7F; ++c) t[static_cast<std::size_t>(c)] = c != '\\' && c != ',' && c != '"';
    return t;
}();

// The buffer holds the largest double, 309 digits before the point, with up to 200 decimals. NaN
// has no form of its own here, so table_text filters it out first.
std::string fixed_text(double v, int decimals) {
    if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
    char text[512];
    std::snprintf(text, sizeof text, "%.*f", decimals, v);
    return text;
}

// Most fields take the short way and are copied unchanged. Other bytes are first made visible, and
// quoting is decided on the visible text, since that is what a CSV reader will see.
void append_csv_field(std::string& out, std::string_view raw) {
    bool plain = true;
    for (const char c : raw) plain &= kCsvPlain[static_cast<unsigned char>(c)];
    if (plain) {
        out.append(raw);
        return;
    }
    const std::size_t start = out.size();
    append_visible(out, raw);
    bool quote = false;
    // Looks only at what this call added; earlier fields of the line are already in the same
    // buffer.
    for (std::size_t i = start; i < out.size() && !quote; ++i) quote = out[i] == ',' || out[i] == '"';
    if (!quote) return;
    std::string text = out.substr(start);
    out.resize(start);
    out += '"';
    for (char c : text) {
        // Inside a quoted field a quote is written twice: a"b becomes "a""b".
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

std::string csv_field(std::string_view raw) {
    std::string out;
    append_csv_field(out, raw);
    return out;
}

std::string json_string(std::string_view text) {
    std::string out;
    append_json_string(out, text);
    return out;
}

// Writes pure ASCII: control characters and everything beyond ASCII become escapes, so the line
// reads the same whatever encoding its reader assumes.
void append_json_string(std::string& out, std::string_view text) {
    out += '"';
    bool plain = true;  // printable ASCII without quote and backslash goes as it is
    // The table was made for CSV, where a comma needs quoting; in JSON it does not, hence the
    // exception.
    for (const char c : text) plain &= kCsvPlain[static_cast<unsigned char>(c)] || c == ',';
    if (plain) {
        out.append(text);
        out += '"';
        return;
    }
    // Writes four hex digits, so larger codes must be split before they get here.
    auto escape = [&](unsigned code) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "\\u%04X", code);
        out += hex;
    };
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
            ++i;
        } else if (c < 0x20 || c == 0x7F) {
            escape(c);
            ++i;
        } else if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
        } else {
            // The first byte tells the length of a UTF-8 character. Bytes from 0x80 to 0xC1 cannot
            // start one: they are continuation bytes or would begin a needlessly long form.
            const std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
            // The length is checked against the end of the text before any following byte is read.
            bool valid = length != 0 && c <= 0xF4 && i + length <= text.size();
            unsigned code = length == 2 ? c & 0x1F : length == 3 ? c & 0x0F : c & 0x07;
            // Each following byte adds six bits: E2 82 AC starts with 2, grows to 0x82 and ends as
            // 0x20AC.
            for (std::size_t k = 1; valid && k < length; ++k) {
                const auto b = static_cast<unsigned char>(text[i + k]);
                valid = (b & 0xC0) == 0x80;
                code = (code << 6) | (b & 0x3F);
            }
            // Refuses three- and four-byte forms of codes that fit in fewer bytes, codes beyond
            // Unicode's last one, and surrogates, which are not characters.
            if (valid) valid = !(length == 3 && code < 0x800) && !(length == 4 && (code < 0x10000 || code > 0x10FFFF)) &&
                               !(code >= 0xD800 && code <= 0xDFFF);
            if (!valid) {
                escape(c);  // Latin-1
                ++i;
            } else if (code >= 0x10000) {
                escape(0xD800 + ((code - 0x10000) >> 10));
                escape(0xDC00 + ((code - 0x10000) & 0x3FF));
                i += length;
            } else {
                escape(code);
                i += length;
            }
        }
    }
    out += '"';
}

std::string json_number(std::string_view text) { return json_number_syntax(text) ? std::string(text) : "null"; }

// Uses the widths that finish() sets, so it must not be called before them.
void experiment_writer::print_table_line(const std::vector<std::string>& cells, bool header) {
    (void)header;
    print_aligned(out_, cells, widths_, kExperimentRight);
}

// A table goes through two phases: rows are collected until finish() prints the title line and the
// collected rows, and from then on each row is printed directly. Later rows cannot widen a column
// any more.
void experiment_writer::add(const experiment& e, std::string_view source, const sweep_place& place) {
    if (format_ != format::table) {
        if (format_ == format::csv && !header_done_) print_csv_header(out_, kExperimentKeys);
        // Set for JSON as well, although it has no header, so that finish() has nothing left to
        // do.
        header_done_ = true;
        write_line(e, source, place);
        return;
    }
    const row r = experiment_row(e, source, place);
    std::vector<std::string> line;
    for (const cell& c : r) line.push_back(shown(c));
    if (header_done_) {
        print_table_line(line, false);
        return;
    }
    first_rows_.push_back(std::move(line));
    if (first_rows_.size() >= kTableSample) finish();
}

// CSV and JSON lines built in one reused buffer: no allocation per experiment.
void experiment_writer::write_line(const experiment& e, std::string_view source, const sweep_place& place) {
    const parameter_fields& p = e.parameters;
    const std::string_view numbers[] = {p.capacity, p.goal, p.error_level, p.mutation, p.crossover, p.transcription,
                                        p.fom};
    std::string& line = line_;
    // clear() keeps the memory, which is what lets the next line reuse it.
    line.clear();
    const bool csv = format_ == format::csv;
    std::size_t key = 0;
    // Writes what comes before a value and moves on to the next key. It has to run exactly once
    // per column, in the order of kExperimentKeys, or the JSON values end up under the wrong
    // names.
    auto start = [&] {
        if (csv) {
            if (key > 0) line += ',';
        } else {
            line += key > 0 ? ",\"" : "{\"";
            line += kExperimentKeys[key];
            line += "\":";
        }
        ++key;
    };
    auto number = [&](std::string_view v) {
        start();
        if (csv) append_csv_field(line, v);
        else line += json_number_syntax(v) ? v : std::string_view("null");
    };
    auto text = [&](std::string_view v) {
        start();
        if (csv) append_csv_field(line, v);
        else append_json_string(line, v);
    };
    for (std::string_view v : numbers) number(v);
    start();
    line += e.outcome.achieved ? "true" : "false";
    number(e.outcome.generation_or_limit);
    text(e.parameter_text);
    text(e.outcome_text);
    // A missing job is null in JSON, which keeps it apart from an empty text; CSV has just the
    // empty field.
    if (place.job.empty() && !csv) {
        start();
        line += "null";
    } else {
        text(place.job);
    }
    number(std::to_string(place.experiment));
    number(seed_text(place));
    text(source);
    line += csv ? "\r\n" : "}\n";
    out_.write(line.data(), static_cast<std::streamsize>(line.size()));
}

// Must be called after the last add(): a table with fewer rows than the sample has printed nothing
// yet. Without any experiment, CSV and tables still get their header and JSON gives no output.
// Further calls do nothing.
void experiment_writer::finish() {
    if (header_done_) return;
    header_done_ = true;
    if (format_ == format::csv) {
        print_csv_header(out_, kExperimentKeys);
        return;
    }
    if (format_ != format::table) return;
    widths_.assign(kExperimentTitles.size(), 0);
    for (std::size_t i = 0; i < kExperimentTitles.size(); ++i) widths_[i] = kExperimentTitles[i].size();
    for (const auto& line : first_rows_)
        for (std::size_t i = 0; i < line.size(); ++i) widths_[i] = std::max(widths_[i], line[i].size());
    print_table_line(kExperimentTitles, true);
    for (const auto& line : first_rows_) print_table_line(line, false);
    // The held rows are not needed again, and their memory is given back before a long listing
    // goes on.
    first_rows_.clear();
    first_rows_.shrink_to_fit();
}

namespace {

std::string_view unit_explanation(cost_unit unit) {
    return unit == cost_unit::evaluations ? " (K x generations)" : "";
}

// An unknown value is "?", while an infinite one passes through to fixed_text and appears as
// "inf".
std::string table_text(const std::optional<double>& v, int decimals) {
    if (!v || std::isnan(*v)) return "?";
    return fixed_text(*v, decimals);
}

}  // namespace

std::string round_trip_text(double v) {
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, v, std::chars_format::general);
    return std::string(text, result.ptr);
}

// CSV and JSON carry the figures in full, with one column per interval bound, and ignore the
// terminal width. Only the table rounds, joins the bounds and leaves columns out.
void print_summaries(std::ostream& out, const std::vector<setting_summary>& summaries, format f,
                     std::size_t terminal_width) {
    static const std::vector<std::string> keys = {
        "capacity", "goal", "error_level", "mutation", "crossover", "transcription", "runs", "successes",
        "success_rate", "success_rate_low", "success_rate_high", "unit", "ert", "ert_low", "ert_high", "cost_q1",
        "cost_median", "cost_q3", "mean_cost", "budget", "mean_fom", "experiments", "settings", "files",
        "source"};
    if (f != format::table) {
        if (f == format::csv) print_csv_header(out, keys);
        for (const setting_summary& s : summaries) {
            const parameter_fields& v = s.values;
            // Follows the order of `keys` above. The number of runs appears twice, as runs and
            // again as experiments.
            const row r = {number_cell(v.capacity), number_cell(v.goal), number_cell(v.error_level),
                           number_cell(v.mutation), number_cell(v.crossover), number_cell(v.transcription),
                           count_cell(s.runs), count_cell(s.successes), figure_cell(s.success_rate),
                           figure_cell(s.success_interval.low), figure_cell(s.success_interval.high),
                           text_cell(unit_name(s.unit)), figure_cell(s.ert), figure_cell(s.ert_interval.low),
                           figure_cell(s.ert_interval.high), figure_cell(s.cost_q1), figure_cell(s.cost_median),
                           figure_cell(s.cost_q3), figure_cell(s.mean_cost), figure_cell(budget(s, s.unit)),
                           figure_cell(s.mean_fom), count_cell(s.runs), text_cell(s.settings),
                           count_cell(s.files), text_cell(s.source)};
            if (f == format::csv) print_csv_line(out, r);
            else print_json_line(out, keys, r);
        }
        return;
    }
    // The table: the figures, the intervals as low..high, and where the runs came from.
    static const std::vector<std::string> titles = {"K", "goal", "E", "M", "CI", "T", "runs", "succ", "rate",
                                                    "rate 95%", "ert", "ert 95%", "q1", "median", "q3",
                                                    "mean FOM", "source"};
    // The lists given to print_table at the end refer to these columns by position: 16 is the
    // source, the only one shortened and the first dropped, followed by the mean FOM at 15. Adding
    // a title in the middle means renumbering them.
    std::vector<row> table;
    for (const setting_summary& s : summaries) {
        const parameter_fields& v = s.values;
        // One file is named; several are only counted, as in "3 files".
        const std::string source = s.files == 1 ? s.source : std::to_string(s.files) + " files";
        // Joined bounds such as 0.1000..0.9000 are no numbers, but a number cell gets them
        // right-aligned. These cells go only to the table, so no JSON reader meets them.
        auto n = [](std::string t) { return number_cell(t); };
        table.push_back({number_cell(v.capacity), number_cell(v.goal), number_cell(v.error_level),
                         number_cell(v.mutation), number_cell(v.crossover), number_cell(v.transcription),
                         count_cell(s.runs), count_cell(s.successes), n(table_text(s.success_rate, 3)),
                         n(table_text(s.success_interval.low, 4) + ".." + table_text(s.success_interval.high, 4)),
                         n(table_text(s.ert, 2)),
                         n(table_text(s.ert_interval.low, 2) + ".." + table_text(s.ert_interval.high, 2)),
                         n(table_text(s.cost_q1, 2)), n(table_text(s.cost_median, 1)), n(table_text(s.cost_q3, 2)),
                         n(table_text(s.mean_fom, 3)), text_cell(source)});
    }
    // The unit is taken from the first summary and stands for the whole table, so the summaries
    // must share one unit.
    if (!summaries.empty())
        out << "Costs in " << unit_name(summaries.front().unit) << unit_explanation(summaries.front().unit) << '\n';
    // Source first, then the figures a reader can best spare.
    print_table(out, titles, table, {terminal_width, {16}, {16, 15, 12, 14, 7, 8, 1, 5, 4, 3}});
}

}  // namespace garesult
