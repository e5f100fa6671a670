/*
 * Renders the origin of a set of results from one record in two forms: a line of JSON and an HTML
 * definition list. Small helpers turn lists, grids and command lines into text. In the HTML form,
 * shell_text() and grid_text() return plain text that still has to pass through html_escape(),
 * whereas date_html() returns finished markup that must not be escaped again.
 */
#include "views/provenance.hpp"

#include <ctime>

#include "views/text.hpp"

namespace views {

namespace {

// Indexed by position in a sweep's grid, so the grid's lists must come in this order and number no
// more than seven.
constexpr const char* kGridNames[] = {"K", "G", "E", "M", "C", "T", "I"};

// Does no escaping, so it suits fixed key names; values go through json_string().
std::string json_key(const char* key) { return std::string("\"") + key + "\":"; }

std::string json_list(const std::vector<std::string>& values) {
    std::string out = "[";
    for (std::size_t i = 0; i < values.size(); ++i) out += (i ? "," : "") + json_string(values[i]);
    return out + "]";
}

// Turns a kind such as "result files" into the key result_files, and an empty kind into files.
// Only spaces are replaced, so the kind must hold nothing that JSON would escape.
std::string files_key(const std::string& kind) {
    std::string key = kind;
    for (char& c : key)
        if (c == ' ') c = '_';
    return key.empty() ? "files" : key;
}

// A command line as the shell words it was: each argument quoted where it needs to be.
std::string shell_text(const std::vector<std::string>& words) {
    std::string out;
    for (const std::string& w : words) {
        // An empty word counts as not plain and comes out as '', since it would otherwise vanish
        // from the command line.
        const bool plain = !w.empty() && w.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                                             "0123456789+-.,_/:=@%") == std::string::npos;
        if (!out.empty()) out += ' ';
        if (plain) {
            out += w;
            continue;
        }
        out += '\'';
        // Nothing can be escaped inside single quotes, so a quote closes them, adds an escaped
        // quote and opens them again: it's becomes 'it'\''s'.
        for (const char c : w) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
        out += '\'';
    }
    return out;
}

std::string grid_text(const reading::sweep_provenance& s) {
    std::string out;
    for (std::size_t v = 0; v < s.grid.size(); ++v) {
        // Parameters without values are left out: K with 8 and 16, no G, and E with 2 give K=8,16
        // E=2.
        if (s.grid[v].empty()) continue;
        out += (out.empty() ? "" : " ") + std::string(kGridNames[v]) + "=";
        for (std::size_t i = 0; i < s.grid[v].size(); ++i) out += (i ? "," : "") + s.grid[v][i];
    }
    return out;
}

}  // namespace

std::string date_html(const std::string& date) {
    std::string shown = date;
    // Only the shape is checked: 20 characters with T at index 10 and Z at 19.
    // YYYY-MM-DDThh:mm:ssZ then reads YYYY-MM-DD hh:mm:ss UTC; other text is shown as it came, and
    // the datetime attribute keeps the original either way.
    if (shown.size() == 20 && shown[10] == 'T' && shown[19] == 'Z') shown = shown.substr(0, 10) + " " + shown.substr(11, 8) + " UTC";
    return "<time datetime=\"" + html_escape(date) + "\">" + html_escape(shown) + "</time>";
}

