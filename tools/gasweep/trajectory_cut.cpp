/*
 * Filters the text of a trajectories file down to its two header lines and the first line for each
 * experiment number from 1 to `experiments`; a text with another header gives an empty string. A
 * last line without a newline is dropped.
 */
#include "gasweep/trajectory_cut.hpp"

#include <charconv>
#include <set>

#include "records/trajectory_format.hpp"

namespace gasweep {

std::string trajectories_for(std::string_view text, int experiments) {
    std::string header = std::string(TRAJECTORY_FIRST_LINE) + "\n" + std::string(TRAJECTORY_COLUMNS) + "\n";
    if (text.substr(0, header.size()) != header) return {};
    text.remove_prefix(header.size());
    std::string kept = std::move(header);
    std::set<long long> seen;
    for (std::size_t end; (end = text.find('\n')) != std::string_view::npos; text.remove_prefix(end + 1)) {
        const std::string_view line = text.substr(0, end);
        const std::size_t tab = line.find('\t');
        long long number = 0;
        const auto [at, ec] = std::from_chars(line.data(), line.data() + (tab == std::string_view::npos ? 0 : tab), number);
        // The insert comes last, so only a valid number is remembered. With experiments = 3, lines
        // numbered 1, 2, 2, 5 leave 1 and the first 2.
        if (tab == std::string_view::npos || ec != std::errc() || at != line.data() + tab || number < 1 ||
            number > experiments || !seen.insert(number).second)
            continue;
        kept.append(line);
        kept += '\n';
    }
    return kept;
}

}  // namespace gasweep
