#pragma once
// The experiments of the results files, one row each, as they come: an aligned table,
// CSV or JSON Lines.
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "reading/record_texts.hpp"
#include "reading/sweep_places.hpp"
#include "views/table.hpp"

namespace views {

// Writes one row per experiment as it comes, in constant memory; the table takes its
// column widths from the first rows (a later, longer value widens only its own line).
class experiment_writer {
public:
    experiment_writer(std::ostream& out, format f) : out_(out), format_(f) {}
    void add(const reading::experiment& e, std::string_view source, const reading::sweep_place& place);
    void finish();  // also when there was no row

private:
    void print_table_line(const std::vector<std::string>& cells, bool header);
    void write_line(const reading::experiment& e, std::string_view source, const reading::sweep_place& place);
    std::ostream& out_;
    format format_;
    bool header_done_ = false;
    std::vector<std::vector<std::string>> first_rows_;
    std::vector<std::size_t> widths_;
    std::string line_;
};

}  // namespace views
