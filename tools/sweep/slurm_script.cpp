/*
 * Builds, as one string, the bash script that each task of a sweep's Slurm array runs. C++ decides
 * the array's indices, the log files and how a task finds its job; the rest is left to the shell
 * when the task starts. There the order matters: the results file is cut to whole experiments
 * first, and the number kept then selects the seeds, the trajectory lines and the count given to
 * gademo.
 */
#include "sweep/slurm_script.hpp"

#include "sweep/folder.hpp"
#include "sweep/seeds.hpp"
#include "records/lookup.hpp"
#include "records/record.hpp"

namespace sweep {

// Joins only neighbours in the vector that rise by one, so the jobs should come in ascending order
// to give short ranges. Jobs 2, 5, 6, 7 with at_once 3 give "2,5-7%3".
std::string array_indices(const std::vector<unsigned long long>& jobs, std::optional<int> at_once) {
    std::string text;
    for (std::size_t i = 0; i < jobs.size();) {
        std::size_t last = i;
        while (last + 1 < jobs.size() && jobs[last + 1] == jobs[last] + 1) ++last;
        if (!text.empty()) text += ",";
        text += std::to_string(jobs[i]);
        if (last > i) text += "-" + std::to_string(jobs[last]);
        i = last + 1;
    }
    if (at_once) text += "%" + std::to_string(*at_once);
    return text;
}

std::string slurm_script(const std::vector<unsigned long long>& to_run, unsigned long long jobs,
                         std::optional<int> at_once, bool keep_logs, bool trajectories, const char* task_list) {
    // With a list, the indices become line numbers: jobs 40 and 95 are submitted as 1-2.
    std::vector<unsigned long long> indices = to_run;
    if (task_list != nullptr)
        for (std::size_t i = 0; i < indices.size(); ++i) indices[i] = i + 1;
    // The length of the last job's name pads both the log path and the name the script compares
    // with settings.tsv: at width 3, job 7 is 007 in each.
    const std::string width = std::to_string(job_name(jobs, jobs).size());
    // The script's last line puts another ">" before this, so a kept log is opened with ">>" and a
    // task that runs again appends to it. Without logs only standard output is dropped; errors
    // still reach the task's slurm.out.
    const std::string output = keep_logs ? std::string(">") + kConsoleLog + " 2>&1" : "/dev/null";
    // Task N's job: N itself, or the number on line N of the list. Listed tasks write to
    // one log until they know their job, then to its folder.
    const std::string task = task_list == nullptr
                                 ? std::string()
                                 : std::string("task=$(sed -n \"${SLURM_ARRAY_TASK_ID}p\" ") + task_list +
                                       ")\n"
                                       "case $task in\n"
                                       "    ''|*[!0-9]*) echo \"" +
                                       kSlurmScript + ": " + task_list +
                                       " lists no job for task $SLURM_ARRAY_TASK_ID\" >&2; exit 2 ;;\n"
                                       "esac\n";
    // Bash reads a leading 0 as octal in printf and $(( )), so the list must hold unpadded
    // numbers.
    const std::string id = task_list == nullptr ? "SLURM_ARRAY_TASK_ID" : "task";
    // Slurm opens this file before the script runs, so jobs/N must exist by then. Listed tasks
    // share one log, and append mode keeps them from truncating each other's lines.
    const std::string where = task_list == nullptr ? std::string("#SBATCH --output=jobs/%") + width + "a/slurm.out\n"
                                                   : std::string("#SBATCH --output=") + kRaceRoundLog +
                                                         "\n#SBATCH --open-mode=append\n";
    return "#!/bin/bash\n"
           "# A gasweep sweep as a Slurm array job: task N runs job N of settings.tsv" +
           std::string(task_list == nullptr ? "" : std::string(" (the job on line N of ") + task_list + ")") +
           " in its\n"
           "# folder jobs/N (N zero-padded), with the gademo on the PATH of the node. Submit it\n"
           "# with the sweep folder as the working folder:  sbatch --chdir=FOLDER FOLDER/" +
           std::string(kSlurmScript) +
           "\n"
           "#SBATCH --job-name=gasweep\n"
           "#SBATCH --array=" +
           array_indices(indices, at_once) +
           "\n"
           "#SBATCH --ntasks=1\n" +
           where +
           "set -u\n"
           "if [ ! -f settings.tsv ] || [ -z \"${SLURM_ARRAY_TASK_ID:-}\" ]; then\n"
           "    echo \"" +
           kSlurmScript +
           ": run it as an array job with the sweep folder as working folder (sbatch --chdir=FOLDER)\" >&2\n"
           "    exit 2\n"
           "fi\n" +
           task +
           "printf -v want '%0" +
           width +
           "d' \"$" + id +
           "\"\n"
           "IFS=$'\\t' read -r job K G E M C T I < <(sed -n \"$((" + id +
           " + 1))p\" settings.tsv)\n"
           "if [ \"${job:-}\" != \"$want\" ] || [ -z \"${I:-}\" ]; then\n"
           "    echo \"" +
           kSlurmScript +
           ": settings.tsv has no job $want\" >&2\n"
           "    exit 2\n"
           "fi\n"
           "cd \"jobs/$job\" || exit 2\n" +
           std::string(task_list == nullptr ? "" : "exec >slurm.out 2>&1\n") +
           "# A task that runs again keeps the whole experiments of its results file and runs\n"
           "# the others, each with the seed it has in seeds.tsv.\n"
           "have=0\n"
           "if [ -f " +
           std::string(RESULTS_CREATED_NAME) +
           " ]; then\n"
           "    have=$(( $(stat -c %s " +
           RESULTS_CREATED_NAME + ") / " + std::to_string(2 * RECORD_SIZE) +
           " ))\n"
           "    [ \"$have\" -gt \"$I\" ] && have=0\n"
           "    truncate -s $(( have * " +
           std::to_string(2 * RECORD_SIZE) + " )) " + RESULTS_CREATED_NAME +
           " || exit 2\n"
           "fi\n"
           "[ \"$have\" -lt \"$I\" ] || exit 0\n"
           "if [ -f " +
           kSeedsFile +
           " ]; then\n"
           "    GADEMO_SEEDS=$(tail -n +$(( have + 2 )) " +
           kSeedsFile +
           " | cut -f 2 | paste -s -d , -)\n"
           "    export GADEMO_SEEDS\n"
           "fi\n" +
           (trajectories
                ? std::string("# Its trajectories are cut to the experiments kept (a line cut short goes too).\n"
                              "if [ -f ") +
                      kTrajectoriesFile +
                      " ]; then\n"
                      "    head -n $(( have + 2 )) " +
                      kTrajectoriesFile + " > " + kTrajectoriesFile +
                      ".cut || exit 2\n"
                      "    [ -z \"$(tail -c 1 " +
                      kTrajectoriesFile + ".cut)\" ] || sed -i '$d' " + kTrajectoriesFile +
                      ".cut\n"
                      "    mv -f " +
                      kTrajectoriesFile + ".cut " + kTrajectoriesFile +
                      " || exit 2\n"
                      "fi\n"
                      "export GADEMO_TRAJECTORIES=" +
                      kTrajectoriesFile + "\n"
                : std::string()) +
           "exec gademo \"$K\" \"$G\" \"$E\" \"$M\" \"$C\" \"$T\" $(( I - have )) >" + output + "\n";
}

}  // namespace sweep
