/*
 * Checks the HTML report, mostly from end to end: gademo or gasweep makes results in a scratch
 * folder, garesult writes the page, and the tests read its text. For the layout and the charts, a
 * script is added to a copy of the page, headless Chromium runs it, and its findings are read back
 * from the dumped document. One part builds a report directly from summaries made by hand, to
 * control which settings are marked best. The last test covers the capture of messages from a
 * stream, whose lines and count a page can show.
 */
#include "views/html_report.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <utility>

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
        // K=10 and E=50 give the folder "10-50". The goal enters the name only by its sign, so two
        // settings that differ just in a positive goal would share a folder and have their runs
        // mixed.
        const std::filesystem::path job = root / (folder_prefix + k + "-" + e + (goal[0] == '-' ? "-negative" : ""));
        std::filesystem::create_directories(job);
        for (const char* time : {"10:00:00.05", "10:00:00.15", "10:00:00.25"}) {
            child_options run = program_in(job, {k, goal, e, "0.9", "0.5", "0.95", "1"});
            run.frozen_time = time;
            // A failed assertion returns from this function alone, which is why it returns
            // nothing; the calling test goes on and fails later on the missing results.
            ASSERT_EQ(run_child(run).exit_code(), 0);
        }
    }
}

std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    // The search goes on after the end of each match, so overlapping matches count once. The part
    // must not be empty, as the search would then never move on.
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

const char* chromium_binary() {
    // The first of the two paths that can be executed is taken. The null returned otherwise has to
    // be checked before chromium() is called, which passes the path on as it is.
    for (const char* candidate : {"/usr/bin/chromium", "/usr/bin/chromium-browser"})
        if (::access(candidate, X_OK) == 0) return candidate;
    return nullptr;
}

// GNU parallel on the PATH, which gasweep runs its jobs through.
bool have_parallel() {
    const char* path = std::getenv("PATH");
    std::istringstream folders(path ? path : "");
    // Empty entries of PATH, which a shell takes as the current folder, are passed over.
    for (std::string folder; std::getline(folders, folder, ':');)
        if (!folder.empty() && ::access((folder + "/parallel").c_str(), X_OK) == 0) return true;
    return false;
}

// A seeded sweep that keeps its trajectories, in `dir`/`folder`.
void run_sweep(const scratch_directory& dir, const std::string& folder, std::vector<std::string> grid) {
    // GNU parallel keeps its own files in the folder PARALLEL_HOME names, so the user's home stays
    // untouched. Being static, the folder is made at the first sweep, shared by the later ones and
    // removed when the test program ends.
    static const scratch_directory parallel_home;
    std::vector<std::string> arguments = {"-o", folder, "--seed", "25", "--trajectories"};
    // The grid's NAME=values arguments follow the options. The fixed seed makes the experiments
    // the same in each run, and the trajectories are what the anytime views are drawn from.
    arguments.insert(arguments.end(), grid.begin(), grid.end());
    child_options o = program_in(dir.path(), arguments, GASWEEP_BINARY);
    o.environment.push_back("PARALLEL_HOME=" + parallel_home.path().string());
    const child_result r = run_child(o);
    ASSERT_EQ(r.exit_code(), 0) << r.err;
}

// Headless Chromium on a page, in a profile of its own.
child_result chromium(const scratch_directory& dir, std::vector<std::string> arguments) {
    // Runs from the same scratch folder share this profile, and creating it again does no harm. It
    // keeps the browser away from the profile of whoever runs the tests.
    std::filesystem::create_directories(dir.path() / "profile");
    std::vector<std::string> all = {"--headless", "--disable-gpu", "--disable-dev-shm-usage",
                                    "--user-data-dir=" + dir.file("profile")};
    // Chromium refuses to start as root with its sandbox on, which is the usual case in a
    // container.
    if (::geteuid() == 0) all.push_back("--no-sandbox");
    all.insert(all.end(), arguments.begin(), arguments.end());
    return run_child(program_in(dir.path(), all, chromium_binary()));
}

