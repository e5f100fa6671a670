#pragma once
// Where a directory keeps its results file. The file system may tell names apart by
// case while the file is meant to be found whatever its case, so the lookup ignores it.
#include <optional>
#include <string>

// "garesult.dat", the name looked for, and "GARESULT.DAT", the name a new file gets.
inline constexpr char RESULTS_NAME[] = "garesult.dat";
inline constexpr char RESULTS_CREATED_NAME[] = "GARESULT.DAT";

// The name of the entry of the directory that is the results file, if any:
// "garesult.dat" itself, else the byte-wise smallest name equal to it ignoring case.
std::optional<std::string> find_results_file(const char* directory = ".");
