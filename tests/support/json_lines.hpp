#pragma once
// The records of a JSON Lines output of the reader: the lines after its first, which tells
// where the output came from ({"provenance":...}).
#include <string>
#include <vector>

// The text after the provenance line (all of it when its first line is none).
inline std::string json_records_text(const std::string& text) {
    if (text.rfind("{\"provenance\":", 0) != 0) return text;
    const std::size_t end = text.find('\n');
    return end == std::string::npos ? std::string() : text.substr(end + 1);
}

// Those lines, each without its line end.
inline std::vector<std::string> json_records(const std::string& text) {
    const std::string records = json_records_text(text);
    std::vector<std::string> lines;
    for (std::size_t start = 0, end; (end = records.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(records.substr(start, end - start));
    return lines;
}
