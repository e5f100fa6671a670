#include "records/lookup.hpp"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <cstring>

std::optional<std::string> find_results_file(const char* directory) {
    const std::string exact = std::string(directory) + "/" + RESULTS_NAME;
    struct stat st {};
    if (::lstat(exact.c_str(), &st) == 0) return std::string(RESULTS_NAME);
    DIR* dir = ::opendir(directory);
    if (dir == nullptr) return std::nullopt;
    std::optional<std::string> best;
    while (const dirent* entry = ::readdir(dir)) {
        if (::strcasecmp(entry->d_name, RESULTS_NAME) != 0) continue;
        if (!best || std::strcmp(entry->d_name, best->c_str()) < 0) best = entry->d_name;
    }
    ::closedir(dir);
    return best;
}
