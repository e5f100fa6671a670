#pragma once
// Printing experiments and summaries as an aligned table, as CSV (RFC 4180: CR LF line
// ends, a header row, fields quoted when they hold a comma or a quote) or as JSON Lines
// (one object per line). Every text field is made safe first: control characters and
// bytes that are not UTF-8 never reach the output as they are.
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "garesult/experiments.hpp"
#include "garesult/summary.hpp"

namespace garesult {

enum class format { table, csv, json };

// Writes one row per experiment as it comes, in constant memory; the table takes its
// column widths from the first rows (a later, longer value widens only its own line).
class experiment_writer {
public:
    experiment_writer(std::ostream& out, format f) : out_(out), format_(f) {}
    void add(const experiment& e, std::string_view source);
    void finish();  // also when there was no row

private:
    void print_table_line(const std::vector<std::string>& cells, bool header);
    void write_line(const experiment& e, std::string_view source);
    std::ostream& out_;
    format format_;
    bool header_done_ = false;
    std::vector<std::vector<std::string>> first_rows_;
    std::vector<std::size_t> widths_;
    std::string line_;
};

void print_summaries(std::ostream& out, const std::vector<setting_summary>& summaries, format f);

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
