#pragma once
// Where a directory keeps its results file. The file system may tell names apart by
// case while the file is meant to be found whatever its case, so the lookup ignores it.
#include <optional>
#include <string>

// "garesult.dat", the name looked for, and "GARESULT.DAT", the name a new file gets.
inline constexpr char RESULTS_NAME[] = "garesult.dat";
inline constexpr char RESULTS_CREATED_NAME[] = "GARESULT.DAT";

struct results_lookup {
    // The entry of the directory that is the results file: "garesult.dat" itself, else
    // the byte-wise smallest name equal to it ignoring case.
    std::optional<std::string> name;
    // False when the directory could not be listed (no permission to read it, no memory):
    // then only the two exact names were tried, and a file under another spelling may
    // stand there unseen, so no new file may be created beside it.
    bool complete = true;
};
results_lookup look_up_results_file(const char* directory = ".");

// The name of the results file, if one was found.
std::optional<std::string> find_results_file(const char* directory = ".");
