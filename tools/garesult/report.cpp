#include "garesult/report.hpp"

#include <algorithm>
#include <cstdio>
#include <optional>

namespace garesult {

namespace {

// A cell of an output row; numbers go out unquoted in JSON, missing values as null.
struct cell {
    enum kind { text, number, boolean } type;
    std::string value;  // empty: not known
};

using row = std::vector<cell>;

cell text_cell(std::string s) { return {cell::text, std::move(s)}; }
cell number_cell(std::string s) { return {cell::number, std::move(s)}; }
cell boolean_cell(bool b) { return {cell::boolean, b ? "true" : "false"}; }

cell fixed_cell(const std::optional<double>& v, int decimals) {
    if (!v) return number_cell("");
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, *v);
    return number_cell(text);
}

void print_csv(std::ostream& out, const std::vector<std::string>& header, const std::vector<row>& rows) {
    auto line = [&](auto count, auto get) {
        for (std::size_t i = 0; i < count; ++i) out << (i ? "," : "") << csv_field(get(i));
        out << "\r\n";
    };
    line(header.size(), [&](std::size_t i) { return header[i]; });
    for (const row& r : rows) line(r.size(), [&](std::size_t i) { return r[i].value; });
}

void print_json(std::ostream& out, const std::vector<std::string>& keys, const std::vector<row>& rows) {
    for (const row& r : rows) {
        out << '{';
        for (std::size_t i = 0; i < r.size(); ++i) {
            out << (i ? "," : "") << json_string(keys[i]) << ':';
            if (r[i].type == cell::text) out << json_string(r[i].value);
            else out << (r[i].value.empty() ? "null" : r[i].value);
        }
        out << "}\n";
    }
}

// Numbers right-aligned, texts left-aligned; the last column is not padded.
void print_table(std::ostream& out, const std::vector<std::string>& header, const std::vector<row>& rows) {
    std::vector<std::size_t> width(header.size());
    std::vector<std::vector<std::string>> shown;
    for (std::size_t i = 0; i < header.size(); ++i) width[i] = header[i].size();
    for (const row& r : rows) {
        std::vector<std::string> line;
        for (std::size_t i = 0; i < r.size(); ++i) {
            line.push_back(r[i].value.empty() ? "?" : visible_text(r[i].value));
            width[i] = std::max(width[i], line.back().size());
        }
        shown.push_back(std::move(line));
    }
    auto print_line = [&](const std::vector<std::string>& values, auto right_aligned) {
        for (std::size_t i = 0; i < values.size(); ++i) {
            const bool last = i + 1 == values.size();
            const std::string pad(width[i] - values[i].size(), ' ');
            out << (i ? "  " : "");
            if (right_aligned(i)) out << pad << values[i];
            else out << values[i] << (last ? "" : pad);
        }
        out << '\n';
    };
    const bool has_rows = !rows.empty();
    print_line(header, [&](std::size_t i) { return has_rows && rows[0][i].type != cell::text; });
    for (const auto& line : shown) print_line(line, [&](std::size_t i) { return rows[0][i].type != cell::text; });
}

void print_rows(std::ostream& out, format f, const std::vector<std::string>& keys,
                const std::vector<std::string>& titles, const std::vector<row>& rows) {
    switch (f) {
        case format::csv: print_csv(out, keys, rows); break;
        case format::json: print_json(out, keys, rows); break;
        case format::table: print_table(out, titles, rows); break;
    }
}

}  // namespace

std::string csv_field(std::string_view text) {
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
    std::string out = "\"";
    for (char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + '"';
}

// Bytes above 127 are taken as Latin-1 so that the line stays valid UTF-8.
std::string json_string(std::string_view text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c >= 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\u%04X", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + '"';
}

void print_experiments(std::ostream& out, const std::vector<experiment>& experiments, format f) {
    static const std::vector<std::string> keys = {
        "capacity", "goal", "error_level", "mutation", "crossover", "transcription", "fom",
        "achieved", "generation_or_limit", "parameter_record", "outcome_record"};
    static const std::vector<std::string> titles = {
        "K", "goal", "E", "M", "CI", "T", "FOM", "achieved", "gen/limit", "parameter record", "outcome record"};
    std::vector<row> rows;
    for (const experiment& e : experiments) {
        const parameter_fields& p = e.parameters;
        rows.push_back({number_cell(p.capacity), number_cell(p.goal), number_cell(p.error_level),
                        number_cell(p.mutation), number_cell(p.crossover), number_cell(p.transcription),
                        number_cell(p.fom), boolean_cell(e.outcome.achieved),
                        number_cell(e.outcome.generation_or_limit), text_cell(e.parameter_text),
                        text_cell(e.outcome_text)});
    }
    print_rows(out, f, keys, titles, rows);
}

void print_summaries(std::ostream& out, const std::vector<settings_summary>& summaries, format f) {
    static const std::vector<std::string> keys = {"experiments", "successes", "success_rate", "mean_generation",
                                                  "median_generation", "mean_fom", "settings"};
    static const std::vector<std::string> titles = {"experiments", "successes", "rate", "mean gen",
                                                    "median gen", "mean FOM", "settings"};
    std::vector<row> rows;
    for (const settings_summary& s : summaries) {
        const double rate = s.experiments ? static_cast<double>(s.successes) / s.experiments : 0.0;
        rows.push_back({number_cell(std::to_string(s.experiments)), number_cell(std::to_string(s.successes)),
                        fixed_cell(rate, 3), fixed_cell(s.mean_generation, 2), fixed_cell(s.median_generation, 1),
                        fixed_cell(s.mean_fom, 3), text_cell(s.settings)});
    }
    print_rows(out, f, keys, titles, rows);
}

}  // namespace garesult
