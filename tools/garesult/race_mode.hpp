#pragma once
// The races among the reader's inputs, for the report: a folder named as an input that
// holds a race (its race.tsv and race-rules.tsv, as gasweep --race writes them) gets a
// section of its own.
#include <string>
#include <vector>

namespace garesult {

// One HTML section per input folder that holds a race; what cannot be read of one is
// said on standard error, and that race gets no section.
std::vector<std::string> race_sections(const std::vector<std::string>& inputs);

}  // namespace garesult
