// garesult: reads back the results files of gademo, summarises and compares settings,
// and plots the convergence shown in a captured console log. It only reads: each results
// file under a shared lock.
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <iostream>
#include <new>

#include "garesult/anytime_mode.hpp"
#include "garesult/options.hpp"
#include "garesult/plot_mode.hpp"
#include "garesult/results_mode.hpp"
#include "views/output.hpp"

namespace {

// The mode the options ask for; returns the exit status.
int run(const garesult::options& o, std::ostream& out, views::checked_output& output) {
    try {
        if (!o.trajectories_from.empty())
            return garesult::trajectories_from_log(o.trajectories_from, o.output_file, out);
        if (o.targets || o.budget) return garesult::run_anytime(o.anytime, out);
        return o.plot_log.empty() ? garesult::read_results(o, out, output) : garesult::plot(o, out);
    } catch (const std::exception& e) {
        std::cerr << "garesult: " << e.what() << '\n';
        return garesult::kTrouble;
    }
}

}  // namespace

int main(int argc, char** argv) {
    // A file size limit makes a write fail (EFBIG), reported like any other, instead of
    // ending the program between a temporary image and its rename.
    std::signal(SIGXFSZ, SIG_IGN);
    const bool stdout_closed = views::reserve_standard_descriptors();
    views::checked_output output(STDOUT_FILENO);
    if (stdout_closed) output.fail_with(EBADF);
    std::ostream out(&output);

    int status = 0;
    try {
        garesult::options o;
        status = garesult::parse_command_line(argc, argv, out, o);
        if (status < 0) status = run(o, out, output);
    } catch (const std::bad_alloc&) {
        std::cerr << "garesult: out of memory\n";
        return garesult::kTrouble;
    }
    out.flush();
    if (output.error() != 0) {
        std::cerr << "garesult: write error: " << std::strerror(output.error()) << '\n';
        return garesult::kTrouble;
    }
    return status;
}
