// gasweep: runs gademo over a grid of settings, one job per setting in a folder of its
// own, through GNU parallel on this machine's cores or on other machines, or writes a
// Slurm array job; then reports the jobs that are not done.
#include <algorithm>
#include <exception>
#include <iostream>

#include "gasweep/options.hpp"
#include "gasweep/run.hpp"
#include "sweep/grid.hpp"

using gasweep::kNotDone;
using gasweep::kTrouble;

int main(int argc, char** argv) {
    gasweep::options o;
    if (const int status = gasweep::parse_command_line(argc, argv, o); status >= 0) return status;
    gasweep::run_state state;
    try {
        const int status = gasweep::run(o, state);
        std::cout.flush();
        if (!std::cout) {
            std::cerr << "gasweep: write error on standard output\n";
            return std::max(status, kNotDone);
        }
        return status;
    } catch (const sweep::usage_error& e) {
        std::cerr << "gasweep: " << e.what() << '\n';
        return kTrouble;
    } catch (const std::exception& e) {
        std::cerr << "gasweep: " << e.what() << '\n';
        if (state.resumable && !state.jobs_may_run)
            std::cerr << "gasweep: no job started; once the cause is gone, run again with --resume -o "
                      << sweep::shell_path(o.out) << '\n';
        return state.jobs_may_run ? kNotDone : kTrouble;
    }
}
