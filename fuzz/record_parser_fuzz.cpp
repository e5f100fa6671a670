// The reader's record parser over any bytes as a results file: fed in pieces of any size it
// finds the same experiments and problems as in one piece, and everything it writes is
// valid: JSON Lines that parse, CSV and tables of clean UTF-8 (no control character but
// the line ends), problem messages fit for a terminal.
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>

#include "fuzz/output_check.hpp"
#include "views/table.hpp"
#include "views/summary_view.hpp"
#include "views/listing.hpp"
#include "reading/sweep_places.hpp"
#include "reading/results_file.hpp"
#include "reading/visible.hpp"
#include "analysis/summary.hpp"

namespace {

struct collector : reading::record_handler {
    std::ostringstream csv, json, table;
    views::experiment_writer csv_writer{csv, views::format::csv};
    views::experiment_writer json_writer{json, views::format::json};
    views::experiment_writer table_writer{table, views::format::table};
    analysis::summary_builder summaries;
    std::string trace;  // offsets and messages, to compare the two readings
    void on_experiment(const reading::experiment& e) override {
        trace += "e" + std::to_string(e.offset) + ";";
        // A job name of hostile bytes and the seed at its end of the range, besides an
        // unknown place, so that the sweep fields are escaped and written in every form.
        const reading::sweep_place place{"\x1B\"\xFF", static_cast<std::uint64_t>(e.offset / 162 + 1), 4294967295u};
        csv_writer.add(e, "fuzz/garesult.dat", place);
        json_writer.add(e, "fuzz/\x1B\xFF.dat", place);
        table_writer.add(e, "t", reading::sweep_place{});
        summaries.add(e, 0);
    }
    void on_problem(const reading::problem& p) override {
        trace += "p" + std::to_string(p.offset) + ":" + p.message + ";";
        FUZZ_CHECK(fuzz_output::clean_utf8(p.message, ""));
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t piece = data[0] % 100 + 1;
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);

    collector whole;
    reading::record_scanner whole_scanner(whole);
    whole_scanner.feed(bytes);
    whole_scanner.finish();

    collector pieces;
    reading::record_scanner piece_scanner(pieces);
    for (std::size_t at = 0; at < bytes.size(); at += piece) piece_scanner.feed(bytes.substr(at, piece));
    piece_scanner.finish();
    FUZZ_CHECK(whole.trace == pieces.trace);

    whole.csv_writer.finish();
    whole.json_writer.finish();
    whole.table_writer.finish();
    FUZZ_CHECK(fuzz_output::json_lines(whole.json.str()));
    FUZZ_CHECK(fuzz_output::clean_utf8(whole.csv.str(), "\r\n"));
    FUZZ_CHECK(fuzz_output::clean_utf8(whole.table.str(), "\n"));
    // Every CSV line has as many fields as the header: quotes come in pairs.
    std::size_t quotes = 0;
    for (char c : whole.csv.str()) quotes += c == '"';
    FUZZ_CHECK(quotes % 2 == 0);

    const std::vector<analysis::setting_summary> s = whole.summaries.finish({"fuzz/garesult.dat"});
    for (const views::format f : {views::format::json, views::format::csv, views::format::table}) {
        std::ostringstream out;
        views::print_summaries(out, s, f);
        if (f == views::format::json) FUZZ_CHECK(fuzz_output::json_lines(out.str()));
        else FUZZ_CHECK(fuzz_output::clean_utf8(out.str(), f == views::format::csv ? "\r\n" : "\n"));
    }
    for (const analysis::setting_summary& summary : s) {
        FUZZ_CHECK(summary.success_interval.low <= summary.success_rate + 1e-12);
        FUZZ_CHECK(summary.success_rate <= summary.success_interval.high + 1e-12);
    }
    return 0;
}
