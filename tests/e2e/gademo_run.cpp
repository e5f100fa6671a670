#include "e2e/gademo_run.hpp"

void run_gademo(gademo_run& run, const std::vector<std::string>& arguments, const std::string& input,
                const std::string& time) {
    program_request request;
    request.binary = GADEMO_BINARY;
    request.arguments = arguments;
    request.input = input;
    request.frozen_time = time;
    request.directory = run.directory.path();
    run.result = run_program(request);
}
