#pragma once
// Printing experiments and summaries as an aligned table, as CSV (RFC 4180: CR LF line
// ends, a header row, fields quoted when they hold a comma, a quote or a line end) or
// as JSON Lines (one object per line).
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "garesult/experiments.hpp"

namespace garesult {

enum class format { table, csv, json };

void print_experiments(std::ostream& out, const std::vector<experiment>& experiments, format f);
void print_summaries(std::ostream& out, const std::vector<settings_summary>& summaries, format f);

std::string csv_field(std::string_view text);
std::string json_string(std::string_view text);

}  // namespace garesult
