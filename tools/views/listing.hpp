#pragma once
// The experiments of the results files, one row each, as they come: an aligned table,
// CSV or JSON Lines; CSV and JSON also give each run's cost and budget in the unit. The
// long form: one row per run and improvement of its trajectory.
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/cost.hpp"
#include "reading/record_texts.hpp"
#include "reading/sweep_places.hpp"
#include "reading/trajectories.hpp"
#include "views/line_fields.hpp"
#include "views/table.hpp"

namespace views {

// The fields of a row that follow from its setting alone, as a writer of `keys` prints
// them from `unit_key` on (unit, cost, budget): the unit, a miss's cost and the budget,
// worked out again only when the K or the E of the runs changes (the runs of a setting
// mostly come one after the other).
class cost_fields {
public:
    cost_fields(format f, const std::vector<std::string>& keys, std::size_t unit_key, analysis::cost_unit unit);
    // Appends the three fields of a run of `p` that ended as `outcome`.
    void append(line_fields& line, const reading::parameter_fields& p, const reading::outcome_fields& outcome);
    // The setting's basis, as append() last took it.
    const analysis::cost_basis& basis() const { return basis_; }

private:
    void take(const reading::parameter_fields& p);
    line_fields part_;
    std::size_t unit_key_;
    analysis::cost_unit unit_;
    bool known_ = false;
    std::string capacity_, error_level_;
    analysis::cost_basis basis_;
    std::string unit_part_, budget_part_, miss_parts_;  // the last: all three fields of a miss
};

// Writes one row per experiment as it comes, in constant memory; the table takes its
// column widths from the first rows (a later, longer value widens only its own line).
class experiment_writer {
public:
    experiment_writer(std::ostream& out, format f, analysis::cost_unit unit = analysis::cost_unit::evaluations);
    void add(const reading::experiment& e, std::string_view source, const reading::sweep_place& place);
    void finish();  // also when there was no row

private:
    void print_table_line(const std::vector<std::string>& cells, bool header);
    void write_line(const reading::experiment& e, std::string_view source, const reading::sweep_place& place);
    std::ostream& out_;
    format format_;
    analysis::cost_unit unit_;
    bool header_done_ = false;
    std::vector<std::vector<std::string>> first_rows_;
    std::vector<std::size_t> widths_;
    line_fields line_;
    cost_fields costs_;
};

// The long form, CSV or JSON Lines: one row per improvement of a run's counted trajectory
// line (its generation, its evaluations and the best distance so far, in per cent of the
// goal as printed), each with the run's setting, place, outcome, cost and budget; one row
// with those fields empty for a run whose line has no improvement (the goal reached in
// the first generation), or that has no counted line, which its `trajectory` field
// (false) tells. Constant memory.
class long_writer {
public:
    long_writer(std::ostream& out, format f, analysis::cost_unit unit);
    // The rows of a run; `t` is its counted trajectory line, or null.
    void add(const reading::experiment& e, std::string_view source, const reading::sweep_place& place,
             const reading::trajectory* t);
    void finish();  // the CSV header also when there was no row

private:
    void header();
    std::ostream& out_;
    format format_;
    analysis::cost_unit unit_;
    bool header_done_ = false;
    line_fields fields_;
    std::string run_start_, run_end_, line_;
    cost_fields costs_;
};

}  // namespace views
