#pragma once
// One line of CSV (RFC 4180) or of JSON Lines built field by field, in the order of its
// keys, in a buffer that is reused: a listing of millions of rows allocates nothing per
// row. A line may be built in parts (from any key on) and the parts joined.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "views/table.hpp"

namespace views {

class line_fields {
public:
    // `f` is csv or json; the keys name the fields (JSON), and outlive the builder.
    line_fields(format f, const std::vector<std::string>& keys) : csv_(f == format::csv), keys_(keys) {}
    // Starts a part at the field of key number `key` (0: a new line).
    void begin(std::size_t key = 0);
    // A number as a record writes it; in JSON null when it is not a JSON number.
    void number(std::string_view v);
    void count(std::uint64_t n);
    // A text made visible, and quoted or escaped as the format needs; in JSON null when
    // `null_when_empty` and the text is empty.
    void text(std::string_view v, bool null_when_empty = false);
    void boolean(bool b);
    // A computed figure (views/figure.hpp): in CSV the shortest text that reads back,
    // inf or empty; in JSON a number, or null with a note.
    void figure(double v);
    // A field that has no value here: empty in CSV, null in JSON.
    void absent();
    // Ends the line: CR LF in CSV, "}" and LF in JSON.
    void end_line();
    // What was built since begin().
    const std::string& part() const { return line_; }

private:
    void next_key();
    bool csv_;
    const std::vector<std::string>& keys_;
    std::size_t key_ = 0;
    std::string line_;
};

}  // namespace views
