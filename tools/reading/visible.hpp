#pragma once
// Texts from a file made safe for a terminal and for every output.
#include <string>
#include <string_view>

namespace reading {

// A text fit for a terminal line and for any output: backslash as \\, CR, LF and tab as
// \r, \n and \t, other control characters (C0, DEL, C1) and bytes that are not part of
// valid UTF-8 as \xHH; valid UTF-8 otherwise kept.
std::string visible_text(std::string_view text);
void append_visible(std::string& out, std::string_view text);
// The length of the start of a text that visible_text keeps as it is, all of it ASCII.
std::size_t plain_prefix(std::string_view text);

}  // namespace reading
