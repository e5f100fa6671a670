#pragma once
// What the reader takes from the program itself: the record layout (RECORD_SIZE, the
// 80-character text capacity STRING_CAPACITY), the lookup of the results file in a
// directory (find_results_file) and the wait for its lock (wait_for_lock), so both
// always agree on them. Nothing else of the program is used.
#include "numeric/number_text.hpp"
#include "records/lock.hpp"
#include "records/lookup.hpp"
#include "records/record.hpp"
