#pragma once
// Results-file records built byte by byte, so the tools are tested against the layout
// itself and not against the program's own writer.
#include <string>
#include <string_view>

namespace tools_test {

// An 81-byte record laid out by hand: length byte, text, spaces, CR LF at 79 and 80.
std::string record(std::string_view text);
// A record with its length byte set to any value (the text field as for `text`).
std::string record_with_length(std::string_view text, unsigned char length);

}  // namespace tools_test
