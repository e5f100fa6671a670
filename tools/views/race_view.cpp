/*
 * Builds the race section as one HTML string: an introduction, a paragraph on how the race ended,
 * a table of its rounds and a table of the last round's settings. race_section_html owns the
 * stream and passes it through the three print helpers in page order. They share one setting_names
 * object, built from the first round, so that a setting carries the same short name in each part.
 * Two of the helpers read the last round without a check, so a race without rounds has to return
 * before they run.
 */
#include "views/race_view.hpp"

#include <algorithm>
#include <sstream>
#include <vector>

#include "reading/count_text.hpp"
#include "reading/record_texts.hpp"
#include "reading/visible.hpp"
#include "views/figure.hpp"
#include "views/text.hpp"

namespace views {

namespace {

// "99.286%", a level as the comparison shows it.
std::string level_text(double level) { return general_text(100.0 * level, 5) + "%"; }

// Each setting named by the fields that differ between the race's settings (all of
// them when their texts cannot be read as settings).
class setting_names {
public:
    // Collects the fields of the first round's settings, against which the call operator later
    // decides what varies. One text that cannot be parsed turns short names off for the whole
    // race, so that short and full names are not mixed.
    explicit setting_names(const analysis::race_summary& race) {
        if (race.rounds.empty()) return;
        for (const analysis::race_entry& e : race.rounds.front().entries) {
            reading::parameter_fields f;
            if (!reading::parse_settings_text(e.settings, f)) {
                readable_ = false;
                continue;
            }
            fields_.push_back(f);
        }
        // A first round without entries leaves nothing to compare, so names fall back to the full
        // settings text.
        if (fields_.empty()) readable_ = false;
    }
    // Returns text that is already escaped, so callers write it to the page as it is. For two
    // settings that differ just in capacity and mutation, a name reads like "K=10 M=0.1", with the
    // shared fields left out.
    std::string operator()(const std::string& settings) const {
        reading::parameter_fields f;
        if (!readable_ || !reading::parse_settings_text(settings, f)) return html_escape(settings);
        std::string name;
        for (const std::pair<const char*, member>& part : parts()) {
            const member field = part.second;
            // Comparing with the first setting is enough: if none differs from it, all of them are
            // equal.
            const bool varies = std::any_of(fields_.begin(), fields_.end(),
                                            [&](const reading::parameter_fields& g) { return g.*field != fields_[0].*field; });
            if (varies) name += (name.empty() ? "" : " ") + std::string(part.first) + "=" + f.*field;
        }
        // With a single setting, or settings that are all alike, no field varies and the name
        // would be empty; the full text stands in.
        return html_escape(name.empty() ? settings : name);
    }

private:
    using member = std::string reading::parameter_fields::*;
    // The order here is the order of the fields in a name. A field missing from this list could
    // not tell two settings apart in the report.
    static std::vector<std::pair<const char*, member>> parts() {
        return {{"K", &reading::parameter_fields::capacity},     {"G", &reading::parameter_fields::goal},
                {"E", &reading::parameter_fields::error_level},  {"M", &reading::parameter_fields::mutation},
                {"CI", &reading::parameter_fields::crossover},   {"T", &reading::parameter_fields::transcription}};
    }
    std::vector<reading::parameter_fields> fields_;
    bool readable_ = true;
};

// The ratio is that of a setting's ert to the best's, so 1.250 means a quarter dearer.
std::string ratio_cell(const statistics::ratio_estimate& r) {
    return fixed_text(r.ratio, 3);
}

std::string interval_cell(const statistics::ratio_estimate& r) {
    return table_figure(r.bounds.low, 3) + ".." + table_figure(r.bounds.high, 3);
}

// Needs at least one round, as it takes the last one. The lead-in depends on the way the race
// ended, and the list of surviving settings follows it unless the race is still going on.
void print_how_it_ended(std::ostringstream& page, const analysis::race_summary& race, const setting_names& name) {
    const analysis::race_round& last = race.rounds.back();
    page << "<p id=\"race-end\">";
    switch (race.end) {
        case analysis::race_end::going_on:
            page << "The race is not over: " << race.rounds.size() << (race.rounds.size() == 1 ? " round" : " rounds")
                 << " done.";
            break;
        case analysis::race_end::one_left:
            page << "One setting is left: ";
            break;
        // The value behind race.within is read here, so a race with this end must have it set.
        case analysis::race_end::within:
            page << "The race ended with the settings left within " << html_escape(*race.within)
                 << " of the best: ";
            break;
        case analysis::race_end::most_runs:
            page << "The race ended at its most runs, " << reading::thousands(race.max_runs) << " each, with: ";
            break;
    }
    if (race.end != analysis::race_end::going_on) {
        bool first = true;
        for (const analysis::race_entry& e : last.entries) {
            // The last round also holds the settings it dropped; they are no part of the outcome.
            if (e.state == reading::race_state::out) continue;
            page << (first ? "" : ", ") << "<strong>" << name(e.settings) << "</strong>";
            // Relies on the order of the entries: where a round has a best, that setting comes
            // first, as the rounds table assumes too.
            if (first && last.has_best) page << " (the best)";
            first = false;
        }
        page << ".";
    }
    // The comparison is settings times runs each: 20 settings at 1,000 runs each make a full grid
    // of 20,000 runs, against what the race spent.
    page << " " << reading::thousands(race.spent) << " runs in all, where the full grid of its " << race.settings
         << " settings at the " << reading::thousands(race.each) << " runs each that it ended with takes "
         << reading::thousands(race.each * race.settings) << ".</p>\n";
}

// Writes one row per round. The last cell gathers the drops of that round and, where the folder
// does not bear them out, a remark after them.
void print_rounds(std::ostringstream& page, const analysis::race_summary& race, const setting_names& name) {
    page << "<div class=\"scroll\"><table class=\"race\" id=\"race-rounds\">\n<thead><tr><th scope=\"col\">round</th>"
            "<th scope=\"col\">runs each</th><th scope=\"col\">share of the chance of error</th>"
            "<th scope=\"col\">level</th><th scope=\"col\">settings</th><th scope=\"col\">best</th>"
            "<th scope=\"col\">dropped: ert ratio to the best (interval)</th></tr></thead>\n<tbody>\n";
    for (const analysis::race_round& r : race.rounds) {
        page << "<tr><td class=\"n\">" << r.round << "</td><td class=\"n\">" << reading::thousands(r.runs)
             << "</td><td class=\"n\">" << general_text(r.alpha, 4) << "</td><td class=\"n\">" << level_text(r.level)
             << "</td><td class=\"n\">" << r.entries.size() << "</td><td>"
             << (r.has_best ? name(r.entries.front().settings) : std::string("none reached the goal")) << "</td><td>";
        // Tracks whether the cell is still empty, for the drops and the remark alike, so that "; "
        // stands only between items.
        bool first = true;
        for (const analysis::race_entry& e : r.entries) {
            if (e.state != reading::race_state::out) continue;
            page << (first ? "" : "; ") << name(e.settings) << ": " << ratio_cell(e.verdict.ratio) << " ("
                 << interval_cell(e.verdict.ratio) << ")";
            first = false;
        }
        // Missing runs are reported ahead of a disagreement, and just one of the two remarks
        // appears: with fewer runs than recorded, other drops would be no surprise.
        if (!r.complete) page << (first ? "" : "; ") << "<em>the folder holds fewer runs than race.tsv gives</em>";
        else if (!r.agrees) page << (first ? "" : "; ") << "<em>the runs in the folder do not give these drops</em>";
        page << "</td></tr>\n";
    }
    page << "</tbody>\n</table></div>\n";
}

// Shows every entry of the last round, those it dropped included, so the state column and the row
// class are what set them apart. Like the paragraph on the end, it needs a round to exist.
void print_final_set(std::ostringstream& page, const analysis::race_summary& race, const setting_names& name) {
    const analysis::race_round& last = race.rounds.back();
    page << "<p>The settings of the last round, round " << last.round << ", at " << level_text(last.level)
         << ":</p>\n<div class=\"scroll\"><table class=\"race\" id=\"race-final\">\n<thead><tr>"
            "<th scope=\"col\">setting</th><th scope=\"col\">runs</th><th scope=\"col\">successes</th>"
            "<th scope=\"col\">ert (evaluations)</th><th scope=\"col\">ert interval</th><th scope=\"col\">ratio</th>"
            "<th scope=\"col\">ratio interval</th><th scope=\"col\">state</th></tr></thead>\n<tbody>\n";
    for (const analysis::race_entry& e : last.entries) {
        const statistics::judged_setting& j = e.verdict;
        // The best is taken from the recomputed verdict, while the state column shows the entry's
        // own state.
        const bool best = j.place == statistics::standing::best;
        // The best's ratio is to itself, so it is written as 1.000 with no interval. The row
        // classes are the ones that report_style colours; a dropped setting gets none.
        page << "<tr" << (best ? " class=\"best\"" : e.state != reading::race_state::out ? " class=\"may-be-best\"" : "")
             << "><td>" << name(e.settings) << "</td><td class=\"n\">" << j.runs << "</td><td class=\"n\">"
             << j.successes << "</td><td class=\"n\">" << table_figure(j.ert, 2) << "</td><td class=\"n\">"
             << table_figure(j.ert_bounds.low, 2) << ".." << table_figure(j.ert_bounds.high, 2)
             << "</td><td class=\"n\">" << (best ? "1.000" : ratio_cell(j.ratio)) << "</td><td class=\"n\">"
             << (best ? "" : interval_cell(j.ratio)) << "</td><td>" << reading::race_state_name(e.state)
             << "</td></tr>\n";
    }
    page << "</tbody>\n</table></div>\n";
}

}  // namespace

std::string race_section_html(const std::string& where, const analysis::race_summary& race) {
    std::ostringstream page;
    // The shares add up to at most 0.05 because 1 / (r (r + 1)) summed over all rounds is 1: round
    // 1 spends 0.025, round 2 about 0.0083. With 6 settings in round 1 the level is 1 - 0.025 / 5,
    // that is 99.5%.
    page << "<h2 id=\"race\">Race</h2>\n<p>The race in " << html_escape(where)
         << " (gasweep --race) ran rounds: each gave every setting still in it more runs, then dropped those whose "
            "ert, in evaluations, is told apart as dearer than the best's: the interval of its ratio to the best's, "
            "at the round's level, lies above 1. Round r spends the share 0.05 / (r (r + 1)) of the chance of "
            "error, so that the race as a whole never drops the truly best setting with a chance above 0.05; the "
            "level of its intervals is 1 &minus; share / (m &minus; 1) for its m settings. The verdicts below are "
            "worked out again from the runs in the folder.</p>\n";
    // Leaves here because the names and the parts below read the first and the last round, which
    // an empty list does not have.
    if (race.rounds.empty()) {
        page << "<p>No round has ended yet.</p>\n";
        return page.str();
    }
    const setting_names name(race);
    print_how_it_ended(page, race, name);
    print_rounds(page, race, name);
    print_final_set(page, race, name);
    return page.str();
}

}  // namespace views
