/*
 * Builds records in memory: text over a field of spaces, then CR LF, written last and so replacing
 * text characters 79 and 80.
 */
#include "tools/reading/hand_made_records.hpp"

namespace tools_test {

std::string record_with_length(std::string_view text, unsigned char length) {
    std::string r(81, ' ');
    r[0] = static_cast<char>(length);
    // Texts of at most 80 characters keep the record at 81 bytes.
    r.replace(1, text.size(), text);
    r[79] = '\r';
    r[80] = '\n';
    return r;
}

std::string record(std::string_view text) { return record_with_length(text, static_cast<unsigned char>(text.size())); }

}  // namespace tools_test
