/*
 * Builds a fixed-size record from a text and gives a view of the text in a record.
 */
#include "records/record.hpp"

#include <cstring>

#include "numeric/number_text.hpp"

OUT_REC_ make_record(std::string_view text) {
    OUT_REC_ record;
    record.fill(' ');
    if (text.size() > STRING_CAPACITY) text = text.substr(0, STRING_CAPACITY);
    record[0] = static_cast<std::uint8_t>(text.size());
    std::memcpy(record.data() + 1, text.data(), text.size());
    // Written after the text: one of 79 characters loses its last to the CR.
    record[79] = '\r';
    record[80] = '\n';
    return record;
}

std::string_view record_text(const OUT_REC_& record) {
    // The view points into the record and must not outlive it.
    return std::string_view(reinterpret_cast<const char*>(record.data()) + 1, record[0]);
}
