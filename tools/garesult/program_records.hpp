#pragma once
// What the reader takes from the program itself: the record layout (RECORD_SIZE, the
// 80-character text capacity STRING_CAPACITY) and the lookup of the results file in a
// directory (find_results_file), so both always agree on them. Nothing else of the
// program is used.
#include "driver/results_file.hpp"
#include "numeric/number_text.hpp"
