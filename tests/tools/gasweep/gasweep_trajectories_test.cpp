// gasweep --trajectories: every job keeps its trajectories beside its results file, one
// per whole experiment, also when the sweep is resumed, and the command lines that take
// the setting to jobs here, on other machines and on Slurm nodes.
#include <filesystem>
#include <map>
#include <sstream>

#include <gtest/gtest.h>

#include "sweep/folder.hpp"
#include "sweep/runner.hpp"
#include "sweep/seeds.hpp"
#include "sweep/slurm_script.hpp"
#include "reading/trajectory_cut.hpp"
#include "support/child_process.hpp"
#include "support/json_lines.hpp"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

std::size_t count_lines(const std::string& text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

child_options gasweep_in(const fs::path& dir, std::vector<std::string> arguments) {
    static const scratch_directory parallel_home;
    child_options o = program_in(dir, std::move(arguments), GASWEEP_BINARY);
    o.environment = {"PARALLEL_HOME=" + parallel_home.path().string(), std::string("GASWEEP_GADEMO=") + GADEMO_BINARY};
    return o;
}

// The text after "key": in a JSON line, up to the next comma or brace.
std::string json_field(const std::string& line, const std::string& key) {
    const std::size_t at = line.find("\"" + key + "\":");
    if (at == std::string::npos) return {};
    const std::size_t from = at + key.size() + 3;
    return line.substr(from, line.find_first_of(",}", from) - from);
}

TEST(GasweepTrajectories, EveryJobKeepsOnePerExperimentAndResumeKeepsThemWhole) {
    if (!sweep::find_program("parallel")) GTEST_SKIP() << "GNU parallel is not installed (Debian package parallel)";
    scratch_directory dir;
    const child_result r = run_child(gasweep_in(dir.path(), {"-o", "s", "--trajectories", "K=10", "E=20,40", "I=3"}));
    ASSERT_EQ(r.exit_code(), 0) << r.err;
    for (const char* job : {"0001", "0002"}) {
        const fs::path folder = dir.path() / "s" / "jobs" / job;
        EXPECT_EQ(count_lines(read_file(folder / "trajectories.tsv")), 2u + 3u) << job;
        EXPECT_FALSE(fs::exists(folder / "console.log"));
    }
    // A job whose results were lost runs again; its trajectories start again with it. A
    // job that kept one experiment (and a piece of the next) keeps that one's trajectory,
    // not the one of the experiment that was cut, and runs the two others after it.
    const fs::path second = dir.path() / "s" / "jobs" / "0002";
    fs::remove(dir.path() / "s" / "jobs" / "0001" / "GARESULT.DAT");
    const std::string results = read_file(second / "GARESULT.DAT"), before = read_file(second / "trajectories.tsv");
    write_file(second / "GARESULT.DAT", results.substr(0, 162 + 100));
    const std::size_t first_end = before.find('\n', before.find("\n1\t") + 1);
    const child_result resumed = run_child(gasweep_in(dir.path(), {"--resume", "-o", "s"}));
    ASSERT_EQ(resumed.exit_code(), 0) << resumed.err;
    EXPECT_EQ(count_lines(read_file(dir.path() / "s" / "jobs" / "0001" / "trajectories.tsv")), 2u + 3u);
    const std::string after = read_file(second / "trajectories.tsv");
    EXPECT_EQ(after.substr(0, first_end + 1), before.substr(0, first_end + 1));
    const std::vector<std::string> kept = lines_of(after);
    ASSERT_EQ(kept.size(), 2u + 3u);
    for (std::size_t n = 1; n <= 3; ++n) EXPECT_EQ(kept[1 + n].substr(0, 2), std::to_string(n) + "\t");
    const child_result views =
        run_child(program_in(dir.path(), {"--targets", "--ert", "--csv", "s"}, GARESULT_BINARY));
    EXPECT_EQ(views.exit_code(), 0) << views.err;
    EXPECT_EQ(count_lines(views.out), 1u + 2u * 10u);  // a header, ten default targets per setting
    // At the tolerance, the last default target, the ert is the summary's: the same runs
    // reach it, in the generation their outcome records show.
    std::map<std::string, std::string> last_target_ert;
    for (const std::string& line :
         json_records(run_child(program_in(dir.path(), {"--targets", "--ert", "--json", "s"}, GARESULT_BINARY)).out))
        last_target_ert[json_field(line, "settings")] = json_field(line, "ert");
    const auto summary = json_records(run_child(program_in(dir.path(), {"--summary", "--json", "s"}, GARESULT_BINARY)).out);
    ASSERT_EQ(summary.size(), 2u);
    for (const std::string& line : summary) {
        const std::string ert = json_field(line, "ert"), ours = last_target_ert[json_field(line, "settings")];
        if (ert == "null") EXPECT_EQ(ours, "null");
        else EXPECT_NEAR(std::stod(ours), std::stod(ert), 1e-9 * std::stod(ert)) << line;
    }
    // The report holds both views when there are trajectories, and no such section without.
    ASSERT_EQ(run_child(program_in(dir.path(), {"--report", "with.html", "s"}, GARESULT_BINARY)).exit_code(), 0);
    EXPECT_NE(read_file(dir.path() / "with.html").find("<h2 id=\"anytime\">Anytime views</h2>"), std::string::npos);
    // A results file named alone brings the trajectories beside it.
    const child_result one =
        run_child(program_in(dir.path(), {"--report", "one.html", "s/jobs/0001/GARESULT.DAT"}, GARESULT_BINARY));
    ASSERT_EQ(one.exit_code(), 0) << one.err;
    EXPECT_NE(read_file(dir.path() / "one.html").find("From the trajectories of 3 runs of 1 setting."),
              std::string::npos);
    EXPECT_EQ(one.err.find("trajectories"), std::string::npos) << one.err;
    fs::remove(dir.path() / "s" / "jobs" / "0001" / "trajectories.tsv");
    fs::remove(dir.path() / "s" / "jobs" / "0002" / "trajectories.tsv");
    ASSERT_EQ(run_child(program_in(dir.path(), {"--report", "without.html", "s"}, GARESULT_BINARY)).exit_code(), 0);
    EXPECT_EQ(read_file(dir.path() / "without.html").find("Anytime views"), std::string::npos);
}

TEST(GasweepTrajectories, KeptLogsGiveTheSameFiles) {
    if (!sweep::find_program("parallel")) GTEST_SKIP() << "GNU parallel is not installed (Debian package parallel)";
    scratch_directory dir;
    const child_result r =
        run_child(gasweep_in(dir.path(), {"-o", "s", "--trajectories", "--keep-logs", "K=5,50", "E=30", "I=4"}));
    ASSERT_EQ(r.exit_code(), 0) << r.err;
    for (const char* job : {"0001", "0002"}) {
        const fs::path folder = dir.path() / "s" / "jobs" / job;
        child_options from_log = program_in(folder, {"--trajectories-from", "-"}, GARESULT_BINARY);
        from_log.stdin_text = read_file(folder / "console.log");
        const child_result made = run_child(from_log);
        ASSERT_EQ(made.exit_code(), 0) << made.err;
        // A log holds no seeds: it gives the first five columns, as version 1.
        std::string kept = read_file(folder / "trajectories.tsv"), five;
        std::istringstream lines(kept);
        for (std::string line; std::getline(lines, line);) {
            std::size_t at = line.find('\t');
            for (int tab = 1; tab < 5 && at != std::string::npos; ++tab) at = line.find('\t', at + 1);
            five += (five.empty() ? std::string("# gademo trajectories 1") : line.substr(0, at)) + "\n";
        }
        EXPECT_EQ(made.out, five) << job;
    }
}

TEST(GasweepTrajectories, CommandsCarryTheSetting) {
    for (const bool distributed : {false, true}) {
        const std::string command = sweep::job_command(distributed, false, false, true);
        EXPECT_EQ(command.rfind("GADEMO_TRAJECTORIES=trajectories.tsv; export GADEMO_TRAJECTORIES; ", 0), 0u)
            << command;
        EXPECT_EQ(sweep::job_command(distributed, false).find("GADEMO_TRAJECTORIES"), std::string::npos);
    }
    sweep::run_request request;
    request.sshloginfile = fs::path("machines");
    request.trajectories = true;
    const std::vector<std::string> a = sweep::parallel_arguments(request);
    EXPECT_NE(std::find(a.begin(), a.end(), "jobs/{1}/trajectories.tsv"), a.end());
    const std::string script = sweep::slurm_script({1, 2}, 2, std::nullopt, false, true);
    EXPECT_NE(script.find("\nexport GADEMO_TRAJECTORIES=trajectories.tsv\nexec gademo "), std::string::npos);
    EXPECT_NE(script.find("head -n $(( have + 2 )) trajectories.tsv"), std::string::npos);
    EXPECT_EQ(sweep::slurm_script({1, 2}, 2, std::nullopt, false).find("trajectories"), std::string::npos);
}

TEST(GasweepTrajectories, CutToTheExperimentsKept) {
    const std::string header =
        "# gademo trajectories 2\nexperiment\tsettings\toutcome\tgeneration\timprovements\tseed\tprogram\n";
    const std::string one =
        "1\tK:10 G:  3.14159000 E:20 M:0.900 CI:0.500 T:0.950\tachieved\t5\t1:9.00000\t1\tgademo 1.0.0\n";
    const std::string two =
        "2\tK:10 G:  3.14159000 E:20 M:0.900 CI:0.500 T:0.950\tmissed\t512\t1:90.00000\t2\tgademo 1.0.0\n";
    const std::string three = "3\tK:10 G:  3.14159000 E:20 M:0.900 CI:0.500 T:0.950\tmissed\t512\t\t3\tgademo 1.0.0\n";
    struct cut_case {
        std::string text;
        int experiments;
        std::string kept;
    } cases[] = {
        {header + one + two + three, 2, header + one + two},        // one ahead of the pairs
        {header + one + two + three.substr(0, 9), 3, header + one + two},  // a line cut short
        {header + one + "x\tjunk\n" + one + two, 2, header + one + two},  // junk and a repeat
        {header + one, 0, header},
        {"GARESULT.DAT is not this\n", 5, ""},
    };
    for (const cut_case& c : cases) EXPECT_EQ(reading::trajectories_for(c.text, c.experiments), c.kept) << c.text;
}

}  // namespace

