#include "garesult/anytime_mode.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <sstream>

#include "reading/trajectories.hpp"
#include "reading/visible.hpp"
#include "views/anytime_charts.hpp"
#include "views/anytime_view.hpp"
#include "views/files.hpp"
#include "views/gnuplot.hpp"

namespace garesult {

namespace {

using analysis::anytime_builder;
using analysis::anytime_setting;
using analysis::cost_unit;
using reading::trajectory;
using reading::trajectory_handler;
using reading::visible_text;
using views::image_kind;

void say(const std::string& path, const std::string& message) {
    std::cerr << "garesult: " << visible_text(path) << ": " << message << '\n';
}

class collecting : public trajectory_handler {
public:
    explicit collecting(anytime_builder& builder) : builder_(builder) {}
    void start(const std::string& path) { path_ = &path; }
    void on_trajectory(const trajectory& t) override { builder_.add(t); }
    void on_problem(long long line, const std::string& message) override {
        say(*path_, "line " + std::to_string(line) + ": " + message);
        ++problems;
    }
    std::size_t problems = 0;

private:
    anytime_builder& builder_;
    const std::string* path_ = nullptr;
};

// Reads every trajectories file of the inputs into the builder; gives the files read.
std::size_t read_all(const std::vector<std::string>& inputs, anytime_builder& builder, std::size_t& troubles,
                     bool quiet_search) {
    const reading::trouble_reporter report = [&](const std::string& path, const std::string& message) {
        say(path, message);
        ++troubles;
    };
    const reading::trouble_reporter search_report =
        quiet_search ? reading::trouble_reporter([](const std::string&, const std::string&) {}) : report;
    collecting c(builder);
    std::size_t read = 0;
    for (const std::string& path : reading::find_trajectory_files(inputs, search_report)) {
        c.start(path);
        reading::trajectory_scanner scanner(c);
        if (reading::read_trajectories_file(path, scanner, report, std::cerr)) ++read;
    }
    troubles += c.problems;
    return read;
}

// Draws through gnuplot when an image was asked for and gnuplot is there; else the text form.
template <typename Script, typename Text>
void show(const anytime_request& r, std::ostream& out, Script script, Text text) {
    if (!r.image.empty()) {
        if (views::gnuplot_available()) {
            views::write_file_safely(r.image, views::run_gnuplot(script(r.kind), r.kind));
            return;
        }
        std::cerr << "garesult: gnuplot is not installed; drawing a text chart instead of " << visible_text(r.image)
                  << '\n';
    }
    text(out);
}

bool is_path(const std::string& word) {
    struct stat st {};
    return ::stat(word.c_str(), &st) == 0;
}

}  // namespace

std::vector<double> positive_list(const std::string& text) {
    std::vector<double> values;
    std::string_view rest = text;
    while (true) {
        const std::size_t comma = rest.find(',');
        const std::string item(rest.substr(0, comma));
        const std::optional<double> v = reading::record_number(item);
        if (!v || !(*v > 0)) return {};
        values.push_back(*v);
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    return values;
}

std::vector<std::string> take_anytime_lists(const std::vector<std::string>& arguments, std::string& targets,
                                            std::string& budgets) {
    std::vector<std::string> kept;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& a = arguments[i];
        std::string* list = nullptr;
        std::string option;
        for (const auto& [name, into] :
             {std::pair{std::string("--targets"), &targets}, {std::string("--budget"), &budgets}}) {
            if (a == name) {
                list = into;
                option = name;
                if (i + 1 < arguments.size() && !positive_list(arguments[i + 1]).empty() && !is_path(arguments[i + 1]))
                    *into = arguments[++i];
            } else if (a.rfind(name + "=", 0) == 0) {
                list = into;
                option = name;
                *into = a.substr(name.size() + 1);
                if (into->empty()) *into = ",";  // an empty list: refused by the check
            }
        }
        kept.push_back(list ? option : a);
    }
    return kept;
}

int run_anytime(const anytime_request& r, std::ostream& out) {
    anytime_builder builder(r.options);
    std::size_t troubles = 0;
    if (read_all(r.inputs, builder, troubles, false) == 0) return 2;
    const std::vector<anytime_setting> views = builder.finish();
    const cost_unit unit = r.options.unit;
    if (views.empty()) {
        std::cerr << "garesult: no trajectory in the files read\n";
        return 1;
    }
    if (r.budget) {
        if (!r.options.budgets.empty() && !r.image.empty())
            show(r, out, [&](image_kind k) { return views::budget_script(views, unit, k); },
                 [&](std::ostream& o) { views::draw_budget_text(o, views, unit); });
        if (!r.options.budgets.empty()) views::print_budget_table(out, views, unit, r.output);
        else
            show(r, out, [&](image_kind k) { return views::budget_script(views, unit, k); },
                 [&](std::ostream& o) { views::print_budget_curve(o, views, unit, r.output); });
    } else if (r.ert) {
        show(r, out, [&](image_kind k) { return views::ert_script(views, unit, k); },
             [&](std::ostream& o) { views::print_ert_per_target(o, views, unit, r.output); });
    } else {
        show(r, out, [&](image_kind k) { return views::target_script(views, unit, k); },
             [&](std::ostream& o) { views::print_target_distribution(o, views, unit, r.output); });
    }
    return troubles > 0 ? 1 : 0;
}

std::vector<anytime_setting> anytime_views(const std::vector<std::string>& inputs,
                                          const analysis::anytime_options& options) {
    // The report's inputs are results files and directories: a file stands for the
    // trajectories beside it.
    std::vector<std::string> beside;
    for (const std::string& input : inputs.empty() ? std::vector<std::string>{"GARESULT.DAT"} : inputs) {
        struct stat st {};
        if (::stat(input.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            beside.push_back(input);
            continue;
        }
        const std::size_t slash = input.find_last_of('/');
        const std::string candidate =
            (slash == std::string::npos ? "" : input.substr(0, slash + 1)) + reading::kTrajectoriesName;
        if (is_path(candidate)) beside.push_back(candidate);
    }
    anytime_builder builder(options);
    if (beside.empty()) return {};
    std::size_t troubles = 0;
    read_all(beside, builder, troubles, true);
    return builder.finish();
}

int trajectories_from_log(const std::string& log, const std::string& output, std::ostream& out) {
    int fd = STDIN_FILENO;
    if (log != "-") {
        fd = ::open(log.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        struct stat st {};
        if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            say(log, fd < 0 ? std::string("cannot open: ") + std::strerror(errno) : "is not a regular file");
            if (fd >= 0) ::close(fd);
            return 2;
        }
    }
    struct writing : trajectory_handler {
        std::string text = reading::trajectory_header();
        std::size_t count = 0, problems = 0;
        const std::string* log = nullptr;
        void on_trajectory(const trajectory& t) override {
            text += reading::trajectory_line(t);
            ++count;
        }
        void on_problem(long long line, const std::string& message) override {
            say(*log, "line " + std::to_string(line) + ": " + message);
            ++problems;
        }
    } w;
    w.log = &log;
    reading::log_trajectories converter(w);
    const bool read = reading::read_pieces(fd, [&](std::string_view piece) { converter.feed(piece); });
    const int error = errno;
    if (fd != STDIN_FILENO) ::close(fd);
    if (!read) {
        say(log, std::string("cannot read: ") + std::strerror(error));
        return 2;
    }
    converter.finish();
    if (w.count == 0) {
        say(log, "no complete experiment (a limit line, progress lines, both records) in it");
        return 1;
    }
    if (output.empty() || output == "-") out << w.text;
    else views::write_file_safely(output, w.text);
    return w.problems > 0 ? 1 : 0;
}

}  // namespace garesult
