#pragma once
// A count as the tools' messages and pages give it: "1,234,567".
#include <cstdint>
#include <string>

namespace reading {

inline std::string thousands(std::uint64_t v) {
    const std::string digits = std::to_string(v);
    std::string text;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) text += ',';
        text += digits[i];
    }
    return text;
}

}  // namespace reading
