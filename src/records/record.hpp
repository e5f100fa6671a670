#pragma once
// A results-file record: a length byte L (0..80), L characters of text, spaces, and
// CR LF at offsets 79 and 80 (over the text when L is 79 or 80). Every experiment
// appends two: its parameter record and its outcome record.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

constexpr std::size_t RECORD_SIZE = 81;
using OUT_REC_ = std::array<std::uint8_t, RECORD_SIZE>;

// A record holding (the first 80 characters of) a text.
OUT_REC_ make_record(std::string_view text);
// The L text characters of a record, as the console echoes them. The length byte is
// trusted: check it first on a record read from a file.
std::string_view record_text(const OUT_REC_& record);
