// Number text of every stored real and every integer: the sign, the field width, the
// length limits, and reading the text back gives the value (exactly, for the 18-digit
// scientific form; to the decimals, for the fixed form).
#include <cmath>
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <limits>
#include <string>

#include "fuzz/fuzz_check.hpp"
#include "numeric/number_syntax.hpp"
#include "numeric/number_text.hpp"

namespace {

std::string trimmed(const std::string& s) { return s.substr(std::min(s.find_first_not_of(' '), s.size())); }

// `stored`: x is a REAL's value, so its 18 digits must lead back to the same REAL.
void check_real(WORKING x, int width, int decimals, bool stored) {
    const std::string text = real_text(x, width, decimals);
    const std::string core = trimmed(text);
    const std::string natural = real_text(x, 0, decimals);
    FUZZ_CHECK(text.size() == std::max(natural.size(), static_cast<std::size_t>(width)));
    FUZZ_CHECK(text.ends_with(natural) && trimmed(natural) == core);
    FUZZ_CHECK(real_string(x, width, decimals).size() <= STRING_CAPACITY);
    if (std::isnan(x)) {
        FUZZ_CHECK(core == "NaN");
        return;
    }
    if (std::isinf(x)) {
        FUZZ_CHECK(core == (x < 0 ? "-Inf" : "Inf"));
        return;
    }
    FUZZ_CHECK((core[0] == '-') == (x < 0));
    const std::optional<WORKING> back = parse_real(core);
    if (!back) {
        // The 18 digits of a working value at the top of its range may round past it.
        FUZZ_CHECK(std::fabs(x) > 1e4931L);
        return;
    }
    if (std::fabs(x) >= 1e36L) {
        FUZZ_CHECK(natural.size() == 26);
        FUZZ_CHECK(core.find('E') == core.size() - 6);
        if (stored) FUZZ_CHECK(REAL(*back).bytes() == REAL(x).bytes());
        return;
    }
    FUZZ_CHECK(core.size() <= 1 + 36 + 1 + 18);
    const int places = std::min(std::max(decimals, 0), 18);
    const WORKING allowed = 0.51L * std::pow(10.0L, -places) + std::fabs(x) * 1e-17L;
    FUZZ_CHECK(std::fabs(*back - x) <= allowed);
}

void check_integer(std::int32_t v, int width) {
    const std::string text = integer_text(v, width);
    FUZZ_CHECK(text.size() >= static_cast<std::size_t>(std::max(width, 0)));
    const std::optional<std::int32_t> back = parse_integer(trimmed(text));
    // -2147483648 has no decimal form in the syntax: its magnitude is above 2147483647.
    if (v == std::numeric_limits<std::int32_t>::min()) {
        FUZZ_CHECK(!back);
    } else {
        FUZZ_CHECK(back == v);
    }
    FUZZ_CHECK(integer_string(v, width).size() <= STRING_CAPACITY);
}

}  // namespace

// Input: width, decimals, then six bytes of a stored real (or ten of a working value),
// and four bytes of an integer.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2 + 6) return 0;
    const int width = data[0] % 96;
    const int decimals = static_cast<int>(data[1] % 24) - 2;
    data += 2;
    size -= 2;
    BYTE_MAP_ bytes;
    std::memcpy(bytes.data(), data, bytes.size());
    check_real(static_cast<WORKING>(REAL::from_bytes(bytes)), width, decimals, true);
    if (size >= 10) {
        // Only the encodings the x87 itself produces: the explicit integer bit is set
        // exactly when the exponent is not zero.
        std::uint8_t raw[sizeof(WORKING)] = {};
        std::memcpy(raw, data, 10);
        const bool has_exponent = ((raw[9] & 0x7F) | raw[8]) != 0;
        raw[7] = has_exponent ? (raw[7] | 0x80) : (raw[7] & 0x7F);
        WORKING w;
        std::memcpy(&w, raw, sizeof w);
        check_real(w, width, decimals, false);
    }
    if (size >= 14) {
        std::int32_t v;
        std::memcpy(&v, data + 10, 4);
        check_integer(v, width);
    }
    return 0;
}
