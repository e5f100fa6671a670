#pragma once
// One line of CSV (RFC 4180) or of JSON Lines built field by field, in the order of its
// keys, in a buffer that is reused: a listing of millions of rows allocates nothing per
// row. A line may be built in parts (from any key on), and a part kept to be appended to
// later lines. Inline: a listing calls these a dozen times per row.
#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "views/table.hpp"
#include "views/text.hpp"

namespace views {

class line_fields {
public:
    // `f` is csv or json; the keys name the fields (JSON), and outlive the builder.
    line_fields(format f, const std::vector<std::string>& keys) : csv_(f == format::csv), keys_(keys) {}
    // Starts a part at the field of key number `key` (0: a new line).
    void begin(std::size_t key = 0) {
        line_.clear();
        key_ = key;
    }
    // A number as a record writes it; in JSON null when it is not a JSON number.
    [[gnu::always_inline]] void number(std::string_view v) {
        next_key();
        if (csv_) append_csv_field(line_, v);
        else line_ += is_json_number(v) ? v : std::string_view("null");
    }
    [[gnu::always_inline]] void count(std::uint64_t n) {
        next_key();
        char digits[24];
        line_.append(digits, static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, n).ptr - digits));
    }
    // A text made visible, and quoted or escaped as the format needs; in JSON null when
    // `null_when_empty` and the text is empty.
    [[gnu::always_inline]] void text(std::string_view v, bool null_when_empty = false) {
        next_key();
        if (csv_) append_csv_field(line_, v);
        else if (null_when_empty && v.empty()) line_ += "null";
        else append_json_string(line_, v);
    }
    [[gnu::always_inline]] void boolean(bool b) {
        next_key();
        line_ += b ? "true" : "false";
    }
    // A computed figure (views/figure.hpp): in CSV the shortest text that reads back,
    // inf or empty; in JSON a number, or null with a note.
    void figure(double v);
    // A field that has no value here: empty in CSV, null in JSON.
    void absent() {
        next_key();
        if (!csv_) line_ += "null";
    }
    // A part built before from this one's key on, holding `fields` fields.
    void append_part(std::string_view part, std::size_t fields) {
        line_ += part;
        key_ += fields;
    }
    // Ends the line: CR LF in CSV, "}" and LF in JSON.
    void end_line() { line_ += csv_ ? "\r\n" : "}\n"; }
    // What was built since begin().
    const std::string& part() const { return line_; }

private:
    // The separator before a field, and in JSON its key.
    [[gnu::always_inline]] void next_key() {
        if (!csv_) return json_key();
        if (key_++ > 0) line_.push_back(',');
    }
    void json_key() {
        line_ += key_ > 0 ? ",\"" : "{\"";
        line_ += keys_[key_++];
        line_ += "\":";
    }
    bool csv_;
    const std::vector<std::string>& keys_;
    std::size_t key_ = 0;
    std::string line_;
};

}  // namespace views
