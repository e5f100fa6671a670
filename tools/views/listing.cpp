#include "views/listing.hpp"

#include <algorithm>

#include "views/text.hpp"

namespace views {

namespace {

constexpr std::size_t kTableSample = 1000;

const std::vector<std::string> kExperimentKeys = {
    "capacity", "goal", "error_level", "mutation", "crossover", "transcription", "fom",
    "achieved", "generation_or_limit", "parameter_record", "outcome_record", "job", "experiment", "seed", "source"};
const std::vector<std::string> kExperimentTitles = {
    "K", "goal", "E", "M", "CI", "T", "FOM", "achieved", "gen/limit", "parameter record", "outcome record",
    "job", "experiment", "seed", "source"};
const std::vector<bool> kExperimentRight = {true, true, true, true, true, true, true,
                                            true, true, false, false, true, true, true, false};

std::string seed_text(const reading::sweep_place& place) { return place.seed ? std::to_string(*place.seed) : ""; }

row experiment_row(const reading::experiment& e, std::string_view source, const reading::sweep_place& place) {
    const reading::parameter_fields& p = e.parameters;
    return {number_cell(p.capacity),
            number_cell(p.goal),
            number_cell(p.error_level),
            number_cell(p.mutation),
            number_cell(p.crossover),
            number_cell(p.transcription),
            number_cell(p.fom),
            boolean_cell(e.outcome.achieved),
            number_cell(e.outcome.generation_or_limit),
            text_cell(e.parameter_text),
            text_cell(e.outcome_text),
            text_cell(place.job),
            count_cell(place.experiment),
            number_cell(seed_text(place)),
            text_cell(source)};
}

}  // namespace

void experiment_writer::print_table_line(const std::vector<std::string>& cells, bool header) {
    (void)header;
    print_aligned(out_, cells, widths_, kExperimentRight);
}

void experiment_writer::add(const reading::experiment& e, std::string_view source, const reading::sweep_place& place) {
    if (format_ != format::table) {
        if (format_ == format::csv && !header_done_) print_csv_header(out_, kExperimentKeys);
        header_done_ = true;
        write_line(e, source, place);
        return;
    }
    const row r = experiment_row(e, source, place);
    std::vector<std::string> line;
    for (const cell& c : r) line.push_back(shown(c));
    if (header_done_) {
        print_table_line(line, false);
        return;
    }
    first_rows_.push_back(std::move(line));
    if (first_rows_.size() >= kTableSample) finish();
}

// CSV and JSON lines built in one reused buffer: no allocation per experiment.
void experiment_writer::write_line(const reading::experiment& e, std::string_view source,
                                   const reading::sweep_place& place) {
    const reading::parameter_fields& p = e.parameters;
    const std::string_view numbers[] = {p.capacity, p.goal, p.error_level, p.mutation, p.crossover, p.transcription,
                                        p.fom};
    std::string& line = line_;
    line.clear();
    const bool csv = format_ == format::csv;
    std::size_t key = 0;
    auto start = [&] {
        if (csv) {
            if (key > 0) line += ',';
        } else {
            line += key > 0 ? ",\"" : "{\"";
            line += kExperimentKeys[key];
            line += "\":";
        }
        ++key;
    };
    auto number = [&](std::string_view v) {
        start();
        if (csv) append_csv_field(line, v);
        else line += is_json_number(v) ? v : std::string_view("null");
    };
    auto text = [&](std::string_view v) {
        start();
        if (csv) append_csv_field(line, v);
        else append_json_string(line, v);
    };
    for (std::string_view v : numbers) number(v);
    start();
    line += e.outcome.achieved ? "true" : "false";
    number(e.outcome.generation_or_limit);
    text(e.parameter_text);
    text(e.outcome_text);
    if (place.job.empty() && !csv) {
        start();
        line += "null";
    } else {
        text(place.job);
    }
    number(std::to_string(place.experiment));
    number(seed_text(place));
    text(source);
    line += csv ? "\r\n" : "}\n";
    out_.write(line.data(), static_cast<std::streamsize>(line.size()));
}

void experiment_writer::finish() {
    if (header_done_) return;
    header_done_ = true;
    if (format_ == format::csv) {
        print_csv_header(out_, kExperimentKeys);
        return;
    }
    if (format_ != format::table) return;
    widths_.assign(kExperimentTitles.size(), 0);
    for (std::size_t i = 0; i < kExperimentTitles.size(); ++i) widths_[i] = kExperimentTitles[i].size();
    for (const auto& line : first_rows_)
        for (std::size_t i = 0; i < line.size(); ++i) widths_[i] = std::max(widths_[i], line[i].size());
    print_table_line(kExperimentTitles, true);
    for (const auto& line : first_rows_) print_table_line(line, false);
    first_rows_.clear();
    first_rows_.shrink_to_fit();
}

}  // namespace views
