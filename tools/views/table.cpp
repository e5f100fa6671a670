/*
 * Prints rows of typed cells as CSV, JSON Lines or an aligned text table. A cell's type decides
 * how JSON writes it and to which side the table aligns it, while CSV uses its text alone. The
 * table is held in memory so that columns can be measured, shortened and dropped to fit the
 * terminal before printing, and a closing note names what was dropped. Widths count UTF-8
 * characters, not bytes.
 */
#include "views/table.hpp"

#include <algorithm>
#include <cmath>

#include "reading/visible.hpp"
#include "views/figure.hpp"
#include "views/text.hpp"

namespace views {

namespace {

// The end of a text in at most `columns` columns, its start replaced by "...".
std::string tail_of(const std::string& text, std::size_t columns) {
    if (columns_of(text) <= columns) return text;
    // Three columns go to the dots: "results/run1.csv" cut to 10 keeps its last 7 characters and
    // becomes "...un1.csv".
    std::size_t keep = columns > 3 ? columns - 3 : 0, from = text.size();
    while (from > 0 && keep > 0) {
        --from;
        // Bytes of the form 10xxxxxx continue a UTF-8 character and are not counted, so the walk
        // stops at a character's first byte and does not split it.
        if ((static_cast<unsigned char>(text[from]) & 0xC0) != 0x80) --keep;
    }
    while (from < text.size() && (static_cast<unsigned char>(text[from]) & 0xC0) == 0x80) ++from;
    return "..." + text.substr(from);
}

constexpr std::size_t kShortestText = 16;  // a shortened text column keeps at least this much

}  // namespace

std::string shown(const cell& c) { return c.value.empty() ? "?" : reading::visible_text(c.value); }

// Counts code points by skipping UTF-8 continuation bytes: "é" is two bytes and one column. A
// double-width character counts as one too.
std::size_t columns_of(std::string_view text) {
    std::size_t n = 0;
    for (const char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    return n;
}

// Both vectors need an entry for each value. A value wider than its column is printed whole and
// pushes the rest of its line to the right.
void print_aligned(std::ostream& out, const std::vector<std::string>& values, const std::vector<std::size_t>& width,
                   const std::vector<bool>& right) {
    for (std::size_t i = 0; i < values.size(); ++i) {
        const bool last = i + 1 == values.size();
        const std::size_t columns = columns_of(values[i]);
        const std::string pad(width[i] > columns ? width[i] - columns : 0, ' ');
        out << (i ? "  " : "");
        // The last column gets no padding when it is aligned left, so lines do not end in spaces.
        if (right[i]) out << pad << values[i];
        else out << values[i] << (last ? "" : pad);
    }
    out << '\n';
}

cell text_cell(std::string_view s) { return {cell::text, std::string(s)}; }
cell number_cell(std::string_view s) { return {cell::number, std::string(s)}; }
cell boolean_cell(bool b) { return {cell::boolean, b ? "true" : "false"}; }
cell count_cell(std::uint64_t n) { return number_cell(std::to_string(n)); }
cell figure_cell(const std::optional<double>& v) { return {cell::figure, v ? csv_figure(*v) : ""}; }

void print_csv_line(std::ostream& out, const row& r) {
    for (std::size_t i = 0; i < r.size(); ++i) out << (i ? "," : "") << csv_field(r[i].value);
    out << "\r\n";
}

// Keys are written without csv_field, so they must not contain commas, quotes or line breaks.
void print_csv_header(std::ostream& out, const std::vector<std::string>& keys) {
    for (std::size_t i = 0; i < keys.size(); ++i) out << (i ? "," : "") << keys[i];
    out << "\r\n";
}

void print_json_line(std::ostream& out, const std::vector<std::string>& keys, const row& r) {
    out << '{';
    for (std::size_t i = 0; i < r.size(); ++i) {
        out << (i ? "," : "") << '"' << keys[i] << "\":";
        // JSON has no infinity: a figure that is not a JSON number becomes null, and its text
        // moves to a second member, such as "ert_note" beside "ert". Keys are not escaped here.
        if (r[i].type == cell::text) out << json_string(r[i].value);
        else if (r[i].type == cell::boolean) out << r[i].value;
        else if (r[i].type == cell::figure && !is_json_number(r[i].value))
            out << "null,\"" << keys[i] << "_note\":\"" << json_note(r[i].value) << '"';
        else out << json_number(r[i].value);
    }
    out << "}\n";
}

void print_table(std::ostream& out, const std::vector<std::string>& titles, const std::vector<row>& rows,
                 const table_fit& fit) {
    // Sized by the titles, so a row must not have more cells than there are titles.
    std::vector<std::size_t> width(titles.size());
    std::vector<bool> right(titles.size(), false);
    for (std::size_t i = 0; i < titles.size(); ++i) width[i] = columns_of(titles[i]);
    std::vector<std::vector<std::string>> lines;
    for (const row& r : rows) {
        std::vector<std::string>& line = lines.emplace_back();
        for (std::size_t i = 0; i < r.size(); ++i) {
            line.push_back(shown(r[i]));
            width[i] = std::max(width[i], columns_of(line.back()));
            right[i] = r[i].type != cell::text;
        }
    }
    // Narrower than the table: the text columns of fit.shorten lose their starts, then the
    // columns of fit.drop go, in that order, until the lines fit.
    std::vector<bool> kept(titles.size(), true);
    std::vector<std::string> dropped;
    auto total = [&] {
        std::size_t sum = 0, shown_columns = 0;
        for (std::size_t i = 0; i < width.size(); ++i)
            if (kept[i]) sum += width[i], ++shown_columns;
        // Adds the two spaces print_aligned puts between columns: widths 5, 8 and 3 make 16 + 4 =
        // 20.
        return sum + (shown_columns > 0 ? 2 * (shown_columns - 1) : 0);
    };
    if (fit.width > 0) {
        for (const std::size_t i : fit.shorten) {
            // The total is taken anew for each column, so shortening stops once the table fits.
            // Positions beyond the table are ignored.
            if (i >= width.size() || total() <= fit.width) continue;
            const std::size_t excess = total() - fit.width;
            // A column of 40 that is 10 too wide goes to 30; if it is 30 too wide, it stops at 16,
            // or at its title's width if that is larger.
            const std::size_t target = std::max({kShortestText, columns_of(titles[i]),
                                                 width[i] > excess ? width[i] - excess : 0});
            if (target >= width[i]) continue;
            for (auto& line : lines) line[i] = tail_of(line[i], target);
            width[i] = target;
        }
        for (const std::size_t i : fit.drop) {
            if (i >= width.size() || total() <= fit.width) continue;
            // The cells stay in lines; keep() filters them out when printing, so the positions in
            // fit.drop remain valid throughout.
            kept[i] = false;
            dropped.push_back(titles[i]);
        }
    }
    auto keep = [&](const std::vector<std::string>& v) {
        std::vector<std::string> out_values;
        for (std::size_t i = 0; i < v.size(); ++i)
            if (kept[i]) out_values.push_back(v[i]);
        return out_values;
    };
    std::vector<std::size_t> kept_width;
    std::vector<bool> kept_right;
    for (std::size_t i = 0; i < width.size(); ++i)
        if (kept[i]) kept_width.push_back(width[i]), kept_right.push_back(right[i]);
    print_aligned(out, keep(titles), kept_width, kept_right);
    for (const auto& line : lines) print_aligned(out, keep(line), kept_width, kept_right);
    if (!dropped.empty()) {
        // The note keeps to the terminal too: it breaks between the names.
        std::vector<std::string> items;
        for (std::size_t i = 0; i < dropped.size(); ++i)
            items.push_back((i == 0 ? "(not shown: " : "") + dropped[i] + (i + 1 < dropped.size() ? "," : ";"));
        items.push_back("--wide");
        items.push_back("shows");
        items.push_back("all)");
        std::size_t used = 0;
        for (const std::string& item : items) {
            const std::size_t needed = columns_of(item) + (used > 0 ? 1 : 0);
            // Breaks before an item that would pass the edge. An item longer than a whole line
            // still gets printed, on a line begun for it.
            if (used > 0 && used + needed > fit.width) {
                out << '\n';
                used = 0;
            } else if (used > 0) {
                out << ' ';
            }
            out << item;
            used += columns_of(item) + (used > 0 ? 1 : 0);
        }
        out << '\n';
    }
}

}  // namespace views
