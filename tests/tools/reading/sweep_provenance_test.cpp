// What a sweep folder records of where its results came from, as the reader finds it:
// the folder of a file, the seed, the grid, each run of gasweep and the gademo that its
// trajectories name; and which argument each file came from.
#include "reading/sweep_provenance.hpp"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/current_directory.hpp"
#include "support/scratch_directory.hpp"

namespace {

namespace fs = std::filesystem;

// K takes 10 and 30, M takes 0.5 and 0.9, but 30 with 0.9 is left out, so there are three jobs and
// not four. K 10 stands in two rows, which lets the grid checks show that a repeated value is held
// once.
const std::string kSettings = "job\tK\tG\tE\tM\tC\tT\tI\n0001\t10\t3.14159\t100\t0.5\t0.5\t0.95\t3\n"
                              "0002\t30\t3.14159\t100\t0.5\t0.5\t0.95\t3\n0003\t10\t3.14159\t100\t0.9\t0.5\t0.95\t3\n";

// Only the folder jobs/0002 is made although settings.tsv lists three jobs, so a count of 3 cannot
// come from counting folders.
void make_sweep(const fs::path& folder) {
    fs::create_directories(folder / "jobs" / "0002");
    write_file(folder / "settings.tsv", kSettings);
    write_file(folder / "sweep.tsv", "name\tvalue\nseed\t7\nexperiments\t9\nseeding\t2\ncheck\t0123456789abcdef\n");
}

TEST(SweepProvenance, FindsTheSweepFolderOfAFile) {
    const scratch_directory dir;
    make_sweep(dir.path() / "s");
    make_sweep(dir.path() / "deep" / "t");
    fs::create_directories(dir.path() / "loose" / "jobs" / "0001");  // no settings.tsv: no sweep
    const current_directory here(dir.path());
    // The answer keeps the form of the path given: deep/t, not an absolute path. No folder
    // s/jobs/0001 was made, so the shape of the path and the settings.tsv beside jobs decide, not
    // whether the file exists.
    const std::pair<const char*, const char*> cases[] = {
        {"s/jobs/0001/GARESULT.DAT", "s"},
        {"deep/t/jobs/0002/trajectories.tsv", "deep/t"},
        {"s/jobs/01/GARESULT.DAT", ""},        // not a job's folder name
        {"s/work/0001/GARESULT.DAT", ""},      // not below jobs/
        {"loose/jobs/0001/GARESULT.DAT", ""},  // no grid beside jobs/
        {"GARESULT.DAT", ""},
        {"s/GARESULT.DAT", ""},
    };
    for (const auto& [path, folder] : cases) EXPECT_EQ(reading::sweep_folder_of(path), folder) << path;
    const current_directory inside(dir.path() / "s");
    // Nothing stands before jobs in this path, so the current folder is named by a dot; an empty
    // string would mean that there is no sweep.
    EXPECT_EQ(reading::sweep_folder_of("jobs/0003/GARESULT.DAT"), ".");
}

TEST(SweepProvenance, ReadsTheSeedTheGridTheRunsAndTheGademoOfTheTrajectories) {
    const scratch_directory dir;
    const fs::path s = dir.path() / "s";
    make_sweep(s);
    // The row of January 4 has an empty third field but still four fields, so it is kept and
    // becomes commands[1].
    write_file(s / "commands.tsv",
               "date\tgasweep\tgademo\tcommand\n"
               "2027-01-03T13:07:44Z\tgasweep 1.0.0\t/opt/gademo\tgasweep -o s --seed 7 K=10,30 M=0.5,0.9\n"
               "a line of three\tfields\tonly\n"
               "2027-01-04T09:00:00Z\tgasweep 1.0.0\t\tgasweep --resume --slurm -o s\n"
               "2027-01-05T09:00:00Z\tcut short");
    write_file(s / "jobs" / "0002" / "trajectories.tsv",
               "# gademo trajectories 2\nexperiment\tsettings\toutcome\tgeneration\timprovements\tseed\tprogram\n"
               "1\tK:30 G:  3.14159000 E:100 M:0.500 CI:0.500 T:0.950\tachieved\t5\t1:20.00000\t77\tgademo 9.9.9\n");
    const reading::sweep_provenance p = reading::read_sweep_provenance(s.string());
    EXPECT_EQ(p.folder, s.string());
    // This is the 7 of sweep.tsv; the 77 in trajectories.tsv is the seed of a single experiment.
    EXPECT_EQ(p.seed, 7u);
    EXPECT_EQ(p.experiments, 9u);
    EXPECT_EQ(p.jobs, 3u);
    // grid follows the columns after job, so index 0 is K, 3 is M and 6 is I. The K column reads
    // 10, 30, 10 and gives 10 and 30.
    EXPECT_EQ(p.grid[0], (std::vector<std::string>{"10", "30"}));
    EXPECT_EQ(p.grid[3], (std::vector<std::string>{"0.5", "0.9"}));
    EXPECT_EQ(p.grid[6], (std::vector<std::string>{"3"}));
    ASSERT_EQ(p.commands.size(), 2u) << "the line of three fields and the cut one left out";
    EXPECT_EQ(p.commands[0].gademo, "/opt/gademo");
    EXPECT_EQ(p.commands[1].command, "gasweep --resume --slurm -o s");
    EXPECT_EQ(p.gademo, (std::vector<std::string>{"gademo 9.9.9"}));

    // A folder of an earlier gasweep: no commands.tsv, no seeds, trajectories of version 1.
    const fs::path old = dir.path() / "old";
    fs::create_directories(old / "jobs");
    write_file(old / "settings.tsv", kSettings);
    const reading::sweep_provenance o = reading::read_sweep_provenance(old.string());
    // Absent files leave their fields empty and do not spoil the rest: settings.tsv alone still
    // gives the 3 jobs checked below.
    EXPECT_FALSE(o.seed.has_value());
    EXPECT_TRUE(o.commands.empty());
    EXPECT_TRUE(o.gademo.empty());
    EXPECT_EQ(o.jobs, 3u);
}

TEST(SweepProvenance, ALineOfCommandsIsAlwaysFourFields) {
    // Tab, line feed and carriage return each become a blank. Left in, the tab would make a fifth
    // field and the line feed would break the row in two.
    const std::string line = reading::commands_line({"2027-01-03T13:07:44Z", "gasweep 1.0.0", "/a\tb", "x\ny\rz"});
    EXPECT_EQ(line, "2027-01-03T13:07:44Z\tgasweep 1.0.0\t/a b\tx y z\n");
    EXPECT_EQ(reading::commands_header(), "date\tgasweep\tgademo\tcommand\n");
}

TEST(SweepProvenance, CountsEachFileForTheFirstArgumentItCameFrom) {
    // The first file lies below both s/jobs/0002 and s and counts for the former, which leaves s
    // with 0001 and 0003. The slash that ends s2/ is doubled in the path of its file, which must
    // still be matched to it.
    const std::vector<std::string> arguments = {"s/jobs/0002", "s", "s2/", "loose.dat"};
    const std::vector<std::string> files = {"s/jobs/0002/GARESULT.DAT", "s/jobs/0001/GARESULT.DAT",
                                            "s/jobs/0003/GARESULT.DAT", "s2//jobs/0001/GARESULT.DAT", "loose.dat"};
    EXPECT_EQ(reading::files_per_input(arguments, files), (std::vector<std::size_t>{1, 2, 1, 1}));
    EXPECT_EQ(reading::files_per_input({"s"}, {"s2/GARESULT.DAT"}), (std::vector<std::size_t>{0}))
        << "s2 does not lie below s";
}

}  // namespace
