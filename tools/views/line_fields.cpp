#include "views/line_fields.hpp"

#include <charconv>

#include "views/figure.hpp"
#include "views/text.hpp"

namespace views {

void line_fields::begin(std::size_t key) {
    line_.clear();
    key_ = key;
}

void line_fields::next_key() {
    if (csv_) {
        if (key_ > 0) line_ += ',';
    } else {
        line_ += key_ > 0 ? ",\"" : "{\"";
        line_ += keys_[key_];
        line_ += "\":";
    }
    ++key_;
}

void line_fields::number(std::string_view v) {
    next_key();
    if (csv_) append_csv_field(line_, v);
    else line_ += is_json_number(v) ? v : std::string_view("null");
}

void line_fields::count(std::uint64_t n) {
    next_key();
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
    line_.append(digits, end);
}

void line_fields::text(std::string_view v, bool null_when_empty) {
    next_key();
    if (csv_) append_csv_field(line_, v);
    else if (null_when_empty && v.empty()) line_ += "null";
    else append_json_string(line_, v);
}

void line_fields::boolean(bool b) {
    next_key();
    line_ += b ? "true" : "false";
}

void line_fields::figure(double v) {
    if (csv_) {
        next_key();
        line_ += csv_figure(v);
        return;
    }
    if (key_ > 0) line_ += ',';
    else line_ += '{';
    append_json_figure(line_, keys_[key_], v);
    ++key_;
}

void line_fields::absent() {
    next_key();
    if (!csv_) line_ += "null";
}

void line_fields::end_line() { line_ += csv_ ? "\r\n" : "}\n"; }

}  // namespace views
