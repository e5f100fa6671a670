#pragma once
// A job's trajectories kept in step with its results file when it runs again from the
// experiments it keeps: gademo writes an experiment's trajectory just before its pair,
// so a job that was stopped may hold one trajectory (or a line cut short) more.
#include <filesystem>
#include <string>
#include <string_view>

namespace reading {

// The trajectories text cut to experiments 1..experiments: the header, then the first
// line of each of those numbers, in file order; lines of other numbers, malformed ones
// and a last line without its line end are left out. Empty when the text does not
// start with the header (the file is then not kept).
std::string trajectories_for(std::string_view text, int experiments);

// The same of the folder's trajectories.tsv (a regular file, not reached through a
// symbolic link); empty when there is none to keep.
std::string kept_trajectories(const std::filesystem::path& folder, int experiments);

}  // namespace reading
