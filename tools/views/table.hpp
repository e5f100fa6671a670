#pragma once
// Rows of fields printed as an aligned table, as CSV (RFC 4180: CR LF line ends, a header
// row, fields quoted when they hold a comma or a quote) or as JSON Lines (one object per
// line). Every text field is made visible first.
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace views {

enum class format { table, csv, json };

// A field of an output row: a text, a number as the record wrote it, a boolean, or a
// computed figure. In JSON, numbers go out unquoted and missing ones as null; a figure
// goes out as the shortest text that reads back the same double, and when it is not a
// finite number, as null followed by "<key>_note" (figure.hpp; CSV: inf or empty).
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

// One line of a table of `width` columns, its values already as shown: right-aligned
// where `right`, the last column not padded.
void print_aligned(std::ostream& out, const std::vector<std::string>& values, const std::vector<std::size_t>& width,
                   const std::vector<bool>& right);
// The columns a text takes on a terminal: one per character (UTF-8 continuation bytes
// take none).
std::size_t columns_of(std::string_view text);
// A cell as a table shows it: its text made visible, "?" when it is not known.
std::string shown(const cell& c);

}  // namespace views
