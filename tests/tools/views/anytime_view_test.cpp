// The anytime views printed in every format, and as a section of the report, also when
// no run reached a target.
#include "views/anytime_view.hpp"

#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tools/analysis/summaries_by_hand.hpp"
#include "tools/reading/runs_by_hand.hpp"
#include "views/anytime_charts.hpp"
#include "views/gnuplot.hpp"
#include "views/table.hpp"

namespace {

using analysis::anytime_builder;
using analysis::anytime_setting;
using reading::trajectory;

const std::string kSettings = "K:10 G:  3.14159000 E:10 M:0.900 CI:0.500 T:0.950";  // tolerance 10 %, limit 256

TEST(AnytimeViews, OutputsStayValidWithoutAnyReachedTarget) {
    const std::string never = tools_test::kTrajectoriesHeader + "1\t" + kSettings + "\tmissed\t256\t1:NaN\n";
    const auto views = tools_test::anytime_of(never, {{}, {1e6}, analysis::cost_unit::evaluations});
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
    const auto views = tools_test::anytime_of(tools_test::two_trajectories(), {{}, {}, analysis::cost_unit::evaluations});
    const std::string text = views::anytime_section_html(views, {}, analysis::cost_unit::evaluations, false);
    EXPECT_EQ(text.rfind("<h2 id=\"anytime\">Anytime views</h2>", 0), 0u);
    EXPECT_EQ(text.find("<svg"), std::string::npos);
    for (const char* caption :
         {"Runtime distribution over targets", "ert per target", "Best distance so far by budget"})
        EXPECT_NE(text.find(std::string("<figcaption>") + caption), std::string::npos) << caption;
    if (!views::gnuplot_available()) GTEST_SKIP() << "gnuplot is not installed (Debian package gnuplot-nox)";
    const std::string images = views::anytime_section_html(views, {}, analysis::cost_unit::evaluations, true);
    std::size_t svgs = 0;
    for (std::size_t at = images.find("<svg"); at != std::string::npos; at = images.find("<svg", at + 1)) ++svgs;
    EXPECT_EQ(svgs, 3u);
    EXPECT_EQ(images.find("<?xml"), std::string::npos);  // inline elements, without their prolog
}

}  // namespace
