#include "engine/selection.hpp"

#include <algorithm>
#include <cmath>

#include "diagnostics/traces.hpp"
#include "driver/experiment.hpp"

WORKING raw_weight(WORKING distance) {
    if (distance == 0.0L) return 1.0L;  // the limit of the weight; ln 0 does not exist
    const REAL DIST = std::log(distance);
    return 1.0L - 1.0L / (std::exp(-static_cast<WORKING>(DIST)) + 1.0L);
}

namespace {

void tabulate_running_sums(EXPERIMENT_STATE& s) {
    REAL SO_FAR = 0.0L;
    for (int II = 0; II <= s.K; ++II) {
        SO_FAR = static_cast<WORKING>(SO_FAR) + static_cast<WORKING>(s.SEL_DIST[II]);
        s.so_far_table[II] = SO_FAR;
    }
}

}  // namespace

void GENERATE_SELECTIONIST_DISTRIBUTION(EXPERIMENT_STATE& s) {
    REAL SUM_DISTANCE = 0.0L;
    for (int II = 0; II <= s.K; ++II) {
        // HOW_FAR holds this generation's DISTANCE of every member.
        s.SEL_DIST[II] = raw_weight(s.HOW_FAR[II]);
        SUM_DISTANCE = static_cast<WORKING>(SUM_DISTANCE) + static_cast<WORKING>(s.SEL_DIST[II]);
    }
    if (static_cast<WORKING>(SUM_DISTANCE) == 0.0L) {
        // Every member is too far to weigh anything: choose among them uniformly.
        for (int II = 0; II <= s.K; ++II) s.SEL_DIST[II] = 1.0L;
        SUM_DISTANCE = static_cast<WORKING>(s.K + 1);
    }
    trace_distribution_header();
    for (int II = 0; II <= s.K; ++II) {
        s.SEL_DIST[II] = static_cast<WORKING>(s.SEL_DIST[II]) / static_cast<WORKING>(SUM_DISTANCE);
        trace_distribution_row(s.POP[II], s.SEL_DIST[II]);
    }
    trace_distribution_end();
    tabulate_running_sums(s);
}

int FIND_PARENT(const EXPERIMENT_STATE& s, WORKING PROB) {
    // The running sums never decrease, so the walk's stopping index is the first
    // sum that reaches PROB.
    const REAL* first = s.so_far_table.data();
    const REAL* last = first + s.K + 1;
    const REAL* found = std::lower_bound(first, last, PROB, [](const REAL& sum, WORKING p) {
        return static_cast<WORKING>(sum) < p;
    });
    if (found != last) return static_cast<int>(found - first);
    for (int II = s.K; II > 0; --II)
        if (static_cast<WORKING>(s.SEL_DIST[II]) > 0.0L) return II;
    return 0;
}
