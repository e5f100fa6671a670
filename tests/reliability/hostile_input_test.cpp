// Whatever arrives on standard input: the answer reader keeps at most 32 or 64
// characters and constant memory, however long the line and whatever its bytes.
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "console/console.hpp"
#include "reliability/result_records.hpp"
#include "support/child_process.hpp"

namespace reliability {
namespace {

// Feeds bytes one at a time, as standard input would, and remembers how far it got.
struct byte_feed {
    std::string bytes;
    std::size_t at = 0;
    // The cast keeps byte 0xff at 255, since a plain signed char would turn it into -1, the value
    // that means end of input. Once the bytes run out, each further call returns -1 and leaves
    // `at` unmoved.
    int operator()() { return at < bytes.size() ? static_cast<unsigned char>(bytes[at++]) : -1; }
};

struct scan_case {
    const char* why;
    std::string input;
    std::size_t examined;
    // No value means the input ended before an answer began; an empty string is an answer of which
    // nothing was kept, as when `examined` is 0.
    std::optional<std::string> answer;
    std::string left;  // what the next read sees
};

std::vector<scan_case> scan_cases() {
    using namespace std::string_literals;
    // The `s` suffix keeps embedded NULs, where a plain literal would end at the first. Splitting
    // "\0" from the digit after it stops the octal escape from taking that digit in.
    return {
        {"answer and the rest of its line", "  12 34\nnext", 32, "12", "next"},
        {"empty and control lines skipped", "\n\r\n\t\x01\x1f 7\r\n8", 32, "7", "8"},
        {"NUL is a separator", "\0\0""5\0""6\n"s, 32, "5", ""},
        {"CR is a separator, not a line end", "9\r9\n1", 32, "9", "1"},
        {"DEL and bytes above 127 are answer characters", "\x7f\xff\x80 x\ny", 32, "\x7f\xff\x80", "y"},
        {"only the first characters are kept", std::string(40, '1') + "\nz", 32, std::string(32, '1'), "z"},
        {"a real keeps 64", std::string(70, '2') + " tail\n.", 64, std::string(64, '2'), "."},
        {"end of input before any answer", " \n\t\0"s, 32, std::nullopt, ""},
        {"end of input inside the answer", "42", 32, "42", ""},
        {"nothing kept when nothing is examined", "abc\nd", 0, "", "d"},
    };
}

TEST(ScanAnswer, FollowsTheReadingRule) {
    for (const scan_case& c : scan_cases()) {
        SCOPED_TRACE(c.why);
        byte_feed feed{c.input};
        // Passed by reference so that `feed.at` advances here; a copy would leave it at 0 and
        // spoil the next check. With 40 ones and "\nz", 32 are kept but 41 bytes are consumed,
        // leaving "z".
        EXPECT_EQ(console::scan_answer(std::ref(feed), c.examined), c.answer);
        EXPECT_EQ(c.input.substr(feed.at), c.left);
    }
}

constexpr std::size_t kHostileBytes = 100u << 20;

// Writes `count` copies of the byte, then the tail, in large blocks.
std::function<void(int)> flood(char byte, std::size_t count, std::string tail) {
    // Captured by value, because the writer runs after `flood` has returned.
    return [byte, count, tail](int fd) {
        const std::string block(1 << 16, byte);
        for (std::size_t sent = 0; sent < count;) {
            const std::size_t n = std::min(block.size(), count - sent);
            // A partial write needs no offset into the block: all its bytes are equal, so the next
            // round can start from its beginning again.
            const ssize_t w = ::write(fd, block.data(), n);
            if (w <= 0) return;
            sent += static_cast<std::size_t>(w);
        }
        const ssize_t ignored = ::write(fd, tail.data(), tail.size());
        (void)ignored;
    };
}

child_result answer_with(const std::string& directory, std::function<void(int)> writer) {
    // With no arguments the program reads its answers from standard input.
    child_options o = program_in(directory, {});
    o.stdin_writer = std::move(writer);
    return run_child(o);
}

// Far below the 100 MiB sent, so a reader that stored the whole line would exceed it.
constexpr long kGrowthAllowedKb = 8 * 1024;

TEST(HostileInput, HugeAnswersDoNotGrowTheProcess) {
    scratch_directory dir;
    // A one-character answer ends with the same exit code as the long line, so the two peaks
    // compare like with like.
    const child_result baseline = answer_with(dir.path(), flood('x', 1, "\n"));
    ASSERT_EQ(baseline.exit_code(), 106);

    const child_result long_line = answer_with(dir.path(), flood('x', kHostileBytes, "\n"));
    EXPECT_EQ(long_line.exit_code(), 106);
    EXPECT_LT(long_line.max_rss_kb, baseline.max_rss_kb + kGrowthAllowedKb) << "baseline " << baseline.max_rss_kb;

    const child_result digits = answer_with(dir.path(), flood('7', kHostileBytes, "\n"));
    EXPECT_EQ(digits.exit_code(), 106) << "only 32 digits are examined: too large for 32 bits";
    EXPECT_LT(digits.max_rss_kb, baseline.max_rss_kb + kGrowthAllowedKb);

    // NUL bytes are separators: skipped, and the answers after them are read as usual.
    const child_result nuls = answer_with(dir.path(), flood('\0', kHostileBytes, "1000\n3.14\n1\n0.9\n0.5\n0.95\n1\n"));
    EXPECT_EQ(nuls.exit_code(), 0);
    // The last answer asks for one experiment, which echoes a parameter record and an outcome
    // record.
    EXPECT_EQ(echoed_records(nuls.out).size(), 2u);
    EXPECT_LT(nuls.max_rss_kb, baseline.max_rss_kb + kGrowthAllowedKb);

    const child_result only_nuls = answer_with(dir.path(), flood('\0', kHostileBytes, ""));
    EXPECT_EQ(only_nuls.exit_code(), 106) << "end of input while waiting for an answer";
    EXPECT_LT(only_nuls.max_rss_kb, baseline.max_rss_kb + kGrowthAllowedKb);
    std::printf("max RSS (KB): baseline %ld, long line %ld, digits %ld, NULs %ld\n", baseline.max_rss_kb,
                long_line.max_rss_kb, digits.max_rss_kb, only_nuls.max_rss_kb);
}

}  // namespace
}  // namespace reliability