namespace {

// The runs of each setting that --summary and --targets count, as JSON lines give them.
std::map<std::string, std::string> runs_by_setting(const fs::path& dir, const std::vector<std::string>& mode) {
    std::vector<std::string> arguments = mode;
    arguments.insert(arguments.end(), {"--json", "s"});
    const child_result r = run_child(program_in(dir, arguments, GARESULT_BINARY));
    std::map<std::string, std::string> runs;
    for (const std::string& line : json_records(r.out)) runs[json_field(line, "capacity")] = json_field(line, "runs");
    return runs;
}

}  // namespace

// Makes the sweep in `folder` one of those made before every sweep kept trajectories: its
// jobs without them, its sweep.tsv without the lines that say so.
void make_it_an_older_sweep(const fs::path& folder) {
    const std::string settings = read_file(folder / "settings.tsv");
    sweep::sweep_record r = sweep::parse_sweep(read_file(folder / "sweep.tsv"), settings);
    r.trajectories = false;
    r.views = std::nullopt;
    r.program.clear();
    write_file(folder / "sweep.tsv", sweep::sweep_text(r, settings));
    for (const auto& job : fs::directory_iterator(folder / "jobs")) fs::remove(job.path() / "trajectories.tsv");
}

// A sweep made without trajectories, one job cut short, then resumed with them: every
// experiment gets its trajectory, those of the stored pairs by running them again from
// their seeds, and the anytime views count every run the summary counts.
TEST(GasweepTrajectories, ResumeMakesThemForTheStoredExperimentsToo) {
    if (!sweep::find_program("parallel")) GTEST_SKIP() << "GNU parallel is not installed (Debian package parallel)";
    scratch_directory dir;
    ASSERT_EQ(run_child(gasweep_in(dir.path(), {"-o", "s", "--seed", "11", "K=10,20", "E=20", "I=10"})).exit_code(), 0);
    make_it_an_older_sweep(dir.path() / "s");
    const fs::path jobs = dir.path() / "s" / "jobs";
    const std::string first = read_file(jobs / "0001" / "GARESULT.DAT");
    fs::resize_file(jobs / "0002" / "GARESULT.DAT", 4 * 162);
    const child_result resumed = run_child(gasweep_in(dir.path(), {"--resume", "--trajectories", "-o", "s"}));
    ASSERT_EQ(resumed.exit_code(), 0) << resumed.err;
    EXPECT_EQ(read_file(jobs / "0001" / "GARESULT.DAT"), first) << "a done job's results are never written";
    for (const char* job : {"0001", "0002"})
        EXPECT_EQ(count_lines(read_file(jobs / job / "trajectories.tsv")), 2u + 10u) << job;
    EXPECT_EQ(runs_by_setting(dir.path(), {"--targets"}), runs_by_setting(dir.path(), {"--summary"}));
    EXPECT_EQ(runs_by_setting(dir.path(), {"--summary"}),
              (std::map<std::string, std::string>{{"10", "10"}, {"20", "10"}}));

    // A trajectories file lost or cut: the job is not done, and --resume makes it again,
    // the same bytes as before.
    const std::string lines = read_file(jobs / "0001" / "trajectories.tsv");
    fs::remove(jobs / "0001" / "trajectories.tsv");
    write_file(jobs / "0002" / "trajectories.tsv", lines_of(read_file(jobs / "0002" / "trajectories.tsv"))[0] + "\n");
    const child_result status = run_child(gasweep_in(dir.path(), {"--status", "-o", "s"}));
    EXPECT_EQ(status.exit_code(), 1);
    EXPECT_NE(status.err.find("job 0001 (K=10 G=3.14159 E=20 M=0.9 C=0.5 T=0.95 I=10) is not done: its results file "
                              "holds 10 of its 10 experiments, and it has no trajectories.tsv"),
              std::string::npos)
        << status.err;
    EXPECT_NE(status.err.find("experiments: 20 of 20 done, 0 of them with their trajectories"), std::string::npos)
        << status.err;

    // A gademo that ignores the seeds does not reproduce the stored pairs: the job is named,
    // its folder left as it was, and the sweep is not done.
    const fs::path bad = dir.path() / "bad-gademo";
    write_file(bad, std::string("#!/bin/sh\nunset GADEMO_SEEDS\nexec ") + GADEMO_BINARY + " \"$@\"\n");
    fs::permissions(bad, fs::perms::owner_all);
    child_options wrong = gasweep_in(dir.path(), {"--resume", "-o", "s"});
    wrong.environment.back() = "GASWEEP_GADEMO=" + bad.string();
    const child_result mismatch = run_child(wrong);
    EXPECT_EQ(mismatch.exit_code(), 1);
    EXPECT_NE(mismatch.err.find("job 0001 (K=10 G=3.14159 E=20 M=0.9 C=0.5 T=0.95 I=10) does not reproduce its stored "
                                "results: experiment 1, ran again by " + bad.string() + " from its seed 11"),
              std::string::npos)
        << mismatch.err;
    EXPECT_EQ(read_file(jobs / "0001" / "GARESULT.DAT"), first);
    EXPECT_FALSE(fs::exists(jobs / "0001" / "trajectories.tsv"));

    // Every file lost: the sweep still knows that it keeps them.
    fs::remove(jobs / "0002" / "trajectories.tsv");
    EXPECT_EQ(run_child(gasweep_in(dir.path(), {"--status", "-o", "s"})).exit_code(), 1);
    const child_result again = run_child(gasweep_in(dir.path(), {"--resume", "-o", "s"}));
    ASSERT_EQ(again.exit_code(), 0) << again.err;
    EXPECT_EQ(read_file(jobs / "0001" / "trajectories.tsv"), lines) << "the same lines, made again";
    EXPECT_EQ(count_lines(read_file(jobs / "0002" / "trajectories.tsv")), 2u + 10u);
    EXPECT_EQ(read_file(jobs / "0001" / "GARESULT.DAT"), first);
}

