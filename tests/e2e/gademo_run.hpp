#pragma once
// Runs of the gademo binary in a fresh directory with the clock frozen.
#include <string>
#include <vector>

#include "support/child_process.hpp"
#include "support/scratch_directory.hpp"

constexpr char kFrozenTime[] = "10:11:12.34";

struct gademo_run {
    scratch_directory directory;
    child_result result;
    std::string results_file() const { return read_file(directory.path() / "GARESULT.DAT"); }
};

// Runs the program (its trace switch as built) with these arguments and this typed input.
void run_gademo(gademo_run& run, const std::vector<std::string>& arguments, const std::string& input = "",
                const std::string& time = kFrozenTime);

// Tests of the exact console output need the program built without traces.
#define SKIP_IF_BINARY_TRACES() \
    if (GADEMO_BINARY_TRACES) GTEST_SKIP() << "gademo is built with traces on"
