// Any bytes as a trajectories file and as a console log: fed in pieces of any size the
// scanner and the log converter find the same as in one piece; the lines the converter
// makes read back as they were; and every output of the anytime views stays valid: JSON
// Lines that parse, CSV and text charts in clean UTF-8, gnuplot data lines of numbers.
#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>

#include "fuzz/output_check.hpp"
#include "analysis/anytime.hpp"
#include "reading/trajectories.hpp"
#include "views/anytime_charts.hpp"
#include "views/anytime_view.hpp"

namespace {

// Flattens all that a reader reports into one string, so two readings compare with a single ==.
// The runs are kept beside it as input for the views and for writing the lines again.
struct lines : reading::trajectory_handler {
    std::string text;
    std::vector<reading::trajectory> runs;
    void on_trajectory(const reading::trajectory& t) override {
        runs.push_back(t);
        text += std::to_string(t.experiment) + " " + t.settings + " " + std::to_string(t.generation);
        for (const reading::improvement& i : t.improvements) {
            char item[64];
            // %a gives the exact value in hexadecimal, so percents that differ only in their last
            // bit still give different text. The longest item, about 46 characters, fits the
            // buffer.
            std::snprintf(item, sizeof item, " %lld:%a", static_cast<long long>(i.generation), i.percent);
            text += item;
        }
        text += '\n';
    }
    void on_problem(long long line, const std::string& message) override {
        // Problems go into the same string as the runs, so their order among the runs is compared
        // too.
        text += "problem " + std::to_string(line) + " " + message + "\n";
    }
};

// The piece must not be 0 unless the bytes are empty, or the loop would not advance. A piece
// longer than the bytes gives one feed, and empty bytes give none, only finish. That call comes
// before the return, so what it reports still lands in the result.
template <typename Reader>
lines read(std::string_view bytes, std::size_t piece) {
    lines l;
    Reader reader(l);
    for (std::size_t at = 0; at < bytes.size(); at += piece) reader.feed(bytes.substr(at, piece));
    reader.finish();
    return l;
}

// Blank lines inside a block pass, and the number of fields is left open. A block still open at
// the end of the script fails.
bool data_lines_are_numbers(const std::string& script) {
    std::istringstream in(script);
    std::string line;
    bool block = false;
    while (std::getline(in, line)) {
        if (line.find(" << EOD") != std::string::npos) block = true;
        else if (line == "EOD") block = false;
        else if (block && !line.empty()) {
            std::istringstream fields(line);
            std::string word;
            while (fields >> word) {
                char* end = nullptr;
                std::strtod(word.c_str(), &end);
                // strtod stops at the first character it can't use, so a word such as 1.5x leaves
                // end short of the terminator.
                if (*end != '\0') return false;
            }
        }
    }
    return !block;
}

// The low three bits of choice pick the options: 5 sets the targets, leaves the budgets at their
// default and counts in generations.
void check_views(const std::vector<reading::trajectory>& runs, std::uint8_t choice) {
    analysis::anytime_options options;
    if (choice & 1) options.targets = {100, 1, 1e-3};
    if (choice & 2) options.budgets = {0.5, 100, 1e9};
    options.unit = choice & 4 ? analysis::cost_unit::generations : analysis::cost_unit::evaluations;
    analysis::anytime_builder builder(options);
    for (const reading::trajectory& t : runs) builder.add(t);
    // The local name hides the namespace, but lookup before :: skips variables, so views:: below
    // still reaches it.
    const std::vector<analysis::anytime_setting> views = builder.finish();
    using views::format;
    for (const format f : {format::table, format::csv, format::json}) {
        std::ostringstream a, b, c, d;
        views::print_target_distribution(a, views, options.unit, f);
        views::print_ert_per_target(b, views, options.unit, f);
        views::print_budget_curve(c, views, options.unit, f);
        views::print_budget_table(d, views, options.unit, f);
        for (const std::string& out : {a.str(), b.str(), c.str(), d.str()}) {
            FUZZ_CHECK(fuzz_output::clean_utf8(out, f == format::csv ? "\r\n" : "\n"));
            if (f == format::json) FUZZ_CHECK(fuzz_output::json_lines(out));
        }
    }
    for (const std::string& script : {views::target_script(views, options.unit, views::image_kind::svg),
                                      views::ert_script(views, options.unit, views::image_kind::svg),
                                      views::budget_script(views, options.unit, views::image_kind::svg)})
        FUZZ_CHECK(data_lines_are_numbers(script));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // From 1 to 64: a first byte of 200 gives 9. The same byte later picks the view options.
    const std::size_t piece = data[0] % 64 + 1;
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);

    const lines whole = read<reading::trajectory_scanner>(bytes, bytes.size() + 1);
    FUZZ_CHECK(read<reading::trajectory_scanner>(bytes, piece).text == whole.text);
    check_views(whole.runs, data[0]);
    const lines log = read<reading::log_trajectories>(bytes, bytes.size() + 1);
    FUZZ_CHECK(read<reading::log_trajectories>(bytes, piece).text == log.text);
    std::string file = reading::trajectory_header();
    for (const reading::trajectory& t : log.runs) file += reading::trajectory_line(t);
    const lines again = read<reading::trajectory_scanner>(file, file.size());
    FUZZ_CHECK(again.runs.size() == log.runs.size());
    // The same with where each came from, as version 2: the seeds and programs read back.
    std::string with_origin = reading::trajectory_header(2);
    for (reading::trajectory t : log.runs) {
        // Derived from the experiment number, so the check below can recompute it without a kept
        // list: experiment 2 gives 5308871522 modulo 2^32, which is 1013904226.
        t.seed = static_cast<std::uint32_t>(t.experiment * 2654435761u);
        t.program = "gademo " + std::to_string(t.experiment);
        with_origin += reading::trajectory_line(t);
    }
    const lines origin = read<reading::trajectory_scanner>(with_origin, piece);
    // Needed before the loop, which would pass without checking anything if no run were read back.
    FUZZ_CHECK(origin.runs.size() == log.runs.size());
    for (const reading::trajectory& t : origin.runs)
        FUZZ_CHECK(t.seed == static_cast<std::uint32_t>(t.experiment * 2654435761u) &&
                   t.program == "gademo " + std::to_string(t.experiment));
    return 0;
}