// The test's own script, run in a copy of the page after the page's: it measures the
// layout and works the charts as a reader would, and writes what it finds, one line
// each, into <pre id="probe">. "fault: ..." lines are faults.
constexpr const char* kProbe = R"(
<script>
(function () {
  var lines = [];
  function fault(text) { lines.push('fault: ' + text); }
  function each(list, f) { Array.prototype.forEach.call(list, f); }
  function name(el) {
    return el.tagName.toLowerCase() + (el.id ? '#' + el.id : '') + (el.className && el.className.baseVal === undefined
      ? '.' + el.className : '') + ' "' + (el.textContent || '').slice(0, 40) + '"';
  }
  if (document.documentElement.scrollWidth > window.innerWidth)
    fault('the page is ' + document.documentElement.scrollWidth + ' pixels wide');
  // No element sticks out of its parent's box (unless that box scrolls), none scrolls, and
  // no text is under 11 pixels.
  each(document.body.querySelectorAll('*'), function (el) {
    if (el.closest('svg') && el.tagName.toLowerCase() !== 'svg') return;
    var style = getComputedStyle(el);
    var r = el.getBoundingClientRect();
    if (style.display === 'none' || style.position === 'fixed' || (r.width === 0 && r.height === 0)) return;
    var parent = el.parentElement, ps = getComputedStyle(parent), pr = parent.getBoundingClientRect();
    var scrolls = ps.overflowX === 'auto' || ps.overflowX === 'scroll';
    if (!scrolls && (r.right > pr.right + 1 || r.left < pr.left - 1)) fault('sticks out: ' + name(el));
    if (style.overflowX !== 'visible' && el.scrollWidth > el.clientWidth + 1) fault('scrolls: ' + name(el));
    var text = Array.prototype.some.call(el.childNodes, function (n) { return n.nodeType === 3 && n.textContent.trim(); });
    if (text && parseFloat(style.fontSize) < 11) fault('text of ' + style.fontSize + ': ' + name(el));
  });
  // The charts' texts lie inside their images, each at 11 pixels or more, none over another.
  var texts = 0;
  each(document.querySelectorAll('svg.plot'), function (svg) {
    var box = svg.viewBox.baseVal, scale = svg.getScreenCTM().a, boxes = [];
    each(svg.querySelectorAll('text'), function (t) {
      ++texts;
      var b = t.getBBox();
      if (b.x < box.x - 0.5 || b.y < box.y - 0.5 || b.x + b.width > box.x + box.width + 0.5 ||
          b.y + b.height > box.y + box.height + 0.5)
        fault('cut off: "' + t.textContent + '" in ' + svg.parentNode.id);
      var size = parseFloat(getComputedStyle(t).fontSize) * scale;
      if (size < 11) fault('chart text of ' + size.toFixed(1) + ' pixels: "' + t.textContent + '"');
      boxes.forEach(function (o) {
        if (b.x < o.b.x + o.b.width && o.b.x < b.x + b.width && b.y < o.b.y + o.b.height && o.b.y < b.y + b.height)
          fault('"' + t.textContent + '" over "' + o.text + '" in ' + svg.parentNode.id);
      });
      boxes.push({ b: b, text: t.textContent });
    });
  });
  lines.push('chart texts: ' + texts);
  each(document.querySelectorAll('p.fit-note'), function (n) { if (!n.hidden) lines.push('fit: ' + n.textContent); });
  // Every chart: a click on a key hides its curve in every panel, a second shows it again.
  each(document.querySelectorAll('figure.chart'), function (figure) {
    var key = figure.querySelector('li.key');
    if (!key) { fault('no key in ' + figure.id); return; }
    var groups = figure.querySelectorAll('g.series[data-s="' + key.getAttribute('data-s') + '"]');
    function hidden() {
      return Array.prototype.every.call(groups, function (g) { return getComputedStyle(g).display === 'none'; });
    }
    if (groups.length === 0 || hidden()) fault('no curve shown for the first key of ' + figure.id);
    key.click();
    var off = hidden() && key.getAttribute('aria-pressed') === 'false';
    key.click();
    if (!off || hidden()) fault('the first key of ' + figure.id + ' does not hide and show its curve');
    else lines.push('toggles: ' + figure.id);
    // The point nearest the pointer tells its figures.
    var point = figure.querySelector('svg.plot .pt, svg.plot .hit');
    var svg = figure.querySelector('svg.plot'), tip = document.querySelector('div.tip');
    var r = point.getBoundingClientRect(), x = r.left + r.width / 2, y = r.top + r.height / 2, here = [];
    each(figure.querySelectorAll('svg.plot .pt, svg.plot .hit'), function (p) {
      var q = p.getBoundingClientRect();
      if (Math.abs(q.left + q.width / 2 - x) < 1 && Math.abs(q.top + q.height / 2 - y) < 1)
        here.push(p.getAttribute('data-tip'));
    });
    svg.dispatchEvent(new MouseEvent('mousemove', { clientX: x, clientY: y, bubbles: true }));
    if (!tip || tip.hidden || !tip.textContent || here.indexOf(tip.textContent) < 0)
      fault('no tip on ' + figure.id + ' at ' + x + ',' + y + ': ' + (tip ? tip.textContent : ''));
    else lines.push('tip: ' + figure.id + ': ' + tip.textContent);
    svg.dispatchEvent(new MouseEvent('mouseleave'));
  });
  // The budget chart: bands of the best few, then of every curve left shown.
  var budget = document.getElementById('anytime-budget');
  if (budget) {
    function shown_bands() {
      var n = [];
      each(budget.querySelectorAll('.detail'), function (b) {
        if (getComputedStyle(b).display !== 'none') n.push(b.parentNode.getAttribute('data-s'));
      });
      return n.join(' ');
    }
    lines.push('bands at first: ' + shown_bands());
    var buttons = budget.querySelectorAll('ul.legend button');
    buttons[1].click();
    if (shown_bands() !== '') fault('bands of hidden curves: ' + shown_bands());
    var keys = budget.querySelectorAll('li.key');
    keys[keys.length - 1].click();
    keys[keys.length - 2].click();
    lines.push('bands of the last two: ' + shown_bands());
    buttons[0].click();
  }
  var pre = document.createElement('pre');
  pre.id = 'probe';
  pre.textContent = lines.join('\n');
  document.body.appendChild(pre);
})();
</script>
</body>)";

