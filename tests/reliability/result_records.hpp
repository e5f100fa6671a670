#pragma once
// Reading a results file and a console transcript back, for checks that records are whole
// and that the console echoed exactly the records that reached the file.
#include <string>
#include <vector>

namespace reliability {

struct results_content {
    std::vector<std::string> texts;  // the text of every whole record, in order
    std::size_t invalid = 0;         // whole 81-byte chunks that are not well-formed records
    std::size_t tail = 0;            // bytes of a trailing partial record
};
results_content read_results(const std::string& bytes);

// The echoed record texts on the console: lines that begin a parameter or outcome record.
std::vector<std::string> echoed_records(const std::string& console);

// The bytes of a file made of the given records.
std::string records_bytes(const std::vector<std::string>& texts);

// The program's argument list for one quick experiment per call: a population of 1000
// and error level 1 end every experiment in its first generation.
std::vector<std::string> quick_run(int experiments);

}  // namespace reliability