std::string provenance_json(const provenance& p) {
    std::string out = "{\"provenance\":{" + json_key("program") + json_string(p.program) + "," + json_key("date") +
                      json_string(p.date) + "," + json_key("arguments") + json_list(p.arguments) + "," +
                      json_key("inputs") + "[";
    const std::string files = files_key(p.files_kind);
    for (std::size_t i = 0; i < p.inputs.size(); ++i)
        out += std::string(i ? "," : "") + "{" + json_key("path") + json_string(p.inputs[i].path) + ",\"" + files +
               "\":" + std::to_string(p.inputs[i].files) + "}";
    out += "]," + json_key("sweeps") + "[";
    for (std::size_t i = 0; i < p.sweeps.size(); ++i) {
        const reading::sweep_provenance& s = p.sweeps[i];
        // The comma is wrapped in std::string because adding two plain literals would not compile.
        // A missing seed or experiment count becomes null, which a reader can tell from 0.
        out += std::string(i ? "," : "") + "{" + json_key("folder") + json_string(s.folder) + "," + json_key("seed") +
               (s.seed ? std::to_string(*s.seed) : "null") + "," + json_key("experiments") +
               (s.experiments ? std::to_string(*s.experiments) : "null") + "," + json_key("jobs") +
               std::to_string(s.jobs) + "," + json_key("grid") + "{";
        for (std::size_t v = 0; v < s.grid.size(); ++v)
            out += std::string(v ? "," : "") + json_key(kGridNames[v]) + json_list(s.grid[v]);
        out += "}," + json_key("commands") + "[";
        for (std::size_t c = 0; c < s.commands.size(); ++c) {
            const reading::recorded_command& r = s.commands[c];
            out += std::string(c ? "," : "") + "{" + json_key("date") + json_string(r.date) + "," +
                   json_key("gasweep") + json_string(r.gasweep) + "," + json_key("gademo") +
                   (r.gademo.empty() ? std::string("null") : json_string(r.gademo)) + "," + json_key("command") +
                   json_string(r.command) + "}";
        }
        out += "]," + json_key("gademo") + json_list(s.gademo) + "}";
    }
    return out + "]}}\n";
}

std::string provenance_html(const provenance& p) {
    std::string out = "<h2 id=\"provenance\">Where these results come from</h2>\n<dl class=\"provenance\">\n";
    // Escapes the term but not the html, so callers must have escaped the values they put in it.
    auto item = [&](const std::string& term, const std::string& html) {
        out += "<dt>" + html_escape(term) + "</dt><dd>" + html + "</dd>\n";
    };
    // The program text is cut at its first space to leave one word for the command line; without a
    // space find() gives npos and the whole text stays.
    std::vector<std::string> command = {p.program.substr(0, p.program.find(' '))};
    command.insert(command.end(), p.arguments.begin(), p.arguments.end());
    item("Command", "<code>" + html_escape(shell_text(command)) + "</code>");
    std::string inputs;
    for (const input_files& i : p.inputs)
        inputs += (inputs.empty() ? "" : "; ") + std::string("<code>") + html_escape(i.path) + "</code> (" +
                  std::to_string(i.files) + " " + html_escape(p.files_kind) + ")";
    item("Inputs", inputs.empty() ? "none" : inputs);
    for (const reading::sweep_provenance& s : p.sweeps) {
        std::string about = "<code>" + html_escape(s.folder) + "</code>: " + std::to_string(s.jobs) +
                            (s.jobs == 1 ? " job" : " jobs");
        about += s.seed ? ", base seed " + std::to_string(*s.seed) : std::string(", no seeds recorded");
        if (s.experiments) about += ", " + std::to_string(*s.experiments) + " experiments";
        about += "; grid <code>" + html_escape(grid_text(s)) + "</code>";
        about += "; gademo: " + (s.gademo.empty() ? std::string("not recorded (no trajectories)")
                                                   : html_escape([&] {
                                                         std::string v;
                                                         for (const std::string& g : s.gademo)
                                                             v += (v.empty() ? "" : ", ") + g;
                                                         return v;
                                                     }()));
        if (s.commands.empty()) about += "; its gasweep command line was not recorded (a sweep of an earlier gasweep)";
        for (const reading::recorded_command& c : s.commands)
            about += "<br>" + date_html(c.date) + ", " + html_escape(c.gasweep) +
                     (c.gademo.empty() ? std::string() : " running " + html_escape(c.gademo)) + ": <code>" +
                     html_escape(c.command) + "</code>";
        item("Sweep", about);
    }
    return out + "</dl>\n";
}

}  // namespace views
