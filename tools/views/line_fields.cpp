/*
 * Appends a computed figure; the JSON helper is handed the key itself, since a null comes with a
 * note.
 */
#include "views/line_fields.hpp"

#include "views/figure.hpp"

namespace views {

void line_fields::figure(double v) {
    if (csv_) {
        next_key();
        append_csv_figure(line_, v);
        return;
    }
    line_ += key_ > 0 ? ',' : '{';
    append_json_figure(line_, keys_[key_], v);
    ++key_;
}

}  // namespace views
