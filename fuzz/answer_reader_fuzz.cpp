// The answer reader over the input as standard input: prompt after prompt, each answer
// is the first 32 or 64 characters of the next run above code 32, and the rest of its
// line is consumed, exactly as a plain reading of the whole text gives.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "console/console.hpp"
#include "fuzz/fuzz_check.hpp"
#include "numeric/number_syntax.hpp"

namespace {

bool separates(unsigned char c) { return c <= 32; }

struct reference_reader {
    std::string_view text;
    std::size_t at = 0;
    std::optional<std::string> next(std::size_t examined) {
        while (at < text.size() && separates(static_cast<unsigned char>(text[at]))) ++at;
        if (at == text.size()) return std::nullopt;
        const std::size_t start = at;
        while (at < text.size() && !separates(static_cast<unsigned char>(text[at]))) ++at;
        std::string answer(text.substr(start, std::min(examined, at - start)));
        const std::size_t line_end = text.find('\n', at);
        at = line_end == std::string_view::npos ? text.size() : line_end + 1;
        return answer;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    reference_reader reference{text};
    std::size_t at = 0;
    bool past_end = false;
    auto next = [&]() -> int {
        if (at < text.size()) return static_cast<unsigned char>(text[at++]);
        FUZZ_CHECK(!past_end);  // the reader stops at the first end of input
        past_end = true;
        return -1;
    };
    // The seven prompts in their order of kinds, then again, until the input ends.
    static constexpr std::size_t kExamined[] = {32, 64, 32, 64, 64, 64, 32};
    for (std::size_t prompt = 0;; ++prompt) {
        const std::size_t examined = kExamined[prompt % 7];
        const std::optional<std::string> answer = console::scan_answer(next, examined);
        const std::optional<std::string> expected = reference.next(examined);
        FUZZ_CHECK(answer == expected);
        if (!answer) break;
        FUZZ_CHECK(answer->size() <= examined && !answer->empty());
        FUZZ_CHECK(at == reference.at || (at == text.size() && reference.at == text.size()));
        if (examined == 32) {
            (void)parse_integer(*answer);
        } else {
            (void)parse_real(*answer);
        }
        past_end = false;
    }
    return 0;
}