// What the probe wrote.
std::vector<std::string> probe_lines(const std::string& dom) {
    const std::size_t start = dom.find("<pre id=\"probe\">");
    std::vector<std::string> lines;
    // No probe element means that the script stopped before its end. The empty result then holds
    // no faults either, so a caller must also look for lines that it expects.
    if (start == std::string::npos) return lines;
    const std::size_t from = start + std::strlen("<pre id=\"probe\">");
    // The dumped document writes a "<" in text as an entity, so the first closing tag after the
    // start is the element's own.
    std::string text = dom.substr(from, dom.find("</pre>", from) - from);
    // The ampersand is decoded last: decoded first, "&amp;lt;" would turn into "&lt;" and then
    // wrongly into "<".
    for (const auto& [entity, c] : {std::pair{"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&amp;", "&"}})
        for (std::size_t at; (at = text.find(entity)) != std::string::npos;) text.replace(at, std::strlen(entity), c);
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// What the probe found on one page at one width: all its lines, and the faults among them joined
// into one text, so that comparing it with an empty string prints each fault when the test fails.
struct probed_page {
    std::vector<std::string> lines;
    std::string faults;
    // Tests for a line that begins with the given text, as many lines go on with figures that the
    // test does not fix.
    bool has(const std::string& start) const {
        for (const std::string& l : lines)
            if (l.rfind(start, 0) == 0) return true;
        return false;
    }
};

// The page in a window `width` pixels wide: the probe's findings, a screenshot beside the
// page, and no message on the console.
probed_page probe(const scratch_directory& dir, const std::string& page, int width) {
    std::string probed = read_file(dir.path() / page);
    // The last closing body tag, 7 characters long, gives way to the script, which brings its own
    // closing tag. At the end of the body it runs after the page's scripts have set up the charts.
    // A page without the tag makes replace() throw.
    probed.replace(probed.rfind("</body>"), 7, kProbe);
    write_file(dir.path() / ("probed-" + page), probed);
    const std::string size = "--window-size=" + std::to_string(width) + ",1600";
    // The document is dumped as it stands after the scripts have run, so it contains the probe's
    // element. The logging options send console messages to standard error, where the checks below
    // look for them.
    const child_result dom = chromium(
        dir, {"--enable-logging=stderr", "--v=0", size, "--dump-dom", "file://" + dir.file("probed-" + page)});
    probed_page p;
    EXPECT_EQ(dom.exit_code(), 0) << dom.err;
    EXPECT_EQ(dom.err.find(":CONSOLE"), std::string::npos) << dom.err;
    EXPECT_EQ(dom.err.find("Uncaught"), std::string::npos) << dom.err;
    p.lines = probe_lines(dom.out);
    for (const std::string& l : p.lines)
        if (l.rfind("fault: ", 0) == 0) p.faults += l + "\n";
    // The screenshot is of the page as garesult wrote it, not of the copy with the probe, whose
    // clicks and list of findings would show. The window is 4000 pixels high because a screenshot
    // covers only the window.
    const std::string shot = page + "-" + std::to_string(width) + ".png";
    EXPECT_EQ(chromium(dir, {"--screenshot=" + dir.file(shot), "--window-size=" + std::to_string(width) + ",4000",
                             "file://" + dir.file(page)})
                  .exit_code(),
              0);
    const std::string png = read_file(dir.path() / shot);
    // An unset variable and an empty one both mean that nothing is kept.
    if (const char* keep = std::getenv("GADEMO_REPORT_SHOTS"); keep != nullptr && *keep != '\0') {
        std::filesystem::create_directories(keep);
        write_file(std::filesystem::path(keep) / shot, png);
        write_file(std::filesystem::path(keep) / page, read_file(dir.path() / page));
    }
    // These eight bytes are the signature that starts any PNG file.
    EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1A\n");
    EXPECT_GT(png.size(), 20000u) << "a blank page compresses to a few kilobytes";
    return p;
}

// Reports of 4 settings (long folder names, inputs not read), of 8 and of 30 settings
// with their anytime views, in a real browser at 1400 and 800 pixels: nothing sticks out
// or scrolls, every text of a chart lies inside it at 11 pixels or more with none over
// another, every chart's keys hide and show their curves and its points tell their
// figures, and the budget chart draws the bands of its best three curves, then of those
// left shown. GADEMO_REPORT_SHOTS=FOLDER keeps the pages and their screenshots there, to
// look at.
TEST(HtmlReport, FitsTheWindowAndItsChartsWorkInHeadlessChromium) {
    // Both tools are looked for before any work is done, so a machine without them skips the test
    // instead of failing it.
    if (chromium_binary() == nullptr) GTEST_SKIP() << "chromium is not installed (Debian package chromium)";
    if (!have_parallel()) GTEST_SKIP() << "GNU parallel is not installed (Debian package parallel)";
    const scratch_directory dir;
    // Long folder names make the source column wide.
    run_settings(dir.path() / "s", {{"10", "50", "3.14159"}, {"20", "50", "3.14159"}, {"10", "100", "3.14159"},
                                    {"20", "100", "3.14159"}},
                 "results-of-a-sweep-with-a-rather-long-folder-name-for-each-setting-");
    // A hundred bytes are one whole record of 81 and 19 left over, so the file is malformed in
    // more than one way.
    write_file(dir.path() / "s" / "broken.dat", std::string(100, 'x'));
    // Four values of K and two of M make 8 settings; the next sweep has 5 * 3 * 2 = 30. These
    // products are the row counts expected below.
    run_sweep(dir, "eight", {"K=10,30,100,300", "M=0.5,0.9", "E=100", "I=12"});
    run_sweep(dir, "thirty", {"K=10,30,100,300,1000", "M=0.5,0.7,0.9", "T=0.5,0.95", "E=30", "I=5"});
    struct page {
        std::string name;
        std::vector<std::string> inputs;
        std::size_t rows;
    };
    for (const page& p : {page{"four.html", {"s", "s/broken.dat", "missing"}, 4}, page{"eight.html", {"eight"}, 8},
                          page{"thirty.html", {"thirty"}, 30}}) {
        std::vector<std::string> arguments = {"--report", p.name};
        arguments.insert(arguments.end(), p.inputs.begin(), p.inputs.end());
        const child_result made = run_child(program_in(dir.path(), arguments, GARESULT_BINARY));
        // The first page names a broken file and a missing one, so garesult ends with status 1,
        // but it must still write the page.
        ASSERT_EQ(made.exit_code(), p.name == "four.html" ? 1 : 0) << made.err;
        const std::string html = read_file(dir.path() / p.name);
        for (const char* remote : {"http:", "https:", "@import", "url("})
            EXPECT_EQ(html.find(remote), std::string::npos) << "nothing from the network: " << remote;
        const std::size_t table = html.find("<table id=\"summary\"");
        ASSERT_NE(table, std::string::npos);
        // Rows are counted within the summary alone, because other tables of the page have rows
        // too.
        const std::string body = html.substr(table, html.find("</table>", table) - table);
        EXPECT_EQ(occurrences(body, "<tr"), p.rows + 1) << "one row per setting, and the header";
        for (const int width : {1400, 800}) {
            SCOPED_TRACE(p.name + " in a window " + std::to_string(width) + " pixels wide");
            const probed_page found = probe(dir, p.name, width);
            EXPECT_EQ(found.faults, "");
            // These lines also prove that the probe ran to its end, which an empty list of faults
            // does not.
            EXPECT_TRUE(found.has("toggles: ecdf")) << testing::PrintToString(found.lines);
            EXPECT_TRUE(found.has("tip: ecdf: ")) << testing::PrintToString(found.lines);
            // The first page is made from plain runs, which kept no trajectories and share one M,
            // so it has neither the anytime charts nor a response to M.
            if (p.name != "four.html") {
                for (const char* chart : {"anytime-targets", "anytime-ert", "anytime-budget", "response-K",
                                          "response-M"})
                    EXPECT_TRUE(found.has(std::string("toggles: ") + chart)) << chart;
                // The probe hides all curves and then clicks the last two keys. Curves are
                // numbered from 0, so the bands left are "6 7" for 8 settings and "28 29" for 30.
                EXPECT_TRUE(found.has("bands of the last two: " + std::to_string(p.rows - 2) + " " +
                                      std::to_string(p.rows - 1)))
                    << testing::PrintToString(found.lines);
                const auto first = std::find_if(found.lines.begin(), found.lines.end(), [](const std::string& l) {
                    return l.rfind("bands at first: ", 0) == 0;
                });
                ASSERT_NE(first, found.lines.end());
                // The rest of the line holds one curve number for each band shown, so counting its
                // words counts the bands.
                std::istringstream banded(first->substr(std::strlen("bands at first: ")));
                EXPECT_EQ(std::distance(std::istream_iterator<std::string>(banded), std::istream_iterator<std::string>()),
                          3)
                    << *first;
            }
            // At 800 pixels the summary leaves columns out, and says which.
            if (width == 800) {
                EXPECT_TRUE(found.has("fit: Left out to fit the window: source")) << p.name;
            }
        }
    }
}

analysis::setting_summary summary_of(const std::string& settings, std::uint64_t runs, std::uint64_t successes) {
    analysis::setting_summary s;
    s.settings = settings;
    // The text needs a figure of merit at its end to parse as a full set of parameters. The result
    // is used without a check, so the settings given must be well formed.
    s.values = *reading::parse_parameter_text(settings + " FOM:   1.000");
    s.runs = runs;
    s.successes = successes;
    s.files = 1;
    s.source = "a.dat";
    return s;
}

// The page counts its inputs and folds their list away, marks the best settings when a
// comparison gave them, says the parameters all settings share once, and shows every
// message of the run.
TEST(HtmlReport, FoldsTheInputsAwayAndShowsEveryWarning) {
    const scratch_directory dir;
    run_settings(dir.path() / "s", {{"10", "50", "3.14159"}, {"20", "50", "3.14159"}});
    write_file(dir.path() / "s" / "broken.dat", std::string(100, 'x'));
    child_options report =
        program_in(dir.path(), {"--report", "r.html", "s", "s/broken.dat", "missing"}, GARESULT_BINARY);
    report.environment = {"PATH=/nonexistent"};  // no gnuplot, which the page does not need
    const child_result made = run_child(report);
    ASSERT_EQ(made.exit_code(), 1) << made.err;
    const std::string page = read_file(dir.path() / "r.html");
    // The two settings' results files and broken.dat make three. The broken file is found in the
    // folder and also named by itself, but counts once; the missing one was never read.
    EXPECT_NE(page.find("<details id=\"inputs\"><summary>3 results files read</summary>"), std::string::npos) << page;
    // The total adds both kinds: 1 input that could not be read and 3 malformed records make 4
    // warnings.
    EXPECT_NE(page.find("<a href=\"#warnings\">4 warnings</a>: 1 input not read, 3 malformed records."),
              std::string::npos)
        << page;
    EXPECT_NE(page.find("<p class=\"common\" id=\"common\">Every setting has G = 3.14159000, E = 50, M = 0.900, "
                        "C = 0.500, T = 0.950; the tables and charts leave them out.</p>"),
              std::string::npos)
        << page;
    EXPECT_NE(page.find("<th scope=\"col\">K</th><th scope=\"col\">runs</th>"), std::string::npos)
        << "the one parameter that differs";
    // Cut at the list, so that a message standing elsewhere in the page does not pass for an
    // entry. The 19 bytes of the first message are what 100 leaves after a record of 81, hence
    // byte 81.
    const std::string warnings = page.substr(page.find("<ul id=\"warning-list\""));
    for (const char* message : {"s/broken.dat: byte 81: trailing partial record of 19 bytes",
                                "missing: cannot open: No such file or directory"})
        EXPECT_NE(warnings.find(std::string("<li>") + message + "</li>"), std::string::npos) << message << "\n" << page;
    // Every line of standard error is in the page.
    std::istringstream lines(made.err);
    // On standard error each line starts with the program's name, which the page leaves out, so it
    // is cut off before the search.
    for (std::string line; std::getline(lines, line);)
        EXPECT_NE(warnings.find(line.substr(std::strlen("garesult: "))), std::string::npos) << line;
    EXPECT_EQ(page.find("gnuplot"), std::string::npos);
    EXPECT_NE(page.find("<figure class=\"chart\" id=\"ecdf\">"), std::string::npos);
    EXPECT_NE(page.find("<figure class=\"chart\" id=\"response-K\">"), std::string::npos);

    views::report_input input;
    input.summaries = {summary_of("K:10 G:  3.14159000 E:100 M:0.900 CI:0.500 T:0.950", 4, 3),
                       summary_of("K:20 G:  3.14159000 E:100 M:0.900 CI:0.500 T:0.950", 4, 3),
                       summary_of("K:50 G:  3.14159000 E:100 M:0.900 CI:0.500 T:0.950", 4, 0)};
    // Standings go with the summaries by position: K=10 may be best, K=20 is best and K=50 is
    // worse.
    input.standings = {views::standing::may_be_best, views::standing::best, views::standing::worse};
    const std::string marked = views::html_report(input, "1");
    // The marks are character references, an almost-equal sign for a setting that may be best and
    // a star for the best. K comes right after the mark because it is the one parameter that
    // differs.
    EXPECT_NE(marked.find("<tr class=\"may-be-best\"><td class=\"mark\">&#8776;</td><td class=\"n\">10</td>"),
              std::string::npos)
        << marked;
    EXPECT_NE(marked.find("<tr class=\"best\"><td class=\"mark\">&#9733;</td><td class=\"n\">20</td>"),
              std::string::npos);
    // A worse setting gets no class, but it keeps an empty mark cell so that its columns line up
    // with the others.
    EXPECT_NE(marked.find("<tr><td class=\"mark\"></td><td class=\"n\">50</td>"), std::string::npos);
    EXPECT_NE(marked.find("<p id=\"warning-list\">None.</p>"), std::string::npos);
}

// The page draws its charts itself: a gnuplot on the PATH is never run.
TEST(HtmlReport, DrawsItsChartsWithoutGnuplot) {
    const scratch_directory dir;
    run_settings(dir.path() / "s", {{"10", "50", "3.14159"}, {"20", "50", "3.14159"}});
    std::filesystem::create_directory(dir.path() / "bin");
    write_file(dir.path() / "bin" / "gnuplot", "#!/bin/sh\ntouch \"$0.ran\"\nexit 3\n");
    // Without the right to execute, a search of the PATH would pass the script over and the test
    // would prove nothing.
    std::filesystem::permissions(dir.path() / "bin" / "gnuplot", std::filesystem::perms::owner_all);
    child_options report = program_in(dir.path(), {"--report", "r.html", "s"}, GARESULT_BINARY);
    report.environment = {"PATH=" + dir.file("bin") + ":/usr/bin:/bin"};
    const child_result made = run_child(report);
    EXPECT_EQ(made.exit_code(), 0) << made.err;
    EXPECT_EQ(made.err, "");
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "bin" / "gnuplot.ran"));
    const std::string page = read_file(dir.path() / "r.html");
    // Only K differs between the two settings, so there is a single response chart beside the
    // ECDF.
    EXPECT_EQ(occurrences(page, "<figure class=\"chart\""), 2u) << "the ECDF and the response to K";
    EXPECT_EQ(page.find("<pre>"), std::string::npos);
}

