#include "reading/visible.hpp"

#include <array>

namespace reading {

namespace {

bool plain_byte(unsigned char c) { return c >= 0x20 && c < 0x7F && c != '\\'; }

// The second and third bytes of U+202A..U+202E and U+2066..U+2069 after 0xE2.
bool bidi_control(unsigned char second, unsigned char third) {
    return (second == 0x80 && third >= 0xAA && third <= 0xAE) || (second == 0x81 && third >= 0xA6 && third <= 0xA9);
}

}  // namespace

constexpr std::array<bool, 256> kPlain = [] {
    std::array<bool, 256> t{};
    for (int c = 0; c < 256; ++c) t[static_cast<std::size_t>(c)] = c >= 0x20 && c < 0x7F && c != '\\';
    return t;
}();

std::size_t plain_prefix(std::string_view text) {
    std::size_t plain = 0;
    while (plain < text.size() && kPlain[static_cast<unsigned char>(text[plain])]) ++plain;
    return plain;
}

void append_visible(std::string& out, std::string_view text) {
    const std::size_t plain = plain_prefix(text);
    out.append(text.substr(0, plain));
    if (plain == text.size()) return;
    auto hex = [&](unsigned char c) {
        static constexpr char kDigits[] = "0123456789ABCDEF";
        out += "\\x";
        out += kDigits[c >> 4];
        out += kDigits[c & 15];
    };
    for (std::size_t i = plain; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            if (plain_byte(c)) out += static_cast<char>(c);
            else if (c == '\\') out += "\\\\";
            else if (c == '\r') out += "\\r";
            else if (c == '\n') out += "\\n";
            else if (c == '\t') out += "\\t";
            else hex(c);
            ++i;
            continue;
        }
        // A valid UTF-8 sequence (no overlong form, no surrogate, at most U+10FFFF) is kept,
        // except the C1 controls U+0080..U+009F.
        const std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
        bool valid = length != 0 && c <= 0xF4 && i + length <= text.size();
        for (std::size_t k = 1; valid && k < length; ++k)
            valid = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
        if (valid) {
            const auto c1 = static_cast<unsigned char>(text[i + 1]);
            if (c == 0xE0 && c1 < 0xA0) valid = false;
            if (c == 0xED && c1 >= 0xA0) valid = false;
            if (c == 0xF0 && c1 < 0x90) valid = false;
            if (c == 0xF4 && c1 >= 0x90) valid = false;
            if (c == 0xC2 && c1 < 0xA0) valid = false;  // C1 control
            // The bidirectional embeddings, overrides and isolates (U+202A..U+202E,
            // U+2066..U+2069) reorder what a terminal shows around them: a name could
            // pass for another.
            if (length == 3 && c == 0xE2 && bidi_control(c1, static_cast<unsigned char>(text[i + 2]))) valid = false;
        }
        if (!valid) {
            hex(c);
            ++i;
            continue;
        }
        out.append(text.substr(i, length));
        i += length;
    }
}

std::string visible_text(std::string_view text) {
    std::string out;
    append_visible(out, text);
    return out;
}

}  // namespace reading
