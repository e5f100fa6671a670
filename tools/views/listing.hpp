#pragma once
// The experiments of the results files, one row each, as they come: an aligned table,
// CSV or JSON Lines; CSV and JSON also give each run's cost and budget in the unit.
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/cost.hpp"
#include "reading/record_texts.hpp"
#include "reading/sweep_places.hpp"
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

}  // namespace views
