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

// The cost basis of a run's setting, worked out again only when the K or the E of the
// runs changes (the runs of a setting mostly come one after the other).
class cost_basis_cache {
public:
    const analysis::cost_basis& of(const reading::parameter_fields& p);

private:
    bool known_ = false;
    std::string capacity_, error_level_;
    analysis::cost_basis basis_;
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
    cost_basis_cache costs_;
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
    cost_basis_cache costs_;
};

}  // namespace views