namespace {

// The first line of `text` that holds `part`, empty when none does.
std::string line_with(const std::string& text, const std::string& part) {
    for (const std::string& line : lines_of(text))
        if (line.find(part) != std::string::npos) return line;
    return {};
}

// Every sweep keeps its trajectories, and through them where each experiment came from: a
// job whose experiments ran from other seeds than the sweep gave them, or by another
// gademo than this gasweep's, is not done, and the message names the gademo that ran.
TEST(GasweepOrigin, AJobOfAnotherSeedOrProgramIsNotDoneAndRunsAgain) {
    if (!sweep::find_program("parallel")) GTEST_SKIP() << "GNU parallel is not installed (Debian package parallel)";
    scratch_directory dir;
    ASSERT_EQ(run_child(gasweep_in(dir.path(), {"-o", "s", "--seed", "21", "K=10,20", "E=20", "I=6"})).exit_code(), 0);
    const fs::path jobs = dir.path() / "s" / "jobs";
    for (const char* job : {"0001", "0002"})
        EXPECT_EQ(count_lines(read_file(jobs / job / "trajectories.tsv")), 2u + 6u) << "kept without being asked";
    // Made without --trajectories: the report leaves the anytime views out, while --targets
    // counts every run.
    ASSERT_EQ(run_child(program_in(dir.path(), {"--report", "r.html", "s"}, GARESULT_BINARY)).exit_code(), 0);
    EXPECT_EQ(read_file(dir.path() / "r.html").find("Anytime views"), std::string::npos);
    EXPECT_EQ(runs_by_setting(dir.path(), {"--targets"}),
              (std::map<std::string, std::string>{{"10", "6"}, {"20", "6"}}));

    // A resume by a gademo that ignores GADEMO_SEEDS (an older build, or this wrapper).
    const std::string second = read_file(jobs / "0002" / "GARESULT.DAT");
    fs::resize_file(jobs / "0002" / "GARESULT.DAT", 3 * 162);
    const fs::path stale = dir.path() / "stale-gademo";
    write_file(stale, std::string("#!/bin/sh\nunset GADEMO_SEEDS\nexec ") + GADEMO_BINARY + " \"$@\"\n");
    fs::permissions(stale, fs::perms::owner_all);
    child_options by_stale = gasweep_in(dir.path(), {"--resume", "-o", "s"});
    by_stale.environment.back() = "GASWEEP_GADEMO=" + stale.string();
    const child_result r = run_child(by_stale);
    EXPECT_EQ(r.exit_code(), 1) << r.err;
    const std::string said = line_with(r.err, "job 0002 ");
    EXPECT_NE(said.find("ended, but its trajectories say that experiment 4 ran from seed "), std::string::npos) << said;
    EXPECT_NE(said.find("which did not take GADEMO_SEEDS); the gademo run here is " + stale.string()),
              std::string::npos)
        << said;
    EXPECT_EQ(line_with(r.err, "job 0001 "), "");
    const child_result status = run_child(gasweep_in(dir.path(), {"--status", "-o", "s"}));
    EXPECT_EQ(status.exit_code(), 1);
    EXPECT_EQ(status.out.rfind("1 of 2 jobs done;", 0), 0u) << status.out;
    // The sweep's own gademo runs the job again from its first experiment: the same bytes.
    const child_result again = run_child(gasweep_in(dir.path(), {"--resume", "-o", "s"}));
    ASSERT_EQ(again.exit_code(), 0) << again.err;
    EXPECT_EQ(read_file(jobs / "0002" / "GARESULT.DAT"), second);
    // Resumed with --trajectories, the sweep has its report draw them.
    ASSERT_EQ(run_child(gasweep_in(dir.path(), {"--resume", "--trajectories", "-o", "s"})).exit_code(), 0);
    ASSERT_EQ(run_child(program_in(dir.path(), {"--report", "r.html", "s"}, GARESULT_BINARY)).exit_code(), 0);
    EXPECT_NE(read_file(dir.path() / "r.html").find("Anytime views"), std::string::npos);

    // The sweep expects the gademo that came with its gasweep.
    const std::string kept = read_file(dir.path() / "s" / "sweep.tsv");
    EXPECT_NE(kept.find("\nprogram\tgademo " GADEMO_PROJECT_VERSION "\n"), std::string::npos) << kept;
    const std::string settings = read_file(dir.path() / "s" / "settings.tsv");
    sweep::sweep_record other = sweep::parse_sweep(kept, settings);
    other.program = "gademo 0.9.0";
    write_file(dir.path() / "s" / "sweep.tsv", sweep::sweep_text(other, settings));
    const child_result older = run_child(gasweep_in(dir.path(), {"--status", "-o", "s"}));
    EXPECT_EQ(older.exit_code(), 1);
    EXPECT_NE(
        line_with(older.err, "job 0001 ")
            .find("is not done: its trajectories say that experiment 1 was run by \"gademo " GADEMO_PROJECT_VERSION
                  "\", not by the sweep's \"gademo 0.9.0\""),
        std::string::npos)
        << older.err;
}

}  // namespace
