#include "reliability/result_records.hpp"

namespace reliability {

namespace {

// The record layout, laid out by hand rather than by the program's own writer: the
// length byte L (0..80), the text from offset 1, spaces up to offset 78, CR LF at 79 and
// 80 (over the text's last characters when L is 79 or 80).
constexpr std::size_t kRecord = 81;

bool well_formed(const std::string& record) {
    const auto length = static_cast<unsigned char>(record[0]);
    if (length > 80 || record[79] != '\r' || record[80] != '\n') return false;
    for (std::size_t i = 1 + length; i < 79; ++i)
        if (record[i] != ' ') return false;
    return true;
}

}  // namespace

results_content read_results(const std::string& bytes) {
    results_content c;
    std::size_t at = 0;
    for (; at + kRecord <= bytes.size(); at += kRecord) {
        const std::string record = bytes.substr(at, kRecord);
        if (well_formed(record))
            c.texts.push_back(record.substr(1, static_cast<unsigned char>(record[0])));
        else
            ++c.invalid;
    }
    c.tail = bytes.size() - at;
    return c;
}

std::vector<std::string> echoed_records(const std::string& console) {
    std::vector<std::string> found;
    std::size_t start = 0;
    while (start < console.size()) {
        std::size_t end = console.find("\r\n", start);
        if (end == std::string::npos) end = console.size();
        const std::string line = console.substr(start, end - start);
        if (line.rfind("K:", 0) == 0 || line.rfind("Achieved goal", 0) == 0 || line.rfind("No better", 0) == 0)
            found.push_back(line);
        start = end + 2;
    }
    return found;
}

std::string records_bytes(const std::vector<std::string>& texts) {
    std::string bytes;
    for (const std::string& t : texts) {  // texts of at most 78 characters
        std::string record(kRecord, ' ');
        record[0] = static_cast<char>(t.size());
        record.replace(1, t.size(), t);
        record[79] = '\r';
        record[80] = '\n';
        bytes += record;
    }
    return bytes;
}

std::vector<std::string> quick_run(int experiments) {
    return {"1000", "3.14", "1", "0.9", "0.5", "0.95", std::to_string(experiments)};
}

}  // namespace reliability
