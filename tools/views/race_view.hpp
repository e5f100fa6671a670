#pragma once
// A race as a section of the HTML report: how it ran and why it ended, a table of its
// rounds, each drop with its evidence (the ratio of its ert to the best's, with the
// interval at that round's level), and the final set.
#include <string>

#include "analysis/race.hpp"

namespace views {

// The section for the race in folder `where` (as the user named it).
std::string race_section_html(const std::string& where, const analysis::race_summary& race);

}  // namespace views
