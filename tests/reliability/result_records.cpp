#include "reliability/result_records.hpp"

#include <cstring>

#include "driver/results_file.hpp"

namespace reliability {

results_content read_results(const std::string& bytes) {
    results_content c;
    std::size_t at = 0;
    for (; at + RECORD_SIZE <= bytes.size(); at += RECORD_SIZE) {
        OUT_REC_ record;
        std::memcpy(record.data(), bytes.data() + at, RECORD_SIZE);
        const std::string text(record_text(record));
        if (record[0] > 80 || make_record(text) != record)
            ++c.invalid;
        else
            c.texts.push_back(text);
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
    for (const std::string& t : texts) {
        const OUT_REC_ r = make_record(t);
        bytes.append(reinterpret_cast<const char*>(r.data()), r.size());
    }
    return bytes;
}

std::vector<std::string> quick_run(int experiments) {
    return {"1000", "3.14", "1", "0.9", "0.5", "0.95", std::to_string(experiments)};
}

}  // namespace reliability
