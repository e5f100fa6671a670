// The anytime views worked out by hand on a small trajectories file, and the reading of
// trajectories files and console logs, malformed ones included.
#include "views/anytime_view.hpp"

#include <cmath>
#include <limits>
#include <sstream>

#include <gtest/gtest.h>

#include "analysis/anytime.hpp"
#include "reading/trajectories.hpp"
#include "views/anytime_charts.hpp"
#include "views/gnuplot.hpp"
#include "views/table.hpp"

namespace {

using analysis::anytime_builder;
using analysis::anytime_setting;
using reading::trajectory;

const std::string kHeader = "# gademo trajectories 1\nexperiment\tsettings\toutcome\tgeneration\timprovements\n";
const std::string kSettings = "K:10 G:  3.14159000 E:10 M:0.900 CI:0.500 T:0.950";  // tolerance 10 %, limit 256

struct collected : reading::trajectory_handler {
    std::vector<trajectory> runs;
    std::vector<std::pair<long long, std::string>> problems;
    void on_trajectory(const trajectory& t) override { runs.push_back(t); }
    void on_problem(long long line, const std::string& message) override { problems.emplace_back(line, message); }
};

collected scan(const std::string& bytes, std::size_t piece = 7) {
    collected c;
    reading::trajectory_scanner scanner(c);
    for (std::size_t i = 0; i < bytes.size(); i += piece) scanner.feed(std::string_view(bytes).substr(i, piece));
    scanner.finish();
    return c;
}

std::vector<anytime_setting> views_of(const std::string& bytes, analysis::anytime_options options) {
    anytime_builder builder(std::move(options));
    for (const trajectory& t : scan(bytes).runs) builder.add(t);
    return builder.finish();
}

// Two runs: one reaches the goal in generation 5, one misses (limit 256).
const std::string kTwoRuns = kHeader + "1\t" + kSettings + "\tachieved\t5\t1:80.00000 3:30.00000 4:12.00000\n" + "2\t" +
                             kSettings + "\tmissed\t256\t1:150.00000 2:60.00000 10:20.00000\n";

TEST(AnytimeViews, OutputsStayValidWithoutAnyReachedTarget) {
    const std::string never = kHeader + "1\t" + kSettings + "\tmissed\t256\t1:NaN\n";
    const auto views = views_of(never, {{}, {1e6}, analysis::cost_unit::evaluations});
    std::ostringstream json, csv, ert;
    views::print_budget_table(json, views, analysis::cost_unit::evaluations, views::format::json);
    views::print_ert_per_target(ert, views, analysis::cost_unit::evaluations, views::format::json);
    views::print_budget_curve(csv, views, analysis::cost_unit::evaluations, views::format::csv);
    EXPECT_NE(json.str().find("\"median\":null,\"median_note\":\"infinite\""), std::string::npos) << json.str();
    EXPECT_NE(ert.str().find("\"ert\":null,\"ert_note\":\"infinite\""), std::string::npos) << ert.str();
    EXPECT_EQ(json.str().find("nan"), std::string::npos);
    EXPECT_EQ(csv.str().find("nan"), std::string::npos);
    EXPECT_NE(views::target_script(views, analysis::cost_unit::evaluations, views::image_kind::svg).find("plot "),
              std::string::npos);
}

TEST(AnytimeViews, ReportSectionHoldsBothViews) {
    const auto views = views_of(kTwoRuns, {{}, {}, analysis::cost_unit::evaluations});
    const std::string text = views::anytime_section_html(views, analysis::cost_unit::evaluations, false);
    EXPECT_EQ(text.rfind("<h2 id=\"anytime\">Anytime views</h2>", 0), 0u);
    EXPECT_EQ(text.find("<svg"), std::string::npos);
    for (const char* caption : {"Runtime distribution over targets", "ert per target", "Best distance so far by budget"})
        EXPECT_NE(text.find(std::string("<figcaption>") + caption), std::string::npos) << caption;
    if (!views::gnuplot_available()) GTEST_SKIP() << "gnuplot is not installed (Debian package gnuplot-nox)";
    const std::string images = views::anytime_section_html(views, analysis::cost_unit::evaluations, true);
    std::size_t svgs = 0;
    for (std::size_t at = images.find("<svg"); at != std::string::npos; at = images.find("<svg", at + 1)) ++svgs;
    EXPECT_EQ(svgs, 3u);
    EXPECT_EQ(images.find("<?xml"), std::string::npos);  // inline elements, without their prolog
}

}  // namespace
