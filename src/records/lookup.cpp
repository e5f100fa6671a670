/*
 * Looks for the results file by its exact name first, then by a listing that ignores case, and
 * falls back to the second exact name when the listing fails.
 */
#include "records/lookup.hpp"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace {

bool exists(const std::string& directory, const char* name) {
    struct stat st {};
    // lstat does not follow links, so a dangling symbolic link counts as an existing entry.
    return ::lstat((directory + "/" + name).c_str(), &st) == 0;
}

// The smallest matching name in the listing; false when the listing failed.
bool search_listing(const char* directory, std::optional<std::string>& best) {
    DIR* dir = ::opendir(directory);
    if (dir == nullptr) return false;
    for (;;) {
        // readdir returns null both at the end and on an error; only errno, cleared beforehand,
        // tells them apart.
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (entry == nullptr) break;
        if (::strcasecmp(entry->d_name, RESULTS_NAME) != 0) continue;
        if (!best || std::strcmp(entry->d_name, best->c_str()) < 0) best = entry->d_name;
    }
    const bool listed = errno == 0;
    ::closedir(dir);
    return listed;
}

}  // namespace

results_lookup look_up_results_file(const char* directory) {
    results_lookup found;
    if (exists(directory, RESULTS_NAME)) {
        found.name = RESULTS_NAME;
        return found;
    }
    if (search_listing(directory, found.name)) return found;
    found.complete = false;
    // A listing that broke off may have left a name here that is not the smallest, so it is
    // dropped.
    found.name.reset();
    if (exists(directory, RESULTS_CREATED_NAME)) found.name = RESULTS_CREATED_NAME;
    return found;
}

std::optional<std::string> find_results_file(const char* directory) { return look_up_results_file(directory).name; }
