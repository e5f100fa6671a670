/*
 * Reads gasweep's command line into an options struct and checks its form. parse_command_line
 * binds the options to fields, lets CLI11 parse, and then has read_whole_numbers turn the counts
 * kept as text into numbers. Both answer -1 to go on, or else an exit status, which main returns
 * as it is. The parameter lists, the seed and the race's ratio are stored as typed, without a
 * check of their values here.
 */
#include "gasweep/options.hpp"

#include <sys/stat.h>

#include <iostream>

#include <CLI/CLI.hpp>

#include "sweep/grid.hpp"

namespace gasweep {

namespace {

// The whole-number options, read as --seed is: decimal digits only, within their range;
// a refusal quotes the value as typed.
int read_whole_numbers(options& o) {
    constexpr unsigned long long kMost = 100000;
    // Pointers to the fields themselves: the loop reads each text through its pointer, then
    // compares the pointer to know which number to set.
    const std::pair<const std::optional<std::string>*, const char*> numbers[] = {
        {&o.jobs_text, "-j"}, {&o.runs_text, "--runs"}, {&o.max_runs_text, "--max-runs"}};
    for (const auto& [text, name] : numbers) {
        // An option left out keeps its number empty as well, so later code can tell it from one
        // that was given.
        if (!*text) continue;
        const std::optional<std::uint64_t> value = sweep::decimal_number(**text, kMost);
        // kMost caps the top only, so zero has to be refused apart: `-j 0` stops here.
        if (!value || *value == 0) {
            std::cerr << "gasweep: " << name << " '" << sweep::printable(**text) << "' is not a whole number in 1.."
                      << kMost << " (decimal digits only)\n";
            return kTrouble;
        }
        if (text == &o.jobs_text) o.jobs = static_cast<int>(*value);
        else if (text == &o.runs_text) o.runs = *value;
        else o.max_runs = *value;
    }
    return -1;
}

}  // namespace

int parse_command_line(int argc, char** argv, options& o) {
    CLI::App app{
        "Runs gademo once per setting of a grid of parameters, each job in a folder of its own, through GNU "
        "parallel on the cores of this machine or on other machines, or writes a Slurm array job for them. "
        "LIST is comma-separated values (K=10,100,1000) or ranges FROM:TO:STEP (M=0.5:0.95:0.05). A parameter "
        "left out takes the value K=100 G=3.14159 E=100 M=0.9 C=0.5 T=0.95 I=10.",
        "gasweep"};
    app.footer(
        "Local jobs run $GASWEEP_GADEMO, else the gademo beside gasweep, else gademo on PATH; other machines and\n"
        "Slurm nodes run gademo from their PATH.\n"
        "Exit status: 0 every job done (a race over); 1 a job failed or did not run; 2 bad command line or folder,\n"
        "nothing run.");
    app.add_option("PARAMETERS", o.parameters, "K=LIST G=LIST E=LIST M=LIST C=LIST T=LIST I=N")
        ->type_name("NAME=LIST");
    app.add_option("-o,--out", o.out, "Sweep folder (default: sweep)")->type_name("DIR");
    app.add_option("-j,--jobs", o.jobs_text,
                   "Jobs at once (1..100000; default: one per core); with --slurm, array tasks at once")
        ->type_name("N");
    // The options held in pointers from here on are the ones that the excludes calls below need;
    // the others are bound and forgotten.
    CLI::Option* slf =
        app.add_option("--sshloginfile", o.sshloginfile, "Run on the machines listed in FILE (GNU parallel's format)")
            ->type_name("FILE")
            ->check(CLI::Validator(
                [](const std::string& file) {
                    // parallel reads it more than once: a pipe or a device would not do.
                    struct stat st {};
                    // In CLI11 a validator returns an empty string to accept and a message to
                    // refuse. stat follows links, so a link to a regular file passes.
                    if (::stat(file.c_str(), &st) != 0) return file + " does not exist";
                    return S_ISREG(st.st_mode) ? std::string() : file + " is not a regular file";
                },
                "FILE"));
    app.add_flag("--resume", o.resume, "Finish the sweep in DIR: run only the experiments that are not done");
    app.add_option("--seed", o.seed, "Base of the experiments' seeds (0..4294967295; default: from the clock)")
        ->type_name("S");
    CLI::Option* runs =
        app.add_option("--runs", o.runs_text,
                       "N experiments of each setting (1..100000), in jobs of at most 100; excludes I")
            ->type_name("N");
    CLI::Option* race = app.add_flag(
        "--race", o.race,
        "Race the settings: rounds of runs, each dropping the settings whose ert is told apart as dearer than the "
        "best's, until one is left");
    app.add_option("--within", o.within, "With --race: end once the settings left are within RATIO (> 1) of the best")
        ->type_name("RATIO");
    app.add_option("--max-runs", o.max_runs_text,
                   "With --race: at most N runs of each setting (default: as many as its random streams hold apart)")
        ->type_name("N");
    CLI::Option* local = app.add_flag(
        "--local", o.local, "With --resume: run the jobs of a sweep written for Slurm here, once its array has ended");
    CLI::Option* slurm =
        app.add_flag("--slurm", o.slurm,
                     "Write DIR/sweep.sbatch, a Slurm array job, and print how to submit it (with --race: submit each "
                     "round as an array job and wait for it)");
    CLI::Option* dry =
        app.add_flag("--dry-run", o.dry_run, "Print the jobs that would run (with --slurm the script), and stop");
    app.add_flag("--keep-logs", o.keep_logs, "Keep each job's console output in jobs/NNNN/console.log");
    app.add_flag("--trajectories", o.trajectories,
                 "Keep each experiment's trajectory (the generations where its best distance improved) in "
                 "jobs/NNNN/trajectories.tsv");
    app.add_flag("--yes", o.yes, "Run a sweep of more than 1000 jobs");
    CLI::Option* collect = app.add_flag(
        "--status", o.collect, "Only check the job folders (after a Slurm array): report the jobs not done");
    // excludes works both ways in CLI11, so each pair is declared once, and giving both options is
    // a parse error whatever their order.
    race->excludes(runs);
    slurm->excludes(slf);
    local->excludes(slurm);
    collect->excludes(slurm)->excludes(slf)->excludes(dry);
    app.set_version_flag("--version", "gasweep " GADEMO_VERSION);

    o.arguments.assign(argv + 1, argv + argc);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // CLI11 throws for --help and --version too. exit prints the text or the error and returns
        // 0 for those two; its other codes all become kTrouble.
        const int status = app.exit(e) == 0 ? 0 : kTrouble;
        // The help text may still sit in the buffer. It is flushed before the status is settled,
        // so that a full disk gives a failure instead of 0.
        std::cout.flush();
        if (!std::cout) {
            std::cerr << "gasweep: write error on standard output\n";
            return kTrouble;
        }
        return status;
    }
    return read_whole_numbers(o);
}

}  // namespace gasweep
