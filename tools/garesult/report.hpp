#pragma once
// Printing experiments and summaries as an aligned table, as CSV (RFC 4180: CR LF line
// ends, a header row, fields quoted when they hold a comma or a quote) or as JSON Lines
// (one object per line). Every text field is made safe first: control characters and
// bytes that are not UTF-8 never reach the output as they are.
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "garesult/experiments.hpp"
#include "garesult/seeds.hpp"
#include "garesult/summary.hpp"

namespace garesult {

enum class format { table, csv, json };

// Writes one row per experiment as it comes, in constant memory; the table takes its
// column widths from the first rows (a later, longer value widens only its own line).
class experiment_writer {
public:
    experiment_writer(std::ostream& out, format f) : out_(out), format_(f) {}
    void add(const experiment& e, std::string_view source, const sweep_place& place);
    void finish();  // also when there was no row

private:
    void print_table_line(const std::vector<std::string>& cells, bool header);
    void write_line(const experiment& e, std::string_view source, const sweep_place& place);
    std::ostream& out_;
    format format_;
    bool header_done_ = false;
    std::vector<std::vector<std::string>> first_rows_;
    std::vector<std::size_t> widths_;
    std::string line_;
};

// A field of an output row: a text, a number as the record wrote it, a boolean, or a
// computed figure. In JSON, numbers go out unquoted and missing ones as null; a figure
// goes out as the shortest text that reads back the same double, and when it is not a
// finite number, as null followed by "<key>_note": "infinite" or "unknown" (CSV: inf or
// empty).
struct cell {
    enum kind { text, number, boolean, figure } type;
    std::string value;  // empty: not known
};
using row = std::vector<cell>;
cell text_cell(std::string_view s);
cell number_cell(std::string_view s);
cell boolean_cell(bool b);
cell count_cell(std::uint64_t n);
cell figure_cell(const std::optional<double>& v);

void print_csv_header(std::ostream& out, const std::vector<std::string>& keys);
void print_csv_line(std::ostream& out, const row& r);
void print_json_line(std::ostream& out, const std::vector<std::string>& keys, const row& r);

// How a table meets a terminal `width` columns wide (0: no limit): the text columns of
// `shorten` lose their starts (down to 16 columns), then the columns of `drop` are left
// out, each in its order, until the lines fit; a last line names what was left out.
struct table_fit {
    std::size_t width = 0;
    std::vector<std::size_t> shorten, drop;
};
// An aligned table: numbers right-aligned, texts left-aligned, unknown values as "?".
void print_table(std::ostream& out, const std::vector<std::string>& titles, const std::vector<row>& rows,
                 const table_fit& fit = {});

// `terminal_width` > 0: the table fits that many columns (table_fit).
void print_summaries(std::ostream& out, const std::vector<setting_summary>& summaries, format f,
                     std::size_t terminal_width = 0);

// A CSV field: the text made visible (visible_text), quoted when it holds a comma or a quote.
std::string csv_field(std::string_view text);
void append_csv_field(std::string& out, std::string_view text);
// A JSON string: valid UTF-8 kept as characters, written as \uXXXX escapes when not
// printable ASCII (so the line is ASCII); a byte that is not part of valid UTF-8 is taken
// as the Latin-1 character of that code.
std::string json_string(std::string_view text);
void append_json_string(std::string& out, std::string_view text);
// The text when it is a JSON number, else null.
std::string json_number(std::string_view text);

// The shortest text that reads back as the same double (finite v).
std::string round_trip_text(double v);
// A figure with a fixed number of decimals; "inf" / "-inf" for infinities.
std::string fixed_text(double v, int decimals);

}  // namespace garesult
