/*
 * Cuts a job's trajectories text down to the experiments it keeps. The folder's file is read whole
 * into memory, then filtered line by line on the first column alone, the rest of each line being
 * copied as it stands. An empty result covers a missing file, a failed read and a text with
 * another header.
 */
#include "reading/trajectory_cut.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <set>

#include "reading/trajectories.hpp"
#include "records/trajectory_format.hpp"

namespace reading {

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
        const auto [at, ec] =
            std::from_chars(line.data(), line.data() + (tab == std::string_view::npos ? 0 : tab), number);
        // The number must fill its column, so "3x" is refused by the end test. The insert comes
        // last, so only numbers in range enter the set.
        if (tab == std::string_view::npos || ec != std::errc() || at != line.data() + tab || number < 1 ||
            number > experiments || !seen.insert(number).second)
            continue;
        kept.append(line);
        kept += '\n';
    }
    return kept;
}

std::string kept_trajectories(const std::filesystem::path& folder, int experiments) {
    // O_NONBLOCK keeps the open from hanging on a FIFO before fstat can turn it away.
    const int fd =
        ::open((folder / kTrajectoriesName).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return {};
    struct stat st {};
    std::string text;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        char buffer[1 << 16];
        for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) != 0;) {
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                // Part of a file would pass for a shorter whole one.
                text.clear();
                break;
            }
            text.append(buffer, static_cast<std::size_t>(n));
        }
    }
    ::close(fd);
    return trajectories_for(text, experiments);
}

}  // namespace reading