// No run of any setting reached the goal: the report is still written, with its charts.
TEST(HtmlReport, IsWrittenWhenNoRunReachedTheGoal) {
    const scratch_directory dir;
    // The goal is negative and never reached. The helper runs with M fixed at 0.9, so the second
    // setting, with M=0.5, is run by hand below in a folder of its own.
    run_settings(dir.path() / "negs", {{"100", "100", "-3.14159"}});
    std::filesystem::create_directories(dir.path() / "negs" / "m5");
    for (const char* time : {"10:00:00.05", "10:00:00.15", "10:00:00.25"}) {
        child_options run =
            program_in(dir.path() / "negs" / "m5", {"100", "-3.14159", "100", "0.5", "0.5", "0.95", "1"});
        run.frozen_time = time;
        ASSERT_EQ(run_child(run).exit_code(), 0);
    }
    const child_result made = run_child(program_in(dir.path(), {"--report", "n.html", "negs"}, GARESULT_BINARY));
    // A setting without success is a result and not an error, so the status is 0 and nothing is
    // written to standard error.
    ASSERT_EQ(made.exit_code(), 0) << made.err;
    EXPECT_EQ(made.err, "");
    const std::string page = read_file(dir.path() / "n.html");
    // The checks look from the heading of the charts on, so words of the summary table above
    // cannot satisfy them.
    const std::string charts = page.substr(page.find("<h2 id=\"charts\">"));
    EXPECT_EQ(occurrences(charts, "<figure class=\"chart\""), 2u) << "the ECDF and the response to M";
    EXPECT_NE(charts.find("M=0.500 (never reached the goal)</li>"), std::string::npos) << charts;
    // With no success the expected running time is infinite and has no place on the axis, so such
    // points go to a strip of their own; the text chart further down has a "no succ." row for
    // them.
    EXPECT_NE(charts.find(">no success</text>"), std::string::npos) << "the strip of the infinite erts";
    EXPECT_EQ(charts.find("nan"), std::string::npos);
    for (const char* mode : {"--ecdf", "--summary"})
        EXPECT_EQ(run_child(program_in(dir.path(), {mode, "negs"}, GARESULT_BINARY)).exit_code(), 0) << mode;
    const child_result text = run_child(program_in(dir.path(), {"--response", "M", "negs"}, GARESULT_BINARY));
    EXPECT_EQ(text.exit_code(), 0);
    EXPECT_NE(text.out.find(" no succ. |"), std::string::npos) << text.out;
}

TEST(MessageCapture, KeepsTheFirstLinesCountsThemAllAndPassesThemOn) {
    std::ostringstream stream;
    {
        // While it lives, the capture stands between the stream and its buffer. It may keep two
        // lines here, but it counts further ones as well.
        views::message_capture capture(stream, 2);
        // The writes do not match the lines: one holds two lines, and the last line comes as a
        // single character and then a string. "four" has no line end yet, so three lines are
        // counted, of which the first two are kept.
        stream << "garesult: one\n" << "two\nthree\n" << 'f' << "our";
        EXPECT_EQ(capture.lines(), (std::vector<std::string>{"garesult: one", "two"}));
        EXPECT_EQ(capture.count(), 3u);
    }
    EXPECT_EQ(stream.str(), "garesult: one\ntwo\nthree\nfour") << "everything still reaches the stream";
    // The capture is gone by now. Had it not given the stream its old buffer back, this write
    // would go to an object that no longer exists.
    stream << "after";
    EXPECT_EQ(stream.str(), "garesult: one\ntwo\nthree\nfourafter") << "the stream's own buffer is back";
}

}  // namespace
