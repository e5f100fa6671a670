/*
 * Runs one experiment of a genetic search for a member close to GOAL. DEMO sets up the state and
 * the starting population, then repeats evaluation, selection, the end test and breeding until
 * DONE reports success or the generation limit. The steps share EXPERIMENT_STATE: evaluation fills
 * HOW_FAR, DONE takes its minimum into HOW_CLOSE, and the progress line prints that as a
 * percentage of GOAL.
 */
#include "driver/experiment.hpp"

#include <cmath>
#include <memory>
#include <string>

#include "console/console.hpp"
#include "diagnostics/traces.hpp"
#include "driver/params.hpp"
#include "driver/results_file.hpp"
#include "driver/seeds.hpp"
#include "driver/trajectory.hpp"
#include "engine/breeding.hpp"
#include "engine/selection.hpp"
#include "numeric/number_text.hpp"
#include "numeric/random.hpp"

void INITIALIZE(EXPERIMENT_STATE& s) {
    // K is the highest index, not the size, so loops over the members run to K inclusive.
    s.K = static_cast<std::int16_t>(PARAMS.K - 1);
    s.GOAL = PARAMS.G;
    s.ERROR_LEVEL = PARAMS.E;
    s.MUTATION_THRESHOLD = PARAMS.M;
    s.CROSS2INVERS = PARAMS.C;
    s.TRANSCRIBE = PARAMS.T;
    s.GENERATION_NUMBER = 1;
    s.SUCCESS = false;
    s.CLOSE_ENOUGH = static_cast<WORKING>(s.GOAL) / static_cast<WORKING>(s.ERROR_LEVEL);
    // Nine doublings give 512 times ERROR_LEVEL; with an error level of 100 and 50 members the
    // limit is 51200 / 50 / 2 = 512 generations.
    REAL limit = static_cast<WORKING>(s.ERROR_LEVEL);
    for (int doubling = 0; doubling < 9; ++doubling) limit = static_cast<WORKING>(limit) * 2.0_w;
    s.MAX_GENERATIONS = static_cast<WORKING>(limit) / static_cast<WORKING>(s.K + 1) / 2.0_w;

    std::string line = "Maximum # of generations = ";
    append_real(line, s.MAX_GENERATIONS, 8, 3);
    console::write_line(line);
    SEED_NEXT_EXPERIMENT();
}

// Members spread over 37 decades with random signs; the draws per member are
// integer below 37, integer below 2, real, in that order.
void GENERATE_STARTING_POPULATION(EXPERIMENT_STATE& s) {
    for (int II = 0; II <= s.K; ++II) {
        const int KK = RANDOM_INT(37);
        REAL RR = 1.0_w;
        for (int j = 0; j < KK; ++j) RR = static_cast<WORKING>(RR) * 10.0_w;
        const int LL = RANDOM_INT(2);
        const WORKING SS = LL == 0 ? -1.0_w : 1.0_w;
        // Draws of 3, 0 and 0.25 give 0.25 * 1000 * -1 = -250.
        s.POP[II] = RANDOM_REAL() * static_cast<WORKING>(RR) * SS;
    }
}

namespace {

// |GOAL - member| stored as a REAL, as a double.
double distance_value(WORKING GOAL, const REAL& member) {
    return rounded_to_real(working_fabs(GOAL - static_cast<WORKING>(real_value(member.bytes()))));
}

}  // namespace

REAL DISTANCE(const EXPERIMENT_STATE& s, int SPOT) {
    return REAL::from_bytes(bytes_of_real_value(distance_value(s.GOAL, s.POP[SPOT])));
}

void EVALUATE_POPULATION(EXPERIMENT_STATE& s) {
    const WORKING GOAL = s.GOAL;
    for (int II = 0; II <= s.K; ++II) s.HOW_FAR[II].bytes() = bytes_of_real_value(distance_value(GOAL, s.POP[II]));
}

namespace {
const REAL stored_mach_inf = MACH_INF;  // rounded once, not in every generation
}  // namespace

REAL MIN_DISTANCE(const EXPERIMENT_STATE& s) {
    const REAL& start = stored_mach_inf;
    const REAL* RR = &start;
    double smallest = real_value(start.bytes());
    // The strict comparison keeps the first of equal distances; when none is below MACH_INF, that
    // value itself is returned.
    for (int II = 0; II <= s.K; ++II) {
        const double distance = real_value(s.HOW_FAR[II].bytes());
        if (distance < smallest) {
            smallest = distance;
            RR = &s.HOW_FAR[II];
        }
    }
    return *RR;
}

bool DONE(EXPERIMENT_STATE& s) {
    s.SUCCESS = false;
    bool result = false;
    s.HOW_CLOSE = MIN_DISTANCE(s);
    if (static_cast<WORKING>(s.HOW_CLOSE) <= static_cast<WORKING>(s.CLOSE_ENOUGH)) s.SUCCESS = true;
    // Both tests run, so a member close enough in the last allowed generation still counts as
    // success.
    if (static_cast<WORKING>(s.GENERATION_NUMBER) >= static_cast<WORKING>(s.MAX_GENERATIONS)) result = true;
    if (s.SUCCESS) result = true;
    return result;
}

void print_progress_line(const EXPERIMENT_STATE& s) {
    static std::string line;  // kept, so that a line costs no allocation once it has grown
    line.assign("Within ");
    append_real(line, static_cast<WORKING>(s.HOW_CLOSE) / static_cast<WORKING>(s.GOAL) * 100.0_w, 8, 5);
    // "Within " is 7 characters long, so the note gets just the number; the view has to be taken
    // before the next append, which lengthens the line and may move its text.
    if (trajectories_kept()) note_progress(s.GENERATION_NUMBER, std::string_view(line).substr(7));
    line += "% of goal condition in generation ";
    append_integer(line, s.GENERATION_NUMBER);
    console::write_line(line);
}

void DEMO(EXPERIMENT_STATE& s) {
    INITIALIZE(s);
    GENERATE_STARTING_POPULATION(s);
    do {
        EVALUATE_POPULATION(s);
        GENERATE_SELECTIONIST_DISTRIBUTION(s);
        s.FINISH = DONE(s);
        // The final generation is neither bred from nor counted up, so GENERATION_NUMBER still
        // names it when the results are appended.
        if (!s.FINISH) {
            GENERATE_NEW_POPULATION(s);
            REPORT(s);
            print_progress_line(s);
            ++s.GENERATION_NUMBER;
        }
    } while (!s.FINISH);
    append_result_records(s);
}

void DEMO() {
    // About 30 KB of state: kept off the stack.
    const auto s = std::make_unique<EXPERIMENT_STATE>();
    DEMO(*s);
}
