/*
 * Formats the selection table, the breeding trace and the decade histogram as console text. The
 * header's inline hooks test DEBUG before they call the print functions, whereas REPORT makes that
 * test itself.
 */
#include "diagnostics/traces.hpp"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "console/console.hpp"
#include "numeric/number_text.hpp"
#include "state/experiment_state.hpp"

void print_distribution_header() { console::write_line("Population:      Selectionist Distribution: "); }

void print_distribution_row(const REAL& member, const REAL& weight) {
    std::string line;
    append_real(line, member, 12, 6);
    line += "     ";
    append_real(line, weight, 12, 6);
    console::write_line(line);
}

void print_empty_line() { console::line_end(); }

void print_parents(const REAL& PR1, const REAL& PR2) {
    std::string text;
    append_real(text, PR1, 8, 5);
    text += " x ";
    append_real(text, PR2, 8, 5);
    console::write(text);
}

// Finishes the line that print_parents leaves open, so a child has to be printed right after its
// parents.
void print_child(const REAL& child) {
    std::string text = " = ";
    append_real(text, child, 8, 5);
    console::write_line(text);
}

int decade_of(WORKING x) {
    if (x == 0.0_w) return FDIST_LOW;
    // A REAL has 40 significant bits, so its first 18 digits never round up into the
    // next decade.
    const int n = significant_digits(working_fabs(x)).exponent;
    return n < FDIST_LOW ? FDIST_LOW : (n > FDIST_HIGH ? FDIST_HIGH : n);
}

void REPORT(const EXPERIMENT_STATE& s) {
    std::array<std::int16_t, FDIST_HIGH - FDIST_LOW + 1> FDIST{};
    if constexpr (!DEBUG) return;
    // decade_of clamps to -38..38, so the index stays within 0..76; a member of 250 has exponent 2
    // and counts in slot 40.
    for (int II = 0; II <= s.K; ++II) ++FDIST[static_cast<std::size_t>(decade_of(s.POP[II]) - FDIST_LOW)];
    std::string row;
    // One character a decade keeps the columns aligned: '_' for none, the digit for 1 to 9, '^'
    // for more.
    for (std::int16_t count : FDIST) row.push_back(count < 1 ? '_' : count > 9 ? '^' : static_cast<char>('0' + count));
    console::write_line(row);
    console::write_line("0                                      E1                                  E38");
    console::line_end();
}
