/*
 * Starts the program in the run's own directory with the given arguments, input and frozen time,
 * and stores the result in the run.
 */
#include "e2e/gademo_run.hpp"

void run_gademo(gademo_run& run, const std::vector<std::string>& arguments, const std::string& input,
                const std::string& time) {
    child_options options = program_in(run.directory.path(), arguments);
    options.stdin_text = input;
    options.frozen_time = time;
    run.result = run_child(options);
}
