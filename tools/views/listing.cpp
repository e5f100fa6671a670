/*
 * Turns experiments into output rows as they arrive, as an aligned table or as lines built in a
 * reused buffer. Pieces of a line that repeat are built once from a given key number on, so they
 * already carry their leading comma and can be glued in place later. Table rows are held back
 * until the column widths are settled, while CSV and JSON lines go out at once. Call finish()
 * after the last add(): a table may still hold rows, and a CSV without rows still lacks its
 * header.
 */
#include "views/listing.hpp"

#include <algorithm>

#include "views/text.hpp"

namespace views {

namespace {

// How many rows are held back to measure the columns, and so the bound on what the table keeps in
// memory.
constexpr std::size_t kTableSample = 1000;

// The table's columns, then the figures only CSV and JSON hold.
const std::vector<std::string> kExperimentKeys = {
    "capacity", "goal", "error_level", "mutation", "crossover", "transcription", "fom",
    "achieved", "generation_or_limit", "parameter_record", "outcome_record", "job", "experiment", "seed", "source",
    "unit", "cost", "budget"};
const std::vector<std::string> kLongKeys = {
    "capacity", "goal", "error_level", "mutation", "crossover", "transcription", "job", "experiment", "seed", "source",
    "trajectory", "generation", "evaluations", "best_distance",
    "fom", "achieved", "generation_or_limit", "unit", "cost", "budget"};
// These numbers are indexes into the key lists above and must move with them: unit is the
// sixteenth experiment key, hence 15. In JSON a stale one would name the values wrongly; in CSV it
// matters only that it is above zero, for the leading comma.
constexpr std::size_t kExperimentUnit = 15;   // the key of the unit, before the cost and the budget
constexpr std::size_t kLongImprovement = 10;  // the key of the first field that changes from row to row
constexpr std::size_t kLongOutcome = 14;      // and of the first after those
constexpr std::size_t kLongUnit = 17;
const std::vector<std::string> kExperimentTitles = {
    "K", "goal", "E", "M", "CI", "T", "FOM", "achieved", "gen/limit", "parameter record", "outcome record",
    "job", "experiment", "seed", "source"};
const std::vector<bool> kExperimentRight = {true, true, true, true, true, true, true,
                                            true, true, false, false, true, true, true, false};

std::string seed_text(const reading::sweep_place& place) { return place.seed ? std::to_string(*place.seed) : ""; }

// The cells must keep the order and number of kExperimentTitles and kExperimentRight, as widths
// and alignment go by position.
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

// In CSV and JSON the first row sets header_done_, so a later finish() adds nothing. In a table
// the flag means that the widths are fixed: until then rows are stored, afterwards they are
// printed straight away.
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
    // Called here in mid-run, finish() prints the stored rows and sets header_done_, which makes
    // the caller's own finish() do nothing.
    if (first_rows_.size() >= kTableSample) finish();
}

experiment_writer::experiment_writer(std::ostream& out, format f, analysis::cost_unit unit)
    : out_(out), format_(f), unit_(unit), line_(f, kExperimentKeys), costs_(f, kExperimentKeys, kExperimentUnit, unit) {}

// The unit is the same for all rows of a writer, so its field is built once.
cost_fields::cost_fields(format f, const std::vector<std::string>& keys, std::size_t unit_key,
                         analysis::cost_unit unit)
    : part_(f, keys), unit_key_(unit_key), unit_(unit) {
    part_.begin(unit_key);
    part_.text(analysis::unit_name(unit));
    unit_part_ = part_.part();
}

// Builds budget and cost in one buffer, so the budget is copied out before begin() clears it.
// Starting at unit_key_ + 2 and unit_key_ + 1 gives each its right JSON name.
void cost_fields::take(const reading::parameter_fields& p) {
    known_ = true;
    capacity_ = p.capacity;
    error_level_ = p.error_level;
    basis_ = analysis::cost_basis_of(p);
    part_.begin(unit_key_ + 2);
    part_.figure(analysis::budget(basis_, unit_));
    budget_part_ = part_.part();
    part_.begin(unit_key_ + 1);
    part_.figure(analysis::budget(basis_, unit_));  // a miss costs its budget
    miss_parts_ = unit_part_ + part_.part() + budget_part_;
}

void cost_fields::append(line_fields& line, const reading::parameter_fields& p, const reading::outcome_fields& outcome) {
    // Only K and E are compared, so the kept texts hold only as long as cost_basis_of() draws on
    // no other field of p.
    if (!known_ || p.capacity != capacity_ || p.error_level != error_level_) take(p);
    // With a generation limit a miss has its three fields ready made. Without one its cost is
    // worked out like that of a hit, from generations_run().
    if (!outcome.achieved && basis_.generation_limit) {
        line.append_part(miss_parts_, 3);
        return;
    }
    // The count of 1 moves the line's key on to the cost, which figure() needs for its JSON name.
    line.append_part(unit_part_, 1);
    line.figure(analysis::run_cost(basis_, analysis::generations_run(basis_, outcome), unit_));
    line.append_part(budget_part_, 1);
}

// CSV and JSON lines built in one reused buffer: no allocation per experiment.
void experiment_writer::write_line(const reading::experiment& e, std::string_view source,
                                   const reading::sweep_place& place) {
    const reading::parameter_fields& p = e.parameters;
    line_fields& line = line_;
    line.begin();
    for (std::string_view v : {p.capacity, p.goal, p.error_level, p.mutation, p.crossover, p.transcription, p.fom})
        line.number(v);
    line.boolean(e.outcome.achieved);
    line.number(e.outcome.generation_or_limit);
    line.text(e.parameter_text);
    line.text(e.outcome_text);
    line.text(place.job, true);
    line.count(place.experiment);
    line.number(seed_text(place));
    line.text(source);
    costs_.append(line, p, e.outcome);
    line.end_line();
    out_.write(line.part().data(), static_cast<std::streamsize>(line.part().size()));
}

// Does its work once. Without rows, CSV gets its header and the table its titles, while JSON Lines
// stays empty.
void experiment_writer::finish() {
    if (header_done_) return;
    header_done_ = true;
    if (format_ == format::csv) {
        print_csv_header(out_, kExperimentKeys);
        return;
    }
    if (format_ != format::table) return;
    widths_.assign(kExperimentTitles.size(), 0);
    // The title sets the least width: one-digit values under gen/limit still get a column of 9.
    for (std::size_t i = 0; i < kExperimentTitles.size(); ++i) widths_[i] = kExperimentTitles[i].size();
    for (const auto& line : first_rows_)
        for (std::size_t i = 0; i < line.size(); ++i) widths_[i] = std::max(widths_[i], line[i].size());
    print_table_line(kExperimentTitles, true);
    for (const auto& line : first_rows_) print_table_line(line, false);
    first_rows_.clear();
    first_rows_.shrink_to_fit();
}

long_writer::long_writer(std::ostream& out, format f, analysis::cost_unit unit)
    : out_(out), format_(f), unit_(unit), fields_(f, kLongKeys), costs_(f, kLongKeys, kLongUnit, unit) {}

void long_writer::header() {
    if (header_done_) return;
    header_done_ = true;
    if (format_ == format::csv) print_csv_header(out_, kLongKeys);
}

// Builds the run's fixed start (keys 0 to 9) and end (key 14 to the line end) once, then puts keys
// 10 to 13 between them for each row. Three improvements give three rows.
void long_writer::add(const reading::experiment& e, std::string_view source, const reading::sweep_place& place,
                      const reading::trajectory* t) {
    header();
    // What every row of the run shares: its start and its end.
    const reading::parameter_fields& p = e.parameters;
    line_fields& f = fields_;
    f.begin();
    for (std::string_view v : {p.capacity, p.goal, p.error_level, p.mutation, p.crossover, p.transcription}) f.number(v);
    f.text(place.job, true);
    f.count(place.experiment);
    f.number(seed_text(place));
    f.text(source);
    run_start_ = f.part();
    f.begin(kLongOutcome);
    f.number(p.fom);
    f.boolean(e.outcome.achieved);
    f.number(e.outcome.generation_or_limit);
    costs_.append(f, p, e.outcome);
    f.end_line();
    run_end_ = f.part();
    // Must be read after append(), which brings the basis up to date with this run.
    const analysis::cost_basis& basis = costs_.basis();

    auto row = [&](const reading::improvement* i) {
        // This clears the shared buffer for each row, which is why the start and the end were
        // copied out.
        f.begin(kLongImprovement);
        f.boolean(t != nullptr);
        if (i == nullptr) {
            f.absent();
            f.absent();
            f.absent();
        } else {
            f.count(static_cast<std::uint64_t>(i->generation));
            // The unit is fixed by the column's name; the writer's own unit applies to cost and
            // budget alone.
            f.figure(analysis::run_cost(basis, static_cast<double>(i->generation), analysis::cost_unit::evaluations));
            f.figure(i->percent);
        }
        line_.assign(run_start_);
        line_ += f.part();
        line_ += run_end_;
        out_.write(line_.data(), static_cast<std::streamsize>(line_.size()));
    };
    if (t == nullptr || t->improvements.empty()) {
        row(nullptr);
        return;
    }
    for (const reading::improvement& i : t->improvements) row(&i);
}

void long_writer::finish() { header(); }

}  // namespace views
