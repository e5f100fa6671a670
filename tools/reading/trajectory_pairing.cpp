/*
 * Decides whether a trajectory line belongs to an experiment of the results file. An experiment's
 * number comes from its byte offset, and beside_results files its facts under that number. A
 * trajectory_pairer judges lines against that table, and judge_line_of against a single
 * experiment; both end in the same comparison of settings key, outcome and generation. The pairer
 * needs every line counted before the first judgement, or a repeated number passes as single.
 * Helpers feed a file to scanners twice or line by line.
 */
#include "reading/trajectory_pairing.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "reading/visible.hpp"
#include "records/lookup.hpp"
#include "records/record.hpp"

namespace reading {

namespace {

// The bytes an experiment takes in the results file: two records.
constexpr long long kPair = 2 * static_cast<long long>(RECORD_SIZE);

// The folder of a path, as a path that names it ("." for a bare name).
std::string folder_of(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Whether a line tells of the pair it is checked against.
bool tells_of(const trajectory& t, std::string_view record_key, const paired_record& r) {
    // The generation is compared only for a success, since record_of stores 0 for a miss whatever
    // the line says.
    return record_key == trajectory_key(t.settings) && r.achieved == t.achieved &&
           (!r.achieved || r.generation == t.generation);
}

// The facts of an experiment that its line must tell of (all but its setting key).
paired_record record_of(const experiment& e) {
    paired_record r;
    r.present = true;
    r.achieved = e.outcome.achieved;
    // A number that cannot be read becomes -1, so that it does not pass for generation 0.
    r.generation = r.achieved ? static_cast<std::int64_t>(record_number(e.outcome.generation_or_limit).value_or(-1)) : 0;
    return r;
}

}  // namespace

std::optional<long long> experiment_number(const experiment& e) {
    // Offset 0 is number 1 and offset 3 * kPair is number 4. A pair that starts between multiples
    // has no number.
    if (e.offset % kPair != 0) return std::nullopt;
    return e.offset / kPair + 1;
}

std::string trajectory_key(std::string_view settings) {
    // As the record holds the parameter text with its FOM, whose digits the cut may take.
    return std::string(settings_text(std::string(settings) + " FOM:   0.000"));
}

std::string results_beside(const std::string& trajectories_path) {
    const std::string folder = folder_of(trajectories_path);
    const std::optional<std::string> name = find_results_file(folder.c_str());
    if (!name) return {};
    // A bare name gets a bare name back, without "./"; otherwise the folder is put in front.
    return trajectories_path.find('/') == std::string::npos ? *name : folder + "/" + *name;
}

bool read_paired_results(const std::string& results_path, beside_results& found, const trouble_reporter& report,
                         std::ostream& waiting) {
    // Clears what an earlier read left, since add() only accumulates. The path stays set even when
    // the read fails.
    found = beside_results{};
    found.path = results_path;
    struct collector : record_handler {
        beside_results* found = nullptr;
        void on_experiment(const experiment& e) override { found->add(e); }
        void on_problem(const problem&) override {}  // the results modes report them
    } c;
    c.found = &found;
    record_scanner scanner(c);
    return read_results_file(results_path, scanner, report, waiting, [] { return true; });
}

void beside_results::add(const experiment& e) {
    const std::string key(settings_text(e.parameter_text));
    // Counted before the number is checked, so an experiment out of its place still adds to the
    // runs of its setting.
    ++runs[key];
    const std::optional<long long> n = experiment_number(e);
    if (!n) return;
    const auto number = static_cast<std::size_t>(*n - 1);
    // Places skipped over are filled with records whose present is false, which judge() takes as
    // no pair: after 2, number 5 leaves 3 and 4 so.
    if (by_number.size() <= number) by_number.resize(number + 1);
    // An existing key keeps its first index. A new one gets the current size of settings, which is
    // where the push_back below puts it, so the two must stay together.
    const auto [at, added] = index.try_emplace(key, static_cast<std::uint32_t>(settings.size()));
    if (added) settings.push_back(key);
    paired_record& r = by_number[number];
    r = record_of(e);
    r.setting = at->second;
}

pairing trajectory_pairer::judge(const trajectory& t) const {
    const auto seen = seen_.find(t.experiment);
    // Tested before the results file is looked at, so one line per number holds even without one.
    if (seen != seen_.end() && seen->second > 1) return pairing::repeated;
    if (results_ == nullptr) return pairing::counted;
    // A number of 0 would wrap round to a huge index, which the bound test below turns into
    // no_pair.
    const auto number = static_cast<std::size_t>(t.experiment - 1);
    if (number >= results_->by_number.size() || !results_->by_number[number].present) return pairing::no_pair;
    const paired_record& r = results_->by_number[number];
    return tells_of(t, results_->settings[r.setting], r) ? pairing::counted : pairing::disagrees;
}

pairing judge_line_of(const trajectory& t, const experiment& e) {
    return tells_of(t, settings_text(e.parameter_text), record_of(e)) ? pairing::counted : pairing::disagrees;
}

std::string pairing_message(pairing p, const trajectory& t, const beside_results* results) {
    return pairing_message(p, t, results ? results->path : std::string());
}

std::string pairing_message(pairing p, const trajectory& t, const std::string& results_path) {
    const std::string number = "experiment " + std::to_string(t.experiment);
    // An empty path, as the overload above passes for null results, gives the general wording.
    const std::string file = !results_path.empty() ? visible_text(results_path) : std::string("the results file");
    switch (p) {
        case pairing::repeated:
            return number + " has more than one line in this file; none of them is counted";
        case pairing::no_pair:
            return number + " has no pair in " + file +
                   " (an orphan, as a kill between the line and its pair leaves); not counted";
        case pairing::disagrees:
            return number + " does not tell of its pair in " + file +
                   " (other settings, outcome or generation); not counted";
        case pairing::counted:
            break;
    }
    return {};
}

// The number, seed and program are left out, so the same run under two numbers gives one
// fingerprint. Settings enter by their key, so those with the same key are not told apart.
std::uint64_t trajectory_fingerprint(const trajectory& t) {
    std::string text = trajectory_key(t.settings) + (t.achieved ? "\ta\t" : "\tm\t") + std::to_string(t.generation);
    for (const improvement& i : t.improvements) {
        char bits[sizeof(double)];
        // The bytes of the double are hashed, not a decimal text: std::to_string would round to
        // six decimals and merge close values. In return 0.0 and -0.0 differ.
        std::memcpy(bits, &i.percent, sizeof bits);
        text += "\t" + std::to_string(i.generation) + ":" + std::string(bits, sizeof bits);
    }
    content_hasher h;
    h.feed(text);
    return h.digest().hash;
}

void scan_lines(std::string_view bytes, trajectory_scanner& scanner, const std::function<void(std::string_view)>& before) {
    while (!bytes.empty()) {
        const std::size_t end = bytes.find('\n');
        const std::string_view line = bytes.substr(0, end);
        before(line);
        scanner.feed(line);
        if (end == std::string_view::npos) break;
        // The line is complete for the scanner only at its LF, so its handler runs here, after
        // before() has seen this line and not yet the next.
        scanner.feed("\n");
        bytes.remove_prefix(end + 1);
    }
    scanner.finish();
}

std::string renumbered(std::string_view line, long long experiment) {
    const std::size_t tab = line.find('\t');
    // Everything from the first tab on is kept: "4", tab, "x" renumbered to 9 gives "9", tab, "x".
    // A line without a tab is replaced whole by the number.
    return std::to_string(experiment) + std::string(line.substr(tab == std::string_view::npos ? line.size() : tab));
}

bool read_trajectories_twice(const std::string& path, trajectory_scanner& first, trajectory_scanner& second,
                             const trouble_reporter& report, std::ostream& waiting) {
    const int fd = open_trajectories_file(path, report, waiting);
    if (fd < 0) return false;
    bool read = read_pieces(fd, [&](std::string_view piece) { first.feed(piece); });
    first.finish();
    // The second pass is skipped once the first read or the rewind has failed, but both scanners
    // still get their finish(). The descriptor stays open across both passes, which keeps the lock
    // between them.
    read = read && ::lseek(fd, 0, SEEK_SET) == 0 && read_pieces(fd, [&](std::string_view piece) { second.feed(piece); });
    if (!read) report(path, std::string("cannot read: ") + std::strerror(errno));
    ::close(fd);
    second.finish();
    return read;
}

}  // namespace reading
