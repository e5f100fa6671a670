#include "views/html_report.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include <gtest/gtest.h>

#include "views/messages.hpp"
#include "views/table.hpp"
#include "support/child_process.hpp"
#include "support/scratch_directory.hpp"

namespace {

// Runs of gademo itself, each experiment at its own frozen time so the figures stay the
// same: one folder per setting (K, E, goal), three runs each.
void run_settings(const std::filesystem::path& root, const std::vector<std::array<const char*, 3>>& settings,
                  const std::string& folder_prefix = "") {
    for (const auto& [k, e, goal] : settings) {
        const std::filesystem::path job = root / (folder_prefix + k + "-" + e + (goal[0] == '-' ? "-negative" : ""));
        std::filesystem::create_directories(job);
        for (const char* time : {"10:00:00.05", "10:00:00.15", "10:00:00.25"}) {
            child_options run = program_in(job, {k, goal, e, "0.9", "0.5", "0.95", "1"});
            run.frozen_time = time;
            ASSERT_EQ(run_child(run).exit_code(), 0);
        }
    }
}

std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

const char* chromium_binary() {
    for (const char* candidate : {"/usr/bin/chromium", "/usr/bin/chromium-browser"})
        if (::access(candidate, X_OK) == 0) return candidate;
    return nullptr;
}

// Headless Chromium on a page, in a profile of its own.
child_result chromium(const scratch_directory& dir, std::vector<std::string> arguments) {
    std::filesystem::create_directories(dir.path() / "profile");
    std::vector<std::string> all = {"--headless", "--disable-gpu", "--disable-dev-shm-usage",
                                    "--user-data-dir=" + dir.file("profile")};
    if (::geteuid() == 0) all.push_back("--no-sandbox");
    all.insert(all.end(), arguments.begin(), arguments.end());
    return run_child(program_in(dir.path(), all, chromium_binary()));
}

// The report in a real browser, at a wide and a narrow window: it loads without a console
// message, the table holds one row per setting, the page never gets wider than the window
// (a wide table scrolls inside its box), and the screenshot is not blank.
TEST(HtmlReport, FitsTheWindowInHeadlessChromium) {
    if (chromium_binary() == nullptr) GTEST_SKIP() << "chromium is not installed (Debian package chromium)";
    const scratch_directory dir;
    // Long folder names make the source column wide.
    run_settings(dir.path() / "s", {{"10", "50", "3.14159"}, {"20", "50", "3.14159"}, {"10", "100", "3.14159"},
                                    {"20", "100", "3.14159"}},
                 "results-of-a-sweep-with-a-rather-long-folder-name-for-each-setting-");
    write_file(dir.path() / "s" / "broken.dat", std::string(100, 'x'));
    const child_result made = run_child(
        program_in(dir.path(), {"--report", "report.html", "s", "s/broken.dat", "missing"}, GARESULT_BINARY));
    ASSERT_EQ(made.exit_code(), 1) << "an input was not read: " << made.err;
    const std::string page = read_file(dir.path() / "report.html");
    for (const char* remote : {"http:", "https:", "@import", "url("})
        EXPECT_EQ(page.find(remote), std::string::npos) << "nothing from the network: " << remote;

    // A script of the test's own, put in a copy of the page, measures the layout.
    const std::string probe =
        "<script>document.body.setAttribute('data-overflow', String(document.documentElement.scrollWidth - "
        "window.innerWidth));</script>\n</body>";
    std::string probed = page;
    probed.replace(probed.rfind("</body>"), 7, probe);
    write_file(dir.path() / "probed.html", probed);
    for (const int width : {1400, 800}) {
        SCOPED_TRACE("window " + std::to_string(width) + " pixels wide");
        const std::string size = "--window-size=" + std::to_string(width) + ",1600";
        const child_result dom =
            chromium(dir, {"--enable-logging=stderr", "--v=0", size, "--dump-dom",
                           "file://" + dir.file("probed.html")});
        ASSERT_EQ(dom.exit_code(), 0) << dom.err;
        EXPECT_EQ(dom.err.find(":CONSOLE"), std::string::npos) << dom.err;
        EXPECT_EQ(dom.err.find("Uncaught"), std::string::npos) << dom.err;
        std::smatch overflow;
        ASSERT_TRUE(std::regex_search(dom.out, overflow, std::regex("data-overflow=\"(-?\\d+)\""))) << dom.out;
        EXPECT_LE(std::stoi(overflow[1]), 0) << "the page is wider than the window";
        const std::size_t table = dom.out.find("<table id=\"summary\">");
        ASSERT_NE(table, std::string::npos);
        const std::size_t rows = dom.out.find("<tbody>", table);
        const std::string body = dom.out.substr(rows, dom.out.find("</table>", table) - rows);
        EXPECT_EQ(occurrences(body, "<tr"), 4u) << "one row per setting";

        const std::string shot = "shot" + std::to_string(width) + ".png";
        ASSERT_EQ(chromium(dir, {"--screenshot=" + dir.file(shot), size, "file://" + dir.file("report.html")})
                      .exit_code(),
                  0);
        const std::string png = read_file(dir.path() / shot);
        ASSERT_GT(png.size(), 8u);
        EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1A\n");
        EXPECT_GT(png.size(), 20000u) << "a blank page compresses to a few kilobytes";
    }
}

analysis::setting_summary summary_of(const std::string& settings, std::uint64_t runs, std::uint64_t successes) {
    analysis::setting_summary s;
    s.settings = settings;
    s.values = *reading::parse_parameter_text(settings + " FOM:   1.000");
    s.runs = runs;
    s.successes = successes;
    s.files = 1;
    s.source = "a.dat";
    return s;
}

// The page counts its inputs and folds their list away, marks the best settings when a
// comparison gave them, and shows every message of the run.
TEST(HtmlReport, FoldsTheInputsAwayAndShowsEveryWarning) {
    const scratch_directory dir;
    run_settings(dir.path() / "s", {{"10", "50", "3.14159"}, {"20", "50", "3.14159"}});
    write_file(dir.path() / "s" / "broken.dat", std::string(100, 'x'));
    child_options report =
        program_in(dir.path(), {"--report", "r.html", "s", "s/broken.dat", "missing"}, GARESULT_BINARY);
    report.environment = {"PATH=/nonexistent"};  // no gnuplot
    const child_result made = run_child(report);
    ASSERT_EQ(made.exit_code(), 1) << made.err;
    const std::string page = read_file(dir.path() / "r.html");
    EXPECT_NE(page.find("<details id=\"inputs\"><summary>3 results files read</summary>"), std::string::npos) << page;
    EXPECT_NE(page.find("<a href=\"#warnings\">5 warnings</a>: 1 input not read, 3 malformed records."),
              std::string::npos)
        << page;
    const std::string warnings = page.substr(page.find("<ul id=\"warning-list\""));
    for (const char* message : {"s/broken.dat: byte 81: trailing partial record of 19 bytes",
                                "missing: cannot open: No such file or directory",
                                "gnuplot is not installed; the report shows text charts instead of images"})
        EXPECT_NE(warnings.find(std::string("<li>") + message + "</li>"), std::string::npos) << message << "\n" << page;
    // Every line of standard error is in the page.
    std::istringstream lines(made.err);
    for (std::string line; std::getline(lines, line);)
        EXPECT_NE(warnings.find(line.substr(std::strlen("garesult: "))), std::string::npos) << line;
    EXPECT_NE(page.find("<pre>"), std::string::npos) << "text charts instead of images";

    views::report_input input;
    input.summaries = {summary_of("K:10 G:  3.14159000 E:100 M:0.900 CI:0.500 T:0.950", 4, 3),
                       summary_of("K:20 G:  3.14159000 E:100 M:0.900 CI:0.500 T:0.950", 4, 3),
                       summary_of("K:50 G:  3.14159000 E:100 M:0.900 CI:0.500 T:0.950", 4, 0)};
    input.standings = {views::standing::may_be_best, views::standing::best, views::standing::worse};
    const std::string marked = views::html_report(input, {}, "1");
    EXPECT_NE(marked.find("<tr class=\"may-be-best\"><td class=\"mark\">may be best</td><td class=\"n\">10</td>"),
              std::string::npos)
        << marked;
    EXPECT_NE(marked.find("<tr class=\"best\"><td class=\"mark\">best</td><td class=\"n\">20</td>"),
              std::string::npos);
    EXPECT_NE(marked.find("<tr><td class=\"mark\"></td><td class=\"n\">50</td>"), std::string::npos);
    EXPECT_NE(marked.find("<p id=\"warning-list\">None.</p>"), std::string::npos);
}

// A gnuplot that fails costs its charts their images, not the report.
TEST(HtmlReport, ShowsTextChartsWhenGnuplotFails) {
    const scratch_directory dir;
    run_settings(dir.path() / "s", {{"10", "50", "3.14159"}, {"20", "50", "3.14159"}});
    std::filesystem::create_directory(dir.path() / "bin");
    write_file(dir.path() / "bin" / "gnuplot", "#!/bin/sh\nexit 3\n");
    std::filesystem::permissions(dir.path() / "bin" / "gnuplot", std::filesystem::perms::owner_all);
    child_options report = program_in(dir.path(), {"--report", "r.html", "s"}, GARESULT_BINARY);
    report.environment = {"PATH=" + dir.file("bin") + ":/usr/bin:/bin"};
    const child_result made = run_child(report);
    EXPECT_EQ(made.exit_code(), 0) << made.err;
    const std::string page = read_file(dir.path() / "r.html");
    EXPECT_NE(page.find("<li>gnuplot failed on the chart &quot;Runtime distribution (ECDF) of each setting&quot;; the "
                        "report shows its text chart</li>"),
              std::string::npos)
        << page;
    EXPECT_EQ(occurrences(page, "<pre>"), 2u) << "the ECDF and the response to K as text";
}

// No run of any setting reached the goal: the report is still written, with its charts.
TEST(HtmlReport, IsWrittenWhenNoRunReachedTheGoal) {
    const scratch_directory dir;
    run_settings(dir.path() / "negs", {{"100", "100", "-3.14159"}});
    std::filesystem::create_directories(dir.path() / "negs" / "m5");
    for (const char* time : {"10:00:00.05", "10:00:00.15", "10:00:00.25"}) {
        child_options run =
            program_in(dir.path() / "negs" / "m5", {"100", "-3.14159", "100", "0.5", "0.5", "0.95", "1"});
        run.frozen_time = time;
        ASSERT_EQ(run_child(run).exit_code(), 0);
    }
    const child_result made = run_child(program_in(dir.path(), {"--report", "n.html", "negs"}, GARESULT_BINARY));
    ASSERT_EQ(made.exit_code(), 0) << made.err;
    const std::string page = read_file(dir.path() / "n.html");
    const std::string plots = page.substr(page.find("<h2>Plots</h2>"));
    if (made.err.find("gnuplot is not installed") != std::string::npos) {
        EXPECT_NE(plots.find("M=0.500: no run reached the goal"), std::string::npos) << plots;
    } else {
        EXPECT_EQ(made.err, "") << "gnuplot drew every chart";
        EXPECT_EQ(occurrences(plots, "<img class=\"chart\""), 2u) << "the ECDF and the response to M";
    }
    for (const char* mode : {"--ecdf", "--summary"})
        EXPECT_EQ(run_child(program_in(dir.path(), {mode, "negs"}, GARESULT_BINARY)).exit_code(), 0) << mode;
    const child_result text = run_child(program_in(dir.path(), {"--response", "M", "negs"}, GARESULT_BINARY));
    EXPECT_EQ(text.exit_code(), 0);
    EXPECT_NE(text.out.find(" no succ. |"), std::string::npos) << text.out;
}

TEST(MessageCapture, KeepsTheFirstLinesCountsThemAllAndPassesThemOn) {
    std::ostringstream stream;
    {
        views::message_capture capture(stream, 2);
        stream << "garesult: one\n" << "two\nthree\n" << 'f' << "our";
        EXPECT_EQ(capture.lines(), (std::vector<std::string>{"garesult: one", "two"}));
        EXPECT_EQ(capture.count(), 3u);
    }
    EXPECT_EQ(stream.str(), "garesult: one\ntwo\nthree\nfour") << "everything still reaches the stream";
    stream << "after";
    EXPECT_EQ(stream.str(), "garesult: one\ntwo\nthree\nfourafter") << "the stream's own buffer is back";
}

}  // namespace
